#include "lm_dataxfer/SourceFolder.h"

#include "lm_dataxfer/SourceOpening.h"
#include "lm_dataxfer/TransferSession.h"
#include "platform/db/OpenFiles.h"
#include "platform/sources/SourceFile.h"

#include <QDir>
#include <QFileInfo>

namespace xfer {

bool sourceReadable(const QString& path, QString* refusal) {
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    // A file the process holds (the open book itself, its -wal or -shm) is in use, and not even opened.
    if (db::isOpenHere(path)) return false;
    try {
        sources::checkSourceFile(path);
        return true;
    } catch (const sources::SourceError& e) {
        if (refusal && e.reason() == sources::SourceError::Reason::NoPermission) *refusal = sourceFailureText(path, e);
        return false;
    }
}

void clearTmpFile() {
    const QString folder = tmpFileFolder();
    if (QFileInfo(folder).isSymLink()) return;
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries)
        if (entry.isFile() && !entry.isSymLink()) QFile::remove(entry.filePath());
}

}  // namespace xfer
