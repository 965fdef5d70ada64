#ifndef ZEN_BASE_RANDOMSOURCE_H
#define ZEN_BASE_RANDOMSOURCE_H

// The random numbers of a run. It wraps the C library's rand() and srand(), so a run draws
// exactly the numbers the C library gives for its seed; seeding it starts the stream afresh,
// so a second run in the same process draws what a fresh process would.
class RandomSource {
public:
    // seed: the initialisation file's seed (0 when none was given, which the C library takes as 1).
    void Seed(unsigned seed);
    // One draw of rand(): 0 ... RAND_MAX.
    int Draw();
};

#endif
