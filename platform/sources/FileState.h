#pragma once

#include <QString>
#include <QtGlobal>

#include <ctime>

namespace sources {

// What a file's status says of its contents, and what a later look found changed in it. A reader notes the
// state before it reads and compares it with the state after: bytes of a file written meanwhile would mix
// two versions of it.
struct FileState {
    enum class Change {
        None,
        Size,        // its size
        Written,     // written in place: its modification time (or, read again, its bytes)
        Status,      // its change time alone, no link added or removed: a write whose modification time was set
                     // back, or its name or mode changed
        Replaced,    // the path names another file, or none
        Unreadable,  // a read failed
    };

    quint64 device = 0, inode = 0, links = 0;
    qint64 size = 0;
    qint64 modified[2] = {}, statusChanged[2] = {};  // seconds, nanoseconds

    // The state of the file open at fd; false when fstat fails.
    static bool of(int fd, FileState& into);
    // What changed between this state (the first look) and now. A change time that moved with a link added
    // or removed (a rename over the path, a delete) is no change: the contents stay.
    Change changeTo(const FileState& now) const;
    // Whether a write during a read that began at `readStart` (CLOCK_REALTIME) could have left the file's
    // times as this state has them: they lie within a clock tick of it (on volumes that keep whole or even
    // seconds, two seconds). Then only a read begun after grainEnd() is known to be of one version.
    bool mayHideAWrite(const struct timespec& readStart) const;
    struct timespec grainEnd() const;
};

// The change in words (for a caller to show under its own): "大きさが変わりました (… → … バイト)", …; sizes
// below 0 are left out.
QString changeText(FileState::Change change, qint64 sizeBefore = -1, qint64 sizeFound = -1);

}  // namespace sources
