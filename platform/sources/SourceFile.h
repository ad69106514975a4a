#pragma once

#include "platform/sources/FileState.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace sources {

// A source file read whole (for the workbook reader), opened read-only and held open, with its state as the
// read began, until it goes. It is read only while it is as it was then, looked at before and after
// (FileState.h), and read twice: both reads must give the same bytes, since a writer that keeps the file
// mapped changes them without moving its times. When its times lie within a tick of the file's clock of the
// read (20 ms, or 2 s where the volume keeps whole seconds), a write then could have left them as they were,
// and the second read waits for that tick to be over. Throws SourceError naming the file: Missing (no such
// file, or not a regular file), NoPermission (its mode or a folder's keeps it from being read), Changed
// (written meanwhile: what changed), or Unreadable (any other failure, the system's words in detail()).
class WholeSourceFile {
public:
    // betweenReads (tests): called after the first read, before the second.
    explicit WholeSourceFile(const QString& path, const std::function<void()>& betweenReads = {});
    ~WholeSourceFile();
    WholeSourceFile(const WholeSourceFile&) = delete;
    WholeSourceFile& operator=(const WholeSourceFile&) = delete;

    QByteArray takeBytes() { return std::move(bytes_); }
    // The file's state as its read began, and the sum of the bytes read (SourceSight).
    const FileState& state() const { return before_; }
    quint64 sum() const { return sum_; }
    // Throws SourceError(Changed), naming the file and what changed, when the file is not now as it was when
    // its read began. A caller that cannot make sense of the bytes asks first: a save going on meanwhile (a
    // file cut to nothing, then written) leaves bytes of no one version, which are no sign of damage.
    void refuseIfChanged() const;

private:
    void read(const std::function<void()>& betweenReads);

    QString path_;
    int fd_ = -1;
    FileState before_;
    QByteArray bytes_;
    quint64 sum_ = 0;
};

// The file opened read-only for reading piece by piece: a descriptor for the caller to close. Throws as
// WholeSourceFile (never Changed).
int openSourceFile(const QString& path);

// Whether the file could be read, without reading it: opened read-only and closed again. Throws as
// openSourceFile.
void checkSourceFile(const QString& path);

}  // namespace sources
