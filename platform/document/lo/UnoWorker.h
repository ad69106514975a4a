#pragma once
// The one thread every UNO call of the module runs on. A call can block for as long as LibreOffice shows a
// question of its own (closing a modified document, quitting); the calling thread waits for it, and the
// program's GUI thread keeps painting meanwhile without taking user input.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace office::lo {

class UnoWorker {
public:
    UnoWorker();
    ~UnoWorker();  // runs what is queued, then ends the thread
    UnoWorker(const UnoWorker&) = delete;
    UnoWorker& operator=(const UnoWorker&) = delete;

    bool onWorker() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Runs `task` on the worker and returns its result (or rethrows its exception). On the worker itself it
    // runs directly. `timeoutMs` >= 0: gives up waiting after that long (std::nullopt; the task still runs).
    template <class F>
    auto call(F task) -> std::invoke_result_t<F> {
        using R = std::invoke_result_t<F>;
        if (onWorker()) return task();
        if constexpr (std::is_void_v<R>) {
            run([&] { task(); }, -1);
        } else {
            std::optional<R> result;
            run([&] { result.emplace(task()); }, -1);
            return std::move(*result);
        }
    }
    // Queues `task` and waits at most `timeoutMs`: false when it has not finished by then (it still runs, on
    // its own copy of `task`).
    bool callFor(std::function<void()> task, int timeoutMs);
    // Queues `task` without waiting (releasing UNO references on the worker).
    void post(std::function<void()> task);

private:
    struct Job {
        std::function<void()> task;
        std::exception_ptr error;
        bool done = false;
        std::function<void()> notify;  // wakes a waiting GUI thread
    };
    void run(std::function<void()> task, int timeoutMs);
    bool wait(const std::shared_ptr<Job>& job, int timeoutMs);
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;  // the worker: a job queued or the end
    std::condition_variable done_;  // callers: a job done
    std::deque<std::shared_ptr<Job>> queue_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace office::lo
