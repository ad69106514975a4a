#pragma once

#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>

// For tests: how the processor time of a piece of work grows with its input, measured so that a loaded
// machine does not decide it. The calling thread's own time is counted (time it waits for the processor is
// not), the two sizes are taken in turn, and each keeps the least of several rounds.
namespace workcost {

inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// make(size) prepares the work for an input of that size, untimed, and gives the call to time. Returns the
// time of an input four times `size` over that of `size` (the smaller repeated until it takes about 20 ms,
// the larger as often): about 4 for work that grows with its input, 16 for work that grows with its square.
inline double growthOfFourTimes(const std::function<std::function<void()>(int size)>& make, int size,
                                int rounds = 5) {
    const std::function<void()> small = make(size);
    const std::function<void()> large = make(4 * size);
    const auto timed = [](const std::function<void()>& work, int times) {
        const double start = threadSeconds();
        for (int k = 0; k < times; ++k) work();
        return threadSeconds() - start;
    };
    const double once = std::max(timed(small, 1), 1e-6);
    const int times = std::clamp(int(0.02 / once) + 1, 1, 10000);
    double leastSmall = std::numeric_limits<double>::max();
    double leastLarge = std::numeric_limits<double>::max();
    for (int round = 0; round < rounds; ++round) {
        leastSmall = std::min(leastSmall, timed(small, times));
        leastLarge = std::min(leastLarge, timed(large, times));
    }
    return leastLarge / std::max(leastSmall, 1e-9);
}

}  // namespace workcost
