#pragma once

// The figures every benchmark prints: its clock, milliseconds and medians.

#include <algorithm>
#include <chrono>
#include <vector>

namespace mailwick::bench {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// 0 for no samples.
inline double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace mailwick::bench
