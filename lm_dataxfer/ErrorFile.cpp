#include "lm_dataxfer/ErrorFile.h"

#include "platform/files/PrivateFile.h"
#include "platform/sources/CsvWriter.h"
#include "platform/text/Cp932.h"

#include <QFileInfo>

namespace xfer {

QString errorFileName(const QDateTime& start) {
    return start.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".CSV");
}

bool create_error_file(const QString& path) {
    files::PrivateFile f;
    if (f.open(path, files::PrivateFile::Use::CreateNew)) return true;
    // A file of the run that is already there is used as it is.
    return f.fault() == files::PrivateFile::Fault::Exists && QFileInfo(path).isFile() && !QFileInfo(path).isSymLink();
}

bool append_error_line(const QString& path, const QString& line, bool* replaced) {
    const QFileInfo info(path);
    if (!info.exists() || info.isSymLink()) return false;  // made by create_error_file, never here
    if (replaced) *replaced = text::firstMissingCp932(line) >= 0;
    files::PrivateFile f;
    return f.open(path, files::PrivateFile::Use::Append) && f.write(QByteArray(text::toCp932(line) + "\r\n"));
}

QString errorLine(const QStringList& values) { return sources::csvRecord(values); }

}  // namespace xfer
