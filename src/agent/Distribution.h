#ifndef ZEN_AGENT_DISTRIBUTION_H
#define ZEN_AGENT_DISTRIBUTION_H

// A random distribution described by a centre and a spread; draws come from a RandomSource.
class Distribution {
public:
    Distribution() = default;
    // mean: centre of the distribution; sigma: spread, its meaning depends on the kind.
    Distribution(double mean, double sigma);
    Distribution(const Distribution& other) = default;
    virtual ~Distribution() = default;

    // One random number.
    virtual double GetRand() const = 0;

    double GetMean() const { return _mean; }
    double GetSigma() const { return _sigma; }

private:
    double _mean = 0.0;
    double _sigma = 1.0;
};

#endif
