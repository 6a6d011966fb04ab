// Summaries of repeated measurements.
#pragma once

#include <algorithm>
#include <vector>

// Median of the samples (mean of the middle two for an even count); 0 for none.
inline double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const size_t mid = samples.size() / 2;
    return samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2.0;
}

inline double smallest(const std::vector<double> &samples)
{
    return samples.empty() ? 0.0 : *std::min_element(samples.begin(), samples.end());
}

inline double largest(const std::vector<double> &samples)
{
    return samples.empty() ? 0.0 : *std::max_element(samples.begin(), samples.end());
}
