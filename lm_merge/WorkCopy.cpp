#include "lm_merge/WorkCopy.h"

#include "lm_merge/lm_merge.h"

#include "addressbook/NamedFile.h"
#include "platform/files/PrivateFile.h"
#include "platform/files/ProcessFolders.h"
#include "platform/forms/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <optional>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace workcopy {
namespace {

// The copy folders of this process that are still there.
QSet<QString>& live() {
    static QSet<QString> folders;
    return folders;
}

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

bool ensureFolder(const QString& path) {
    if (!QDir().mkpath(path)) return false;
    return QFile::setPermissions(path, kOwnerOnly);
}

}  // namespace

QString folder() { return forms::programFolder() + u"/work/word"_s; }

QString make(const QString& stored, QString& why) {
    static int made = 0;
    const QString cannot = u"文書をコピーできません。\n"_s + stored;
    // Read before anything is made: a FIFO or a device in the document's place would hold the merge for
    // ever, and a huge file would be copied for every address.
    QString refused;
    bool missing = false;
    const std::optional<QByteArray> bytes = namedfile::read(stored, namedfile::kDocumentBytes, &refused, &missing);
    if (!bytes) {
        why = missing ? QString(u"ファイルが見つかりません: "_s + stored) : QString(cannot + u"\n"_s + refused);
        return {};
    }
    QString base;
    try {
        base = folder();
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
        return {};
    }
    if (!ensureFolder(base)) {
        why = cannot + u"\n"_s + base;
        return {};
    }
    if (made == 0) removeEnded();
    const QString name = QString::number(::getpid()) + u'-' + QString::number(++made) + u'-' +
                         QString::number(QRandomGenerator::system()->generate64(), 16);
    const QString own = base + u'/' + name;
    if (!QDir().mkdir(own) || !QFile::setPermissions(own, kOwnerOnly)) {
        why = cannot + u"\n"_s + own;
        return {};
    }
    live().insert(own);
    // Under the stored name: titles and print jobs read as before.
    const QString copy = own + u'/' + QFileInfo(stored).fileName();
    files::PrivateFile to;
    const bool copied = to.open(copy, files::PrivateFile::Use::CreateNew) && to.write(*bytes);
    to.close();
    if (!copied) {
        why = cannot + u"\n"_s + copy + u" "_s + to.problem();
        remove(copy);
        return {};
    }
    return copy;
}

void remove(const QString& copy) {
    if (copy.isEmpty()) return;
    const QString own = QFileInfo(copy).path();
    if (!live().remove(own)) return;  // never anything but a copy folder of this process
    QDir(own).removeRecursively();
}

void removeAll() {
    for (const QString& own : std::as_const(live())) QDir(own).removeRecursively();
    live().clear();
}

void removeEnded() {
    try {
        files::removeFoldersOfEndedProcesses(folder());
    } catch (const std::exception&) {
        // No program folder: no copies either.
    }
}

}  // namespace workcopy

namespace lm_merge {

void removeEndedWorkCopies() { workcopy::removeEnded(); }

void removeOwnWorkCopies() { workcopy::removeAll(); }

QString documentRefusal(const QString& stored) {
    QString why;
    if (namedfile::read(stored, namedfile::kDocumentBytes, &why)) return {};
    return stored + u'\n' + why;
}

}  // namespace lm_merge
