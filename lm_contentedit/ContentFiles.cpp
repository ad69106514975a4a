#include "lm_contentedit/ContentFiles.h"

#include "addressbook/NamedFile.h"
#include "platform/forms/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace contentfiles {
namespace {

[[noreturn]] void fail(const QString& what, const QString& path) {
    throw std::runtime_error(QString(what + u"\n"_s + path).toStdString());
}

// A copy made from the source into a file that this call made itself. The source is read as a file the user
// named, before anything is made: a FIFO or a device named by the row would hold the copy for ever, and a
// huge file would fill the folder.
QString copyTo(const QString& src, const QString& folder, const QString& ext, const QDateTime& at) {
    QString why;
    bool missing = false;
    const std::optional<QByteArray> bytes = namedfile::read(src, namedfile::kDocumentBytes, &why, &missing);
    if (!bytes) {
        if (missing) fail(u"ファイルが見つかりません。"_s, src);
        fail(u"ファイルをコピーできません（"_s + why + u"）。"_s, src);
    }
    const QString path = newFile(folder, ext, at);
    QFile out(path);
    const bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(*bytes) == bytes->size() &&
                    out.flush();
    out.close();
    if (!ok) {
        QFile::remove(path);
        fail(u"ファイルをコピーできません。"_s, src);
    }
    return path;
}

bool isInside(const QString& path, const QString& folder) {
    const QString dir = QFileInfo(path).absoluteDir().canonicalPath();
    return !dir.isEmpty() && dir == QDir(folder).canonicalPath();
}

}  // namespace

QString wordFolder() { return forms::programFolder() + u"/worddata"_s; }
QString pageFolder() { return forms::programFolder() + u"/htmldata"_s; }

QString stamp(const QDateTime& at) { return at.toString(u"yyyyMMddHHmmss"_s); }

QString newFile(const QString& folder, const QString& ext, const QDateTime& at) {
    if (!QDir().mkpath(folder)) fail(u"フォルダを作成できません。"_s, folder);
    const QString base = folder + u'/' + stamp(at);
    for (int n = 0; n < 1000; ++n) {
        const QString path = base + (n == 0 ? QString() : u"_"_s + QString::number(n)) + ext;
        QFile f(path);
        // NewOnly claims the name at once: a name that exists is never opened, let alone overwritten.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return path;
        if (!QFileInfo::exists(path)) fail(u"ファイルを作成できません。"_s, path);
    }
    fail(u"ファイルを作成できません。"_s, base + ext);
}

QString CopyDocFile(const QString& src, const QDateTime& at) { return copyTo(src, wordFolder(), u".doc"_s, at); }
QString CopyWlmFile(const QString& src, const QDateTime& at) { return copyTo(src, pageFolder(), u".wlm"_s, at); }

QString htmlOutputOf(const QString& wlmPath) {
    const QFileInfo info(wlmPath);
    return info.path() + u'/' + info.completeBaseName() + u".htm"_s;
}

void removeOwnFiles(const QStringList& paths) {
    const QString words = wordFolder();
    const QString pages = pageFolder();
    for (const QString& path : paths)
        if (!path.isEmpty() && (isInside(path, words) || isInside(path, pages))) QFile::remove(path);
}

}  // namespace contentfiles
