/*
 * One mutex and one condition variable carry both directions: start() hands a task over and sets
 * running_, loop() runs it outside the lock, stores any exception in error_, clears running_ and
 * notifies, and waitFor() wakes on !running_, takes the error and rethrows it on the caller's
 * thread.
 */
#include "lm_dispatch/Courier.h"

#include <stdexcept>
#include <utility>

// thread_ is declared last, so every other member is built before loop() starts reading them.
Courier::Courier() : thread_([this] { loop(); }) {}

Courier::~Courier() {
    {
        std::unique_lock lock(mutex_);
        // A task still running is allowed to finish before quit_ is raised; any error it leaves is
        // dropped.
        changed_.wait(lock, [this] { return !running_; });
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void Courier::start(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (running_) throw std::logic_error("Courier: a task is still running");
        task_ = std::move(task);
        error_ = nullptr;
        running_ = true;
    }
    changed_.notify_all();
}

void Courier::wait() {
    // Waits in one-hour slices until the task ends.
    while (!waitFor(std::chrono::hours(1))) {
    }
}

bool Courier::waitFor(std::chrono::milliseconds limit) {
    std::exception_ptr error;
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, limit, [this] { return !running_; })) return false;
        error = std::exchange(error_, nullptr);
    }
    if (error) std::rethrow_exception(error);
    return true;
}

void Courier::loop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            // running_ is set together with task_, so waking on both skips the notifications meant
            // for waiters.
            changed_.wait(lock, [this] { return quit_ || (running_ && task_); });
            if (quit_) return;
            task = std::move(task_);
            // Cleared explicitly, since the state of a moved-from std::function is unspecified.
            task_ = nullptr;
        }
        std::exception_ptr error;
        try {
            task();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            error_ = error;
            running_ = false;
        }
        changed_.notify_all();
    }
}
