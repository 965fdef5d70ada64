#include "agent/Equal.h"

#include <algorithm>
#include "base/RandomSource.h"

Equal::Equal(RandomSource& source) : _source(&source) {}

Equal::Equal(double mean, double sigma, RandomSource& source) : Distribution(mean, sigma), _source(&source) {}

double Equal::GetRand() const
{
    const double lo = GetMean() - GetSigma();
    const double hi = GetMean() + GetSigma();
    const double w = 2.0 * GetSigma();
    // With a negative sigma the bounds swap; accept the swapped interval instead of looping
    // forever on a draw that can never satisfy lo <= x <= hi.
    const double low = std::min(lo, hi);
    const double high = std::max(lo, hi);
    double x;
    do {
        x = lo + (_source->Draw() / 2147483647.0) * w;
    } while (!(low <= x && x <= high));
    return x;
}
