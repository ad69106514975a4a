#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// "debuglog.txt" in the program folder: the sending engine's steps and send log updates, one line each
// (CR LF), only ever appended to. Readable by its owner only (mode 0600, set back when it was looser); a
// link, a FIFO or anything else in its place is left alone. It never holds a connection string.
namespace debuglog {

// Appends the line; a log that cannot be written loses it (the send goes on).
void WriteDebugLog(const QString& text);
// Appends the lines in one write: a run logs a few lines per address.
void WriteDebugLog(const QStringList& lines);
// The statement as the log shows it: each '?' outside quotes replaced by its value, texts in quotes.
QString StatementText(const QString& sql, const QVariantList& values);
// The log's path.
QString DebugLogPath();

// While one lives, the log stays open (checked once) and each line is still written at once (no
// buffer): a run that logs every row spares an open and a close per row. Not for several threads.
class KeepOpen {
public:
    KeepOpen();
    ~KeepOpen();
    KeepOpen(const KeepOpen&) = delete;
    KeepOpen& operator=(const KeepOpen&) = delete;
};

}  // namespace debuglog
