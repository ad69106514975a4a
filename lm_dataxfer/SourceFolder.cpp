#include "lm_dataxfer/SourceFolder.h"

#include "lm_dataxfer/LibraryState.h"
#include "platform/db/OpenFiles.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace xfer {

bool sourceReadable(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    // A file the process holds (the open book itself, its -wal or -shm) is in use, and not even opened.
    if (db::isOpenHere(path)) return false;
    // O_NONBLOCK: a FIFO put in the file's place must not hang the window.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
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
