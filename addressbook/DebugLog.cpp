#include "addressbook/DebugLog.h"

#include "platform/files/PrivateFile.h"
#include "platform/forms/ProgramFolder.h"

#include <QDir>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace debuglog {
namespace {

// The log a KeepOpen holds open, and how many hold it.
files::PrivateFile& keptLog() {
    static files::PrivateFile log;
    return log;
}
int keepers = 0;

bool openLog(files::PrivateFile& log) {
    try {
        // Not through a link nor into a FIFO someone put in its place; the log is its owner's alone.
        return log.open(DebugLogPath(), files::PrivateFile::Use::Append);
    } catch (const std::runtime_error&) {  // no program folder: nowhere to log
        return false;
    }
}

}  // namespace

KeepOpen::KeepOpen() {
    if (keepers++ == 0) openLog(keptLog());
}

KeepOpen::~KeepOpen() {
    if (--keepers == 0) keptLog().close();
}

QString DebugLogPath() { return QDir(forms::programFolder()).filePath(u"debuglog.txt"_s); }

void WriteDebugLog(const QString& text) { WriteDebugLog(QStringList{text}); }

void WriteDebugLog(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& text : lines) bytes += text.toUtf8() + "\r\n";
    if (keepers > 0) {
        if (keptLog().isOpen()) keptLog().write(bytes);
        return;
    }
    files::PrivateFile log;
    if (openLog(log)) log.write(bytes);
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
