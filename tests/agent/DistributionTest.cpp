/*
 * Checks Equal, which draws evenly between mean - sigma and mean + sigma with the generator of the
 * shared test context. That generator follows the C library's srand and rand, so tests seed it for
 * repeatable draws and can predict single values.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "agent/Equal.h"
#include "base/RunContext.h"
#include "common/TestLog.h"

namespace {

TEST(Distribution, DefaultsAndAccessors)
{
    const Equal unit(TestContext().GetRandom());
    EXPECT_DOUBLE_EQ(unit.GetMean(), 0.0);
    EXPECT_DOUBLE_EQ(unit.GetSigma(), 1.0);
    const Equal e(1.24, 0.26, TestContext().GetRandom());
    const Equal copy(e);
    EXPECT_DOUBLE_EQ(copy.GetMean(), 1.24);
    EXPECT_DOUBLE_EQ(copy.GetSigma(), 0.26);
}

TEST(Equal, DrawsStayInsideTheInterval)
{
    srand(1);
    const Equal e(1.24, 0.26, TestContext().GetRandom());
    double lo = 10.0, hi = -10.0;
    for (int i = 0; i < 5000; ++i) {
        const double x = e.GetRand();
        // The bounds are 1.24 - 0.26 = 0.98 and 1.24 + 0.26 = 1.5.
        ASSERT_GE(x, 0.98);
        ASSERT_LE(x, 1.5);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    // The draws spread over the interval, not just a corner of it.
    EXPECT_LT(lo, 1.0);
    EXPECT_GT(hi, 1.48);
}

TEST(Equal, ZeroSpreadGivesTheMean)
{
    const Equal e(0.7, 0.0, TestContext().GetRandom());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(e.GetRand(), 0.7);
}

TEST(Equal, OneGeneratorDrawPerCall)
{
    srand(99);
    const int r1 = rand();
    const int r2 = rand();
    // Seeding again replays r1 and r2 for the distribution, which maps them onto 1.5 to 2.5. A
    // second generator draw per call would break the comparison with r2.
    srand(99);
    const Equal e(2.0, 0.5, TestContext().GetRandom());
    EXPECT_DOUBLE_EQ(e.GetRand(), 1.5 + r1 / 2147483647.0 * 1.0);
    EXPECT_DOUBLE_EQ(e.GetRand(), 1.5 + r2 / 2147483647.0 * 1.0);
}

TEST(Equal, SameSeedSameSequence)
{
    const Equal e(0.5, 0.25, TestContext().GetRandom());
    auto draw = [&e](unsigned seed) {
        srand(seed);
        std::vector<double> v;
        for (int i = 0; i < 20; ++i)
            v.push_back(e.GetRand());
        return v;
    };
    EXPECT_EQ(draw(7), draw(7));
    EXPECT_NE(draw(7), draw(8));
}

TEST(Equal, NegativeSpreadTerminatesInsideTheSwappedInterval)
{
    srand(3);
    // The computed ends swap: mean - sigma is 1.2 and mean + sigma is 0.8.
    const Equal e(1.0, -0.2, TestContext().GetRandom());
    for (int i = 0; i < 100; ++i) {
        const double x = e.GetRand();
        EXPECT_GE(x, 0.8);
        EXPECT_LE(x, 1.2);
    }
}

} // namespace
