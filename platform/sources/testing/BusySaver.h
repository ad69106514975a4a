#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <sys/types.h>

// Another program saving a file in place over and over, for tests of reads that must not take parts of two
// saves. It saves two versions of one size by turns, in pieces, by writes or through a shared mapping kept
// open (which moves none of the file's times once its pages are writable).
//
// No reader can tell a save that stands still part way (the saver put off the processor) from a file saved
// so: its bytes stay as they are through every read and look. The saver notes how long the file stood still
// at most, so that a test takes a mix for a fault only where the file never stood still long enough to be
// read whole.
namespace sources::testing {

class BusySaver {
public:
    enum class Way { Writes, Mapping };

    // Starts saving at once, in a process of its own; problem() says why it did not start.
    BusySaver(const QString& path, const QByteArray& first, const QByteArray& second, Way way);
    ~BusySaver();
    BusySaver(const BusySaver&) = delete;
    BusySaver& operator=(const BusySaver&) = delete;

    const QString& problem() const { return problem_; }
    // From now on the longest stand-still is noted anew.
    void watch();
    // The longest time the file stood still since watch(), once the save going on now has moved on (a stand
    // still is known only when it ends).
    std::chrono::nanoseconds longestStill();
    // The shortest stand-still that can give a reader two equal reads of a save part done. Through a mapping,
    // no time moves: the time of two whole reads. By writes, the reader waits out the tick of the file's clock
    // (20 ms) that a write may hide in: that tick less one of the kernel's clock that stamps the times (at
    // most 10 ms).
    std::chrono::nanoseconds shortestHidingStill() const { return hiding_; }

private:
    struct Shared;
    Shared* shared_ = nullptr;
    pid_t child_ = -1;
    std::chrono::nanoseconds hiding_{};
    QString problem_;
};

}  // namespace sources::testing
