/*
 * Pins the cubic Hermite interpolation to its end values, to a cubic it must reproduce and to its
 * two fatal input checks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/ExpectFatal.h"
#include "model/Mathematics.h"

TEST(HermiteInterp, EndValuesAndMidpoint)
{
    EXPECT_DOUBLE_EQ(hermite_interp(1.0, 1.0, 3.0, 2.0, 6.0, 0.7, -5.0), 2.0);
    EXPECT_DOUBLE_EQ(hermite_interp(3.0, 1.0, 3.0, 2.0, 6.0, 0.7, -5.0), 6.0);
    // With both end slopes zero, the midpoint is the plain mean of the end values: (2 + 6) / 2 =
    // 4.
    EXPECT_DOUBLE_EQ(hermite_interp(2.0, 1.0, 3.0, 2.0, 6.0, 0.0, 0.0), 4.0);
}

TEST(HermiteInterp, ReproducesACubic)
{
    // f(t) = t^3 on [0, 2]: f(0) = 0, f(2) = 8, f'(0) = 0, f'(2) = 12.
    for (double t = 0.0; t <= 2.0; t += 0.25)
        EXPECT_NEAR(hermite_interp(t, 0.0, 2.0, 0.0, 8.0, 0.0, 12.0), t * t * t, 1e-12) << t;
}

TEST(HermiteInterpErrors, OutsideTheIntervalStops)
{
    EXPECT_FATAL(hermite_interp(3.5, 1.0, 3.0, 0, 1, 0, 0),
        "Can only interpolate values inside the range");
    // NaN compares false with both bounds, so a check for x below x1 or above x2 would let it
    // through.
    EXPECT_FATAL(hermite_interp(NAN, 1.0, 3.0, 0, 1, 0, 0),
        "Can only interpolate values inside the range");
}

TEST(HermiteInterpErrors, EmptyIntervalStops)
{
    EXPECT_FATAL(hermite_interp(1.0, 1.0, 1.0, 0, 1, 0, 0),
        "Intervals must be defined as x1 < x2");
}
