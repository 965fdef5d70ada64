#ifndef ZEN_TESTS_STREAM_H
#define ZEN_TESTS_STREAM_H

// A deterministic stream of numbers in [0, 1) that leaves rand() alone (a 64-bit linear
// congruential generator, its top 53 bits).
class Stream {
public:
    explicit Stream(unsigned seed) : _state(seed) {}
    double Next()
    {
        _state = _state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(_state >> 11) / 9007199254740992.0;
    }

private:
    unsigned long long _state;
};

#endif
