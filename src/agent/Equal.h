#ifndef ZEN_AGENT_EQUAL_H
#define ZEN_AGENT_EQUAL_H

#include "agent/Distribution.h"

class RandomSource;

// Uniform distribution on [mean - sigma, mean + sigma].
class Equal : public Distribution {
public:
    Equal();
    // mean: centre; sigma: half-width of the interval; source: where the draws come from (not
    // owned; null: the random source of the run context).
    Equal(double mean, double sigma, RandomSource* source = nullptr);

    // Normally consumes exactly one draw.
    double GetRand() const override;

private:
    RandomSource* _source = nullptr; // not owned
};

#endif
