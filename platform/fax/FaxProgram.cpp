/*
 * Builds and reads the comma-separated result texts, builds line identifiers that stay the same
 * however a server or folder was typed, turns them into message text, and strips control
 * characters from protocol values.
 */
#include "platform/fax/FaxProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace fax {

QString resultText(int requestNo, bool normal, const QString& detailCode) {
    return u"%1,%2,%3"_s.arg(requestNo).arg(normal ? u"NORMAL"_s : u"ERROR"_s, detailCode);
}

QString resultItem(const QString& text, int item) {
    const QStringList items = text.split(u',');
    // Items count from 1 and are trimmed: in "7,ERROR, 12" item 3 is "12", while item 0 or 4 gives
    // an empty string.
    return item >= 1 && item <= items.size() ? items.at(item - 1).trimmed() : QString();
}

namespace {
const QString kServerLine = u"hylafax:"_s;
const QString kFolderLine = u"folder:"_s;
}  // namespace

QString serverLine(const QString& host, quint16 port) {
    return kServerLine + host.trimmed().toLower() + u':' + QString::number(port);
}

QString folderLine(const QString& folder) {
    const QFileInfo info(folder.trimmed());
    // canonicalFilePath resolves links but is empty for a folder that does not exist, and the
    // cleaned absolute path is used then.
    const QString canonical = info.canonicalFilePath();
    return kFolderLine + (canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical);
}

QString lineText(const QString& line) {
    if (line.startsWith(kServerLine)) return u"FAXサーバー "_s + line.mid(kServerLine.size());
    if (line.startsWith(kFolderLine)) return u"FAXフォルダー "_s + line.mid(kFolderLine.size());
    return line;
}

QString oneLine(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value)
        if (c.category() != QChar::Other_Control) out += c;
    return out;
}

}  // namespace fax
