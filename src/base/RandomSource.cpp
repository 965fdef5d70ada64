/*
 * Forwards to the C library's generator, whose state is process-wide.
 */
#include "base/RandomSource.h"

#include <cstdlib>

void RandomSource::Seed(unsigned seed) { std::srand(seed); }

int RandomSource::Draw() { return std::rand(); }
