#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace db::detail {

// What a writer keeps, beside a database, of the file as it last left it and of the log generation it
// writes on top of it: a log left after a crash is applied only to the file it was written on. Until the
// writer's first complete fold the file's identity and time stand for it (nothing writes the file before
// then); after each one, a page the fold wrote, which the file keeps even where a power cut takes back its
// time. The log's salts name its generation.
struct LogMark {
    enum class Kind : quint32 { FileAsOpened = 1, FoldedPage = 2 };
    Kind kind = Kind::FileAsOpened;
    // FileAsOpened
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    // FoldedPage
    quint32 page = 0;
    quint32 pageSize = 0;
    QByteArray pageHash;
    // The log generation written on top (none when the log was empty).
    bool hasSalts = false;
    quint32 salt1 = 0;
    quint32 salt2 = 0;

    bool sameSalts(quint32 s1, quint32 s2) const { return hasSalts && salt1 == s1 && salt2 == s2; }
};

QString logMarkPath(const QString& databasePath);
// Nothing for a missing, torn or foreign record.
std::optional<LogMark> readLogMark(const QString& databasePath);
// durable: synced before it returns.
void writeLogMark(const QString& databasePath, const LogMark& mark, bool durable);
void removeLogMark(const QString& databasePath);

// The identity and time of the file now, as a FileAsOpened mark; nothing when it cannot be read.
std::optional<LogMark> fileAsItIs(const QString& databasePath);
bool sameFile(const LogMark& a, const LogMark& b);

QByteArray pageHash(const QByteArray& page);

}  // namespace db::detail
