#ifndef ZEN_PEDESTRIAN_EQUAL_H
#define ZEN_PEDESTRIAN_EQUAL_H

#include "pedestrian/Distribution.h"

// Uniform distribution on [mean - sigma, mean + sigma].
class Equal : public Distribution {
public:
    Equal() = default;
    // mean: centre; sigma: half-width of the interval.
    Equal(double mean, double sigma);

    // Normally consumes exactly one rand() draw.
    double GetRand() const override;
};

#endif
