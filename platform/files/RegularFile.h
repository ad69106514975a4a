#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace files {

// A file another program may have put in a folder the program reads (a source, a drop folder): whatever
// stands under its name, the open never waits (a FIFO without a writer) and only a regular file is used.
enum class Links {
    Follow,  // the file the user chose may be a link to it
    Refuse,  // a link is refused, never followed (a link to /dev/zero would read without end)
};

enum class OpenFault { None, Missing, NoPermission, Link, NotRegular, TooLarge, Other };

// A read-only descriptor on the regular file at path, for the caller to close; -1 when there is none, with
// why in fault and the system's error number in error (0 for a file that is not regular).
int openRegularFile(const QString& path, Links links, OpenFault* fault = nullptr, int* error = nullptr);

// The regular file at path opened read-only on file, for a copy read a piece at a time; false when there is
// none (fault and error as above), file then closed.
bool openRegularFile(QFile& file, const QString& path, Links links, OpenFault* fault = nullptr, int* error = nullptr);

// At most max bytes from the start of the regular file at path; none when it cannot be opened (fault says
// why). A file larger than max is read only that far.
std::optional<QByteArray> readRegularFile(const QString& path, qsizetype max, Links links,
                                          OpenFault* fault = nullptr);

// The whole regular file at path when it holds at most max bytes. A larger one is refused (TooLarge) before
// a byte of it is read, and so is one that grows past max while it is read; error as for openRegularFile.
std::optional<QByteArray> readWholeRegularFile(const QString& path, qsizetype max, Links links,
                                               OpenFault* fault = nullptr, int* error = nullptr);

// Why a file was refused, as a short Japanese predicate for a message that names the file ("通常のファイルでは
// ありません", "18,000,000 バイトを超えています", …); max is the bound the read was given.
QString faultText(OpenFault fault, int error, qsizetype max);

}  // namespace files
