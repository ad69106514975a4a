#pragma once

#include <QByteArrayView>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace xfer {

// A file written in a private folder of this process (the program folder's work/export/<pid>-…, 0700) and
// moved onto its path only once it is complete: a write that is cancelled or fails leaves nothing at the
// path and an old file there as it was, and nothing of its own. What a killed run left is removed by the
// next one. On another file system the complete file is copied beside the path under a hidden name
// (".<name>-<random>.<suffix>", recorded in the private folder so that a killed run's copy is removed too)
// and renamed from there. The file gets the mode a new file of the user gets (0666 less the umask).
class StagedFile {
public:
    explicit StagedFile(QString path);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Makes the staging file, open for writing. False, with error(), when no staging file can be made.
    bool create();
    const QString& path() const { return path_; }
    // Where the file is written; another writer may also store its whole file here before commit().
    const QString& stagingPath() const { return staging_; }

    // The whole buffer; false, with error(), when it cannot be written (a full disk).
    bool write(QByteArrayView bytes);
    // Writes the staging file out to the disk and puts it at the path. False, with error(), when that
    // fails; the staging file is then gone.
    bool commit();
    // Removes the staging file.
    void discard();

    // Why the last step failed (the system's reason).
    const QString& error() const { return error_; }

    // The folder the private folders of the runs are made in.
    static QString stagingBase();

private:
    bool fail();
    bool putInPlace();
    bool copyBeside(QString& beside);

    QString path_;
    std::unique_ptr<QTemporaryDir> folder_;
    QString staging_;
    int fd_ = -1;
    bool committed_ = false;
    QString error_;
};

}  // namespace xfer
