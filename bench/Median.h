#pragma once

#include <algorithm>
#include <vector>

namespace benchstats {

// The middle of the rounds' figures (the mean of the middle two for an even count): what a user meets, not
// the luckiest round.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace benchstats
