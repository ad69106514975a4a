/*
 * Makes per-process temporary folders under a base folder and removes those whose process, named
 * by the number before the first '-', no longer runs.
 */
#include "platform/files/ProcessFolders.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace files {

// Signal 0 only probes; any error but ESRCH, such as EPERM for another user's process, counts as
// running.
bool processRuns(qint64 pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH); }

void removeFoldersOfEndedProcesses(const QString& base, const std::function<void(const QString&)>& before) {
    const QDir folder(base);
    for (const QString& entry : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        bool ok = false;
        // "1234-k3x9ab" gives 1234; a name without a numeric prefix fails the conversion and is
        // skipped.
        const qint64 pid = entry.section(u'-', 0, 0).toLongLong(&ok);
        if (!ok || pid == ::getpid() || processRuns(pid)) continue;
        if (before) before(folder.filePath(entry));
        QDir(folder.filePath(entry)).removeRecursively();
    }
}

std::unique_ptr<QTemporaryDir> makeProcessFolder(const QString& base, const std::function<void(const QString&)>& before) {
    // mkpath also succeeds when base exists, so an existing base is set back to 0700 too.
    if (QDir().mkpath(base)) QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    removeFoldersOfEndedProcesses(base, before);
    // QTemporaryDir makes it 0700.
    return std::make_unique<QTemporaryDir>(base + u'/' + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
}

}  // namespace files
