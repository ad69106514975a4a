#pragma once

#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace files::testing {

// For code under test that must run on the test's own thread (a window, a run): while it lives, FIFOs that
// are still waited on after a generous guard are fed and closed, again each second, so that a regression
// that opens or reads one returns and fails its test instead of hanging it.
class FifoWatchdog {
public:
    explicit FifoWatchdog(const QStringList& fifos, int guardSeconds = 30);
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;
    ~FifoWatchdog();

    // Whether a FIFO had to be fed: the code waited on it.
    bool fired() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

}  // namespace files::testing
