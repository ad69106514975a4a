#include "addressbook/NamedFile.h"

#include "platform/db/OpenFiles.h"
#include "platform/files/RegularFile.h"

#include <QFile>

#include <sys/stat.h>

namespace namedfile {

std::optional<QByteArray> read(const QString& path, qsizetype max, QString* why, bool* missing) {
    if (missing) *missing = false;
    // What is no regular file is told as such, even one the process holds open (/dev/null).
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (why) *why = files::faultText(files::OpenFault::NotRegular, 0, max);
        return std::nullopt;
    }
    // Closing the open book again would drop the engine's locks on it.
    if (db::isOpenHere(path)) {
        if (why) *why = QStringLiteral("使用中です");
        return std::nullopt;
    }
    files::OpenFault fault = files::OpenFault::None;
    int error = 0;
    std::optional<QByteArray> bytes = files::readWholeRegularFile(path, max, files::Links::Follow, &fault, &error);
    if (!bytes) {
        if (why) *why = files::faultText(fault, error, max);
        if (missing) *missing = fault == files::OpenFault::Missing;
    }
    return bytes;
}

}  // namespace namedfile
