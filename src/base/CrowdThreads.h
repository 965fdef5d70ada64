#ifndef ZEN_BASE_CROWDTHREADS_H
#define ZEN_BASE_CROWDTHREADS_H

#include <algorithm>
#include <cstddef>

// Fewest pedestrians per thread of a pass over the crowd: a smaller crowd uses fewer threads,
// as the fork and join of the threads would cost more than they save. Any count gives the same
// results.
constexpr size_t kMinPedestriansPerThread = 128;

// The threads of a pass over n pedestrians with at most threads threads (>= 1).
inline int CrowdThreads(int threads, size_t n)
{
    const size_t useful = std::max<size_t>(1, n / kMinPedestriansPerThread);
    return static_cast<int>(std::min(static_cast<size_t>(std::max(1, threads)), useful));
}

#endif
