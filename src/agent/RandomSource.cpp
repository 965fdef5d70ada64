#include "agent/RandomSource.h"

#include <cstdlib>

void RandomSource::Seed(unsigned seed) { std::srand(seed); }

int RandomSource::Draw() { return std::rand(); }

RandomSource& RandomSource::Unseeded()
{
    // Holds no state of its own: every source draws from the one C library stream.
    static RandomSource source;
    return source;
}
