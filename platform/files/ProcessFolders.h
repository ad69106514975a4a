#pragma once

#include <QString>

// Folders a process keeps for itself, named "<pid>-…" so that those of a process that was killed are known.
namespace files {

// Whether a process with this id runs (one of another user counts as running).
bool processRuns(qint64 pid);
// Removes, with their contents, the folders "<pid>-…" directly under base whose process no longer runs
// (never this process's own).
void removeFoldersOfEndedProcesses(const QString& base);

}  // namespace files
