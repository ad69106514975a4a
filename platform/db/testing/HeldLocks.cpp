/*
 * Counts the POSIX locks this process holds on a file by matching lines of /proc/locks on our pid
 * and the file's device:inode. Also runs the sqlite3 shell as an outside reader of a file. Each
 * returns an empty answer (0, or nullopt) when the system lacks what it needs.
 */
#include "platform/db/testing/HeldLocks.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace dbtesting {

int heldLocks(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128": the file as major:minor:inode, the device in hex.
    const QString file = u"%1:%2:%3"_s.arg(major(st.st_dev), 2, 16, QChar(u'0'))
                             .arg(minor(st.st_dev), 2, 16, QChar(u'0'))
                             .arg(st.st_ino);
    const QString pid = QString::number(::getpid());
    QFile locks(u"/proc/locks"_s);
    // An unreadable /proc/locks, like a failed stat, counts as no locks.
    if (!locks.open(QIODevice::ReadOnly)) return 0;
    int count = 0;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QStringList parts = QString::fromLatin1(line).split(u' ', Qt::SkipEmptyParts);
        // More than five fields must be present before indexing: parts[4] is the holder's pid and
        // parts[5] the file.
        if (parts.size() > 5 && parts[1] == u"POSIX"_s && parts[4] == pid && parts[5] == file) ++count;
    }
    return count;
}

std::optional<QString> outsideQuery(const QString& path, const QString& sql) {
    const QString shell = QStandardPaths::findExecutable(u"sqlite3"_s);
    if (shell.isEmpty()) return std::nullopt;
    QProcess p;
    p.start(shell, {path, sql});
    // A shell still running after 30 seconds yields an empty string, which differs from the
    // nullopt of a missing shell.
    if (!p.waitForFinished(30000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace dbtesting
