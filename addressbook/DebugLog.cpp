#include "addressbook/DebugLog.h"

#include "platform/files/PrivateFile.h"
#include "platform/forms/ProgramFolder.h"

#include <QDir>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace debuglog {

QString DebugLogPath() { return QDir(forms::programFolder()).filePath(u"debuglog.txt"_s); }

void WriteDebugLog(const QString& text) { WriteDebugLog(QStringList{text}); }

void WriteDebugLog(const QStringList& lines) {
    try {
        QByteArray bytes;
        for (const QString& text : lines) bytes += text.toUtf8() + "\r\n";
        // Not through a link nor into a FIFO someone put in its place; the log is its owner's alone.
        files::PrivateFile log;
        if (log.open(DebugLogPath(), files::PrivateFile::Use::Append)) log.write(bytes);
    } catch (const std::runtime_error&) {  // no program folder: nowhere to log
    }
}

QString StatementText(const QString& sql, const QVariantList& values) {
    QString out;
    qsizetype next = 0;
    bool quoted = false;
    for (const QChar ch : sql) {
        if (ch == u'\'') quoted = !quoted;
        if (ch != u'?' || quoted || next >= values.size()) {
            out += ch;
            continue;
        }
        const QVariant& v = values[next++];
        if (v.typeId() == QMetaType::QString) out += u"'"_s + v.toString().replace(u'\'', u"''"_s) + u"'"_s;
        else out += v.toString();
    }
    return out;
}

}  // namespace debuglog
