#include "lm_dataxfer/SourceFolder.h"

#include "lm_dataxfer/LibraryState.h"

#include <QDir>
#include <QFileInfo>

namespace xfer {

void clearTmpFile() {
    const QString folder = tmpFileFolder();
    if (QFileInfo(folder).isSymLink()) return;
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries)
        if (entry.isFile() && !entry.isSymLink()) QFile::remove(entry.filePath());
}

}  // namespace xfer
