#pragma once

#include <QByteArrayView>
#include <QString>

namespace xfer {

// A file written under a name of its own in the folder of its path and moved onto the path only once it
// is complete: a write that is cancelled or fails leaves nothing at the path, and nothing of its own
// (the staging file is removed unless it was put in place). The file gets the mode a new file of the
// user gets (0666 less the umask).
class StagedFile {
public:
    explicit StagedFile(QString path);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Makes the staging file, open for writing. False, with error(), when the folder takes no file.
    bool create();
    const QString& path() const { return path_; }
    const QString& stagingPath() const { return staging_; }

    // The whole buffer; false, with error(), when it cannot be written (a full disk).
    bool write(QByteArrayView bytes);
    // Writes the staging file out to the disk and renames it onto the path. False, with error(), when
    // that fails; the staging file is then gone.
    bool commit();
    // Removes the staging file.
    void discard();

    // Why the last step failed (the system's reason).
    const QString& error() const { return error_; }

private:
    bool fail();

    QString path_;
    QString staging_;
    int fd_ = -1;
    bool committed_ = false;
    QString error_;
};

}  // namespace xfer
