#include <gtest/gtest.h>

#include "agent/Clock.h"

// The update before the first step ticks once: step n (from 1) starts at (n - 1) dt, computed
// by multiplication, while the pedestrians' time, summed tick by tick, reads n dt.
TEST(Clock, StepStartIsMultipliedAndThePedestriansTimeIsSummed)
{
    const double dt = 0.01;
    Clock clock(dt);
    EXPECT_EQ(clock.Now(), 0.0);
    EXPECT_EQ(clock.GetTicks(), 0);
    double summed = 0.0;
    for (int n = 1; n <= 1000; ++n) {
        clock.Advance();
        summed += dt;
        ASSERT_EQ(clock.StepStart(), (n - 1) * dt) << n;
        ASSERT_EQ(clock.Now(), summed) << n;
    }
    // The two readings part in the last bits over a run: both are kept as the outputs use them.
    EXPECT_NE(clock.Now(), 1000 * dt);
    EXPECT_EQ(clock.GetDt(), dt);
}

TEST(Clock, SetMovesOnlyThePedestriansTime)
{
    Clock clock(0.5);
    clock.Advance();
    clock.Set(7.25);
    EXPECT_EQ(clock.Now(), 7.25);
    EXPECT_EQ(clock.StepStart(), 0.0);
    clock.Advance();
    EXPECT_EQ(clock.Now(), 7.75);
    EXPECT_EQ(clock.StepStart(), 0.5);
}
