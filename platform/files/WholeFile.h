#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace files {

// What permissions a file replaced whole gets.
enum class Replaced {
    Private,   // mode 0600 whatever stood there (a record of the program folder)
    AsBefore,  // the old file's mode (a link: its file is replaced); a new file 0666 less the umask
};

// A file replaced whole (a record, a counter, a document): the new bytes go into a new file beside it, every
// byte written and synced, and only then is it renamed over the old one and the folder synced. Whatever fails
// on the way (a full disk, a quota, an I/O error) leaves the old file as it was, and a new file not put in
// place goes. In two steps, so that a caller may put it in place only once something else is done.
class WholeFile {
public:
    WholeFile(const QString& path, Replaced permissions);
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Writes the new file and syncs it; false when any of it fails (problem() says why).
    bool write(QByteArrayView bytes);
    // When the new file was written, in nanoseconds as its file system stamps it (after write()).
    qint64 stamp() const { return stamp_; }
    // Puts the written file in the old one's place; false when it cannot (the old file stays).
    bool commit();
    // Why the last step failed, for a message naming the file: "ディスクの空きが足りません" on a full disk,
    // else "書き込めません: " and the system's text.
    const QString& problem() const { return problem_; }

private:
    bool fail(int error);
    void discard();

    QString target_;
    QString folder_;
    Replaced permissions_;
    QString written_;  // the new file, until it is in place
    qint64 stamp_ = 0;
    QString problem_;
};

// Both steps at once: true once path holds exactly bytes, else false with why in problem and the old file as
// it was. stamp: when the new file was written, as WholeFile::stamp().
bool replaceWhole(const QString& path, QByteArrayView bytes, Replaced permissions, QString* problem = nullptr,
                  qint64* stamp = nullptr);

// The new files a WholeFile of path left beside it unfinished, its writer killed before it put one in place
// or took it away (path, a dot and six letters or digits): regular files only. For a caller that knows no
// writer of path is still at work.
QStringList unfinishedWrites(const QString& path);

// Why a file of about bytes cannot be written at path now, for a message after a writer that kept no error of
// its own (QSettings, QLockFile) failed there: the same write is tried by a WholeFile, never put in place, and
// its problem() said; writeProblem(0, folder) when it goes through.
QString whyNotWritten(const QString& path, qint64 bytes);

// What a failed write in folder says, for a message naming the file: a full disk says so whatever the call
// that met it reported (a write cut short reports nothing), as does one with less room than needed bytes.
QString writeProblem(int error, const QString& folder, qint64 needed = 0);

}  // namespace files
