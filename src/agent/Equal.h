#ifndef ZEN_AGENT_EQUAL_H
#define ZEN_AGENT_EQUAL_H

#include "agent/Distribution.h"

class RandomSource;

// Uniform distribution on [mean - sigma, mean + sigma].
class Equal : public Distribution {
public:
    // source: where the draws come from (not owned, must outlive this); mean 0, sigma 1.
    explicit Equal(RandomSource& source);
    // mean: centre; sigma: half-width of the interval.
    Equal(double mean, double sigma, RandomSource& source);

    // Normally consumes exactly one draw.
    double GetRand() const override;

private:
    RandomSource* _source; // not owned
};

#endif
