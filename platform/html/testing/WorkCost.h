#pragma once

#include "platform/files/testing/AddressSanitizer.h"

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

// The most four times the input may cost, times, for work that grows in step with its input: well under the
// 16 of work that grows with its square. The address sanitizer's allocator makes large blocks dearer than small
// ones (each fresh from its quarantine): there linear work has measured up to 6.5.
#ifdef LM_ADDRESS_SANITIZER
inline constexpr double kLinearAtMost = 11.0;
#else
inline constexpr double kLinearAtMost = 8.0;
#endif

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
