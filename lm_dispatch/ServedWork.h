#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <type_traits>

// Work that may take seconds (a large record read whole, or written again) while a window waits on it. While
// a ServedWork lives on a thread, servedwork::run there puts the work on a thread of its own and serves the
// window meanwhile; on a thread without one, the work runs where it is called.
class LM_DISPATCH_EXPORT ServedWork {
public:
    // serve: what the waiting thread does meanwhile (the window's pending events); stopped: whether what waits
    // was stopped, for work that may end early. Both are called on the waiting thread only.
    ServedWork(std::function<void()> serve, std::function<bool()> stopped);
    ~ServedWork();
    ServedWork(const ServedWork&) = delete;
    ServedWork& operator=(const ServedWork&) = delete;

    // The calling thread's innermost one; none when it has none.
    static ServedWork* current();
    void serve() const {
        if (serve_) serve_();
    }
    bool stopped() const { return stopped_ && stopped_(); }

private:
    std::function<void()> serve_;
    std::function<bool()> stopped_;
    ServedWork* outer_;
};

namespace servedwork {

// The longest the waiting thread goes without serving, the work's own steps aside.
inline constexpr std::chrono::milliseconds kServeEvery{10};

// work(callOff) as the calling thread's ServedWork says. callOff is raised once it is stopped (from the start
// when it already is), for work that may end early and leave things as they were. What work returns or throws.
template <class Work>
auto run(Work&& work) -> std::invoke_result_t<Work&, const std::atomic<bool>&> {
    ServedWork* const scope = ServedWork::current();
    std::atomic<bool> callOff = scope && scope->stopped();
    if (!scope) return work(callOff);
    auto done = std::async(std::launch::async, [&work, &callOff] { return work(callOff); });
    while (done.wait_for(kServeEvery) != std::future_status::ready) {
        scope->serve();
        if (!callOff && scope->stopped()) callOff = true;
    }
    return done.get();
}

}  // namespace servedwork
