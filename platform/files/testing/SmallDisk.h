#pragma once

#include <QString>
#include <QTemporaryDir>

namespace files::testing {

// A disk of its own for a test: a tmpfs of the given size mounted on a temporary folder (it needs root),
// unmounted with the object. fill() takes its room but what is asked to stay free, as a disk filled by
// other files leaves it.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Why there is no disk, for the test to skip with; empty when it is mounted.
    const QString& missing() const { return missing_; }
    QString path() const { return folder_.path(); }
    // Fills it with a file of its own until no more than leaving bytes are free; false when it cannot.
    bool fill(qint64 leaving = 0);
    // Gives back what fill() took.
    void empty();
    qint64 freeBytes() const;

private:
    QTemporaryDir folder_;
    QString missing_;
    bool mounted_ = false;
};

}  // namespace files::testing
