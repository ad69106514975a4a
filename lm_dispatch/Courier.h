#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// Runs one task at a time on a thread of its own, so that the mail run can build the next message while
// this one travels. The caller hands a task over with start() and collects it with wait(); the thread
// stays for the next task. Its destructor waits for a task still running.
class LM_DISPATCH_EXPORT Courier {
public:
    Courier();
    Courier(const Courier&) = delete;
    Courier& operator=(const Courier&) = delete;
    ~Courier();

    // Only when no task is running (after wait()).
    void start(std::function<void()> task);
    // Until the task has ended; rethrows what it threw.
    void wait();
    // As wait(), for at most the given time: false while the task still runs.
    bool waitFor(std::chrono::milliseconds limit);

private:
    void loop();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> task_;
    bool running_ = false;
    bool quit_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};
