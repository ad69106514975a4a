/*
 * A background thread sleeps out the guard period unless destroyed first. After that, once a
 * second, it opens each listed FIFO for writing without blocking, feeds it one line and closes it,
 * until the destructor sets done_ under the mutex and wakes it. The thread holds the mutex except
 * while waiting, so fired() and the destructor get in only between rounds.
 */
#include "platform/files/testing/FifoWatchdog.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

namespace files::testing {

FifoWatchdog::FifoWatchdog(const QStringList& fifos, int guardSeconds) {
    thread_ = std::thread([this, fifos, guardSeconds] {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::seconds(guardSeconds), [this] { return done_; })) return;
        do {
            for (const QString& path : fifos) {
                // Opens only when someone reads it; the close then ends what that reader reads.
                const int end = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                // Fails (ENXIO) when no reader has the FIFO open, so nothing is waiting on it.
                if (end < 0) continue;
                fired_ = true;
                [[maybe_unused]] const ssize_t fed = ::write(end, "released\n", 9);
                ::close(end);
            }
        } while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; }));
    });
}

FifoWatchdog::~FifoWatchdog() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

bool FifoWatchdog::fired() const {
    std::lock_guard lock(mutex_);
    return fired_;
}

}  // namespace files::testing
