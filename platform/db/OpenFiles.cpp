#include "platform/db/OpenFiles.h"

#include <QFile>

#include <cstdlib>

#include <dirent.h>
#include <sys/stat.h>

namespace db {

bool isOpenHere(const QString& path) {
    struct stat wanted {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &wanted) != 0) return false;
    // The process's descriptors, looked at with fstat: nothing is opened or closed on the file itself.
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(fds)) continue;
        struct stat held {};
        if (::fstat(static_cast<int>(fd), &held) == 0 && held.st_dev == wanted.st_dev && held.st_ino == wanted.st_ino) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

}  // namespace db
