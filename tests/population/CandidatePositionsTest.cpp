/*
 * Runs a pool of start positions beside a plain list and checks that both hand out the same
 * points. Line builds points that differ in x, Take removes them by their index among those still
 * free, and the tests compare the point, the count left and the remaining order. Taking from an
 * empty pool or past its end has to throw FatalError.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "base/FatalError.h"
#include "population/CandidatePositions.h"

namespace {

std::vector<Point> Line(size_t n)
{
    std::vector<Point> points;
    for (size_t i = 0; i < n; ++i)
        points.emplace_back(static_cast<double>(i), 0.5 * static_cast<double>(i));
    return points;
}

void ExpectSame(const std::vector<Point>& expected, const std::vector<Point>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].GetX(), actual[i].GetX()) << "entry " << i;
        EXPECT_EQ(expected[i].GetY(), actual[i].GetY()) << "entry " << i;
    }
}

}

// Every size around the powers of two and the blocks of 64, every draw pattern: the k-th free position is the one a
// list with the taken entries erased holds at k.
TEST(CandidatePositions, TakeMatchesEraseFromAList)
{
    for (size_t n : {1u, 2u, 3u, 7u, 8u, 9u, 16u, 17u, 63u, 64u, 65u, 100u, 128u, 1025u, 4097u}) {
        for (unsigned seed : {1u, 7u, 4004u}) {
            srand(seed);
            std::vector<Point> list = Line(n);
            CandidatePositions pool(Line(n));
            while (!list.empty()) {
                // The modulo keeps k below the shrinking size, and the same k serves both sides.
                // With one entry left k is 0 whatever rand() returns.
                const size_t k = static_cast<size_t>(rand()) % list.size();
                const Point expected = list[k];
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
                const Point taken = pool.Take(k);
                ASSERT_EQ(expected.GetX(), taken.GetX()) << "n " << n << " seed " << seed;
                ASSERT_EQ(list.size(), pool.Size());
            }
            EXPECT_TRUE(pool.Empty());
        }
    }
}

TEST(CandidatePositions, RemainingKeepsTheOriginalOrder)
{
    CandidatePositions pool(Line(6));
    EXPECT_EQ(pool.Take(0).GetX(), 0.0);  // 1 2 3 4 5 left
    EXPECT_EQ(pool.Take(4).GetX(), 5.0);  // 1 2 3 4
    EXPECT_EQ(pool.Take(1).GetX(), 2.0);  // 1 3 4
    ExpectSame({Point(1, 0.5), Point(3, 1.5), Point(4, 2)}, pool.Remaining());
    EXPECT_EQ(pool.Size(), 3u);
}

TEST(CandidatePositions, TakingBeyondTheFreePositionsIsFatal)
{
    CandidatePositions empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_THROW(empty.Take(0), FatalError);
    CandidatePositions two(Line(2));
    two.Take(1);
    // One position is left after Take(1), so index 1 is now past the end. The refused call must
    // not disturb the pool: Take(0) still returns the first point.
    EXPECT_THROW(two.Take(1), FatalError);
    EXPECT_EQ(two.Take(0).GetX(), 0.0);
}
