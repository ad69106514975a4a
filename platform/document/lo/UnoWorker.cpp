#include "platform/document/lo/UnoWorker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace office::lo {

UnoWorker::UnoWorker() : thread_([this] { loop(); }) {}

UnoWorker::~UnoWorker() {
    {
        std::lock_guard locked(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void UnoWorker::loop() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock locked(mutex_);
            wake_.wait(locked, [&] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return;
            job = queue_.front();
            queue_.pop_front();
        }
        try {
            job->task();
        } catch (...) {
            job->error = std::current_exception();
        }
        job->task = nullptr;  // what it captured goes here, on the worker
        {
            // Under the lock: a waiting GUI thread clears `notify` under it before its event loop goes.
            std::lock_guard locked(mutex_);
            job->done = true;
            if (job->notify) job->notify();
        }
        done_.notify_all();
    }
}

bool UnoWorker::wait(const std::shared_ptr<Job>& job, int timeoutMs) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() == app->thread()) {
        // The GUI thread: keeps painting (and its timers) while the call runs, takes no user input.
        QEventLoop loop;
        {
            std::lock_guard locked(mutex_);
            if (job->done) return true;
            QEventLoop* target = &loop;
            job->notify = [target] { QMetaObject::invokeMethod(target, &QEventLoop::quit, Qt::QueuedConnection); };
        }
        if (timeoutMs >= 0) QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        QElapsedTimer waited;
        waited.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        std::unique_lock locked(mutex_);
        job->notify = nullptr;
        // Once the application is told to quit, every event loop returns at once: the rest is waited for
        // here (a window closing at the program's end still closes its documents).
        if (timeoutMs < 0) done_.wait(locked, [&] { return job->done; });
        else
            done_.wait_for(locked, std::chrono::milliseconds(std::max<qint64>(0, timeoutMs - waited.elapsed())),
                           [&] { return job->done; });
        return job->done;
    }
    std::unique_lock locked(mutex_);
    if (timeoutMs < 0) {
        done_.wait(locked, [&] { return job->done; });
        return true;
    }
    return done_.wait_for(locked, std::chrono::milliseconds(timeoutMs), [&] { return job->done; });
}

void UnoWorker::run(std::function<void()> task, int timeoutMs) {
    auto job = std::make_shared<Job>();
    job->task = std::move(task);
    {
        std::lock_guard locked(mutex_);
        queue_.push_back(job);
    }
    wake_.notify_all();
    wait(job, timeoutMs);
    if (job->error) std::rethrow_exception(job->error);
}

void UnoWorker::post(std::function<void()> task) {
    auto job = std::make_shared<Job>();
    job->task = std::move(task);
    {
        std::lock_guard locked(mutex_);
        queue_.push_back(job);
    }
    wake_.notify_all();
}

bool UnoWorker::callFor(std::function<void()> task, int timeoutMs) {
    if (onWorker()) {
        task();
        return true;
    }
    auto job = std::make_shared<Job>();
    job->task = std::move(task);
    {
        std::lock_guard locked(mutex_);
        queue_.push_back(job);
    }
    wake_.notify_all();
    return wait(job, timeoutMs);
}

}  // namespace office::lo
