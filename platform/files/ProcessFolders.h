#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// Folders a process keeps for itself, named "<pid>-…" so that those of a process that was killed are known.
namespace files {

// Whether a process with this id runs (one of another user counts as running).
bool processRuns(qint64 pid);
// Removes, with their contents, the folders "<pid>-…" directly under base whose process no longer runs
// (never this process's own). `before` is given each such folder first, for what it points to elsewhere.
void removeFoldersOfEndedProcesses(const QString& base, const std::function<void(const QString&)>& before = {});

// A new folder of this process under base ("<pid>-<random>", 0700; base is made 0700 when missing), removed
// with its contents when the returned object goes: for temporary files with personal data, which a killed
// run would otherwise leave. The folders ended processes left under base are removed first (`before` as
// above). Check isValid().
std::unique_ptr<QTemporaryDir> makeProcessFolder(const QString& base,
                                                 const std::function<void(const QString&)>& before = {});

}  // namespace files
