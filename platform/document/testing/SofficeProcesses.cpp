/*
 * Finds the pids of soffice.bin processes with a given parent by reading /proc/<pid>/stat for
 * every numeric directory in /proc. Entries that vanish or can't be read are skipped.
 */
#include "platform/document/testing/SofficeProcesses.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace office::testing {

QList<pid_t> sofficeChildren(pid_t parent) {
    QList<pid_t> found;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (!ok) continue;
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // The command name may itself hold spaces or parentheses, so the last ')' ends it. In "123
        // (soffice.bin) S 77 …", rest is ["S", "77", …] and rest[1] is the parent pid, 77.
        const qsizetype close = line.lastIndexOf(')');
        const QByteArray comm = line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1);
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (comm == "soffice.bin" && rest.size() > 1 && rest[1].toInt() == parent) found << pid;
    }
    return found;
}

}  // namespace office::testing
