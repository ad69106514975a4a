#include "platform/db/LeftLog.h"

#include "platform/db/Error.h"
#include "platform/db/OpenFiles.h"
#include "platform/db/Session.h"

#include <QFile>
#include <QFileInfo>

namespace db {
namespace {

// The engine would remove a -wal beside a file too short to be a database; what is none stays untouched.
bool looksLikeDatabase(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}

}  // namespace

bool foldLeftLog(const QString& path) {
    // Looked at only when no connection here has it open: closing the descriptor would drop their locks.
    if (!QFileInfo(path).isFile() || !QFileInfo::exists(path + QStringLiteral("-wal")) || isOpenHere(path) ||
        !looksLikeDatabase(path))
        return false;
    try {
        // Opening replays the log; the last connection's close copies it into the file and removes it.
        detail::Session session(path, Access::ReadWrite);
        return !session.readOnly() && session.fold();
    } catch (const Error&) {
        return false;
    }
}

}  // namespace db
