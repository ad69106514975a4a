#include "platform/files/ProcessFolders.h"

#include <QDir>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace files {

bool processRuns(qint64 pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH); }

void removeFoldersOfEndedProcesses(const QString& base) {
    const QDir folder(base);
    for (const QString& entry : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        bool ok = false;
        const qint64 pid = entry.section(u'-', 0, 0).toLongLong(&ok);
        if (!ok || pid == ::getpid() || processRuns(pid)) continue;
        QDir(folder.filePath(entry)).removeRecursively();
    }
}

}  // namespace files
