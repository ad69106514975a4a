/*
 * Appends lines to debuglog.txt in the program folder, and turns a parameterised SQL statement
 * into readable text for the log. Writing fails silently: a missing program folder or a file that
 * cannot be opened just drops the lines.
 */
#include "DebugLog.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace debuglog {

QString DebugLogPath() { return QDir(forms::programFolder()).filePath(u"debuglog.txt"_s); }

void WriteDebugLog(const QString& text) { WriteDebugLog(QStringList{text}); }

void WriteDebugLog(const QStringList& lines) {
    try {
        QByteArray bytes;
        // Each line is encoded as UTF-8 and ends in CR LF, and the batch goes out in one buffer.
        for (const QString& text : lines) bytes += text.toUtf8() + "\r\n";
        // Not through a link someone put in its place; a new log is its owner's alone.
        const int fd = ::open(QFile::encodeName(DebugLogPath()).constData(),
                              O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return;
        qsizetype written = 0;
        // The loop carries on after a partial write and stops at the first error or zero-length
        // write, so the log may end short.
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
            if (n <= 0) break;
            written += n;
        }
        ::close(fd);
    } catch (const std::runtime_error&) {  // no program folder: nowhere to log
    }
}

QString StatementText(const QString& sql, const QVariantList& values) {
    QString out;
    qsizetype next = 0;
    bool quoted = false;
    for (const QChar ch : sql) {
        if (ch == u'\'') quoted = !quoted;
        // A ? inside single quotes, or beyond the last value, stays as it is. For example, "A=?
        // AND B='?'" with the value O'Hara gives "A='O''Hara' AND B='?'".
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
