/*
 * Checks the geometry of the speed-dependent ellipse: its semi-axes, points on its outline, and
 * its distances to other ellipses and to walls. Circle and Ellipse build shapes at rest, where EA
 * equals Amin and EB equals Bmax, so the expected values can be worked out from the radii alone.
 * Several cases then use circles, for which orientation has no effect, as a baseline for the
 * rotated ones.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/ExpectFatal.h"
#include "geometry/JEllipse.h"
#include "geometry/Line.h"

namespace {
// A standing circle of radius r at pos.
JEllipse Circle(const Point& pos, double r)
{
    JEllipse e;
    e.SetAmin(r);
    e.SetBmax(r);
    e.SetBmin(r);
    // The width EB depends on speed relative to V0, whose default is 0, so a non-zero value is set
    // even for a shape at rest.
    e.SetV0(1.0);
    e.SetCenter(pos);
    return e;
}

// A standing ellipse with semi-axes a (along phi) and b, at pos.
JEllipse Ellipse(const Point& pos, double a, double b, double phi)
{
    JEllipse e;
    e.SetAmin(a);
    e.SetBmax(b);
    e.SetBmin(b);
    e.SetV0(1.0);
    e.SetCenter(pos);
    e.SetCosPhi(std::cos(phi));
    e.SetSinPhi(std::sin(phi));
    return e;
}
}

TEST(JEllipse, Defaults)
{
    const JEllipse e;
    EXPECT_EQ(e.GetCosPhi(), 1.0);
    EXPECT_EQ(e.GetSinPhi(), 0.0);
    EXPECT_EQ(e.GetXp(), 0.0);
    EXPECT_EQ(e.GetAmin(), 0.18);
    EXPECT_EQ(e.GetAv(), 0.53);
    EXPECT_EQ(e.GetBmin(), 0.2);
    EXPECT_EQ(e.GetBmax(), 0.25);
    EXPECT_EQ(e.GetV0(), 0.0);
    EXPECT_EQ(e.GetV().Norm(), 0.0);
    EXPECT_EQ(e.GetCenter().Norm(), 0.0);
}

TEST(JEllipse, ShapeDependsOnSpeed)
{
    JEllipse e;
    e.SetV0(1.34);
    EXPECT_DOUBLE_EQ(e.GetEA(), 0.18);
    EXPECT_DOUBLE_EQ(e.GetEB(), 0.25);
    EXPECT_NEAR(e.GetArea(), M_PI * 0.18 * 0.25, 1e-15);
    // At speed V0 the length is 0.18 + 0.53 * 1.34 = 0.8902 and the width has shrunk from Bmax to
    // exactly Bmin.
    e.SetV(Point(0, 1.34));
    EXPECT_NEAR(e.GetEA(), 0.8902, 1e-12);
    EXPECT_NEAR(e.GetEB(), 0.2, 1e-12);
    // The width falls by Bmax - Bmin = 0.05 for each multiple of V0: 0.25 - 2 * 0.05 = 0.15 here,
    // and 0.25 - 6 * 0.05 = -0.05 below. Code that uses EB has to expect this at high speeds.
    e.SetV(Point(2 * 1.34, 0)); // no clamping at Bmin
    EXPECT_NEAR(e.GetEB(), 0.15, 1e-12);
    e.SetV(Point(6 * 1.34, 0)); // beyond V0 * Bmax / (Bmax - Bmin) it is negative
    EXPECT_LT(e.GetEB(), 0.0);
}

TEST(JEllipse, CopyTakesEveryField)
{
    JEllipse e = Ellipse(Point(1, 2), 0.3, 0.2, 0.5);
    e.SetV(Point(0.1, 0.2));
    e.SetXp(0.01);
    e.SetAv(0.4);
    JEllipse copy;
    // Assigning to an existing object exercises the assignment operator; writing JEllipse copy = e
    // would call the copy constructor instead.
    copy = e;
    EXPECT_EQ(copy.GetCenter().GetX(), 1.0);
    EXPECT_EQ(copy.GetV().GetY(), 0.2);
    EXPECT_EQ(copy.GetXp(), 0.01);
    EXPECT_EQ(copy.GetAv(), 0.4);
    EXPECT_EQ(copy.GetSinPhi(), e.GetSinPhi());
    EXPECT_EQ(copy.GetBmin(), 0.2);
    EXPECT_EQ(copy.GetV0(), 1.0);
}

TEST(JEllipse, PointOnEllipseUsesTheParameterAngle)
{
    const double phi = 0.3;
    const JEllipse e = Ellipse(Point(1, -1), 0.5, 0.2, phi);
    // The argument is given in the ellipse's own frame. The second point is only about 0.0007 from
    // the centre, too close to define a direction, so the centre itself is returned.
    for (const Point& nearCentre : {Point(0, 0), Point(0.0005, 0.0005)}) {
        const Point p = e.PointOnEllipse(nearCentre);
        EXPECT_EQ(p.GetX(), 1.0);
        EXPECT_EQ(p.GetY(), -1.0);
    }
    const Point ahead = e.PointOnEllipse(Point(2, 0));
    EXPECT_NEAR(ahead.GetX(), 1 + 0.5 * std::cos(phi), 1e-12);
    EXPECT_NEAR(ahead.GetY(), -1 + 0.5 * std::sin(phi), 1e-12);
    // At 45 degrees in the frame: (EA cos t, EB sin t), not the ray intersection.
    const Point diag = e.PointOnEllipse(Point(1, 1));
    // Transforms the result back into the ellipse frame, where it should be about (0.354, 0.141).
    // A true ray intersection at 45 degrees would have equal coordinates, about 0.186 each.
    const Point inFrame = diag.CoordTransToEllipse(Point(1, -1), std::cos(phi), std::sin(phi));
    EXPECT_NEAR(inFrame.GetX(), 0.5 * std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(inFrame.GetY(), 0.2 * std::sqrt(0.5), 1e-12);
}

TEST(JEllipse, EffectiveDistanceOfCircles)
{
    double dist = 0;
    // Centre distance 1 minus the two radii gives 0.5. The out parameter receives the centre
    // distance, and overlapping shapes give a negative result: 0.4 - 0.5 = -0.1.
    EXPECT_NEAR(Circle(Point(0, 0), 0.25).EffectiveDistanceToEllipse(Circle(Point(1, 0), 0.25), &dist),
        0.5, 1e-12);
    EXPECT_NEAR(dist, 1.0, 1e-12);
    EXPECT_NEAR(Circle(Point(0, 0), 0.25).EffectiveDistanceToEllipse(Circle(Point(0, 0.4), 0.25), &dist),
        -0.1, 1e-12);
    EXPECT_NEAR(dist, 0.4, 1e-12);
}

TEST(JEllipse, EffectiveDistanceFollowsTheOrientation)
{
    double dist = 0;
    const JEllipse alongX = Ellipse(Point(0, 0), 0.5, 0.25, 0.0);
    const JEllipse alongY = Ellipse(Point(0, 0), 0.5, 0.25, M_PI / 2);
    const JEllipse other = Circle(Point(1, 0), 0.25);
    // The half-length facing the other shape is what counts: 1 - 0.5 - 0.25 = 0.25 lengthwise, and
    // 1 - 0.25 - 0.25 = 0.5 after a quarter turn.
    EXPECT_NEAR(alongX.EffectiveDistanceToEllipse(other, &dist), 0.25, 1e-12);
    EXPECT_NEAR(alongY.EffectiveDistanceToEllipse(other, &dist), 0.5, 1e-12);
    // Symmetric in the two ellipses.
    EXPECT_NEAR(other.EffectiveDistanceToEllipse(alongX, &dist), 0.25, 1e-12);
}

TEST(JEllipse, MinimumDistanceToEllipseIsZeroForDistinctCentres)
{
    const JEllipse a = Ellipse(Point(0, 0), 0.5, 0.25, 0.3);
    EXPECT_EQ(a.MinimumDistanceToEllipse(Circle(Point(3, 1), 0.2)), 0.0);
    EXPECT_EQ(a.MinimumDistanceToEllipse(Circle(Point(0.2, 0), 0.2)), 0.0);
}

// Centres 0.0005 apart are treated as coinciding. No direction between them can be derived, so the
// run ends instead of returning a distance.
TEST(JEllipseErrors, MinimumDistanceToEllipseWithCoincidingCentresStops)
{
    const JEllipse a = Circle(Point(1, 2), 0.25);
    const JEllipse b = Circle(Point(1.0005, 2), 0.25);
    EXPECT_FATAL(a.MinimumDistanceToEllipse(b),
        "ERROR: \tEllipse::MinimumDistanceToEllipse\\(\\) m=0\n"
        "xc1: 1.000000 xc2: 1.000500 yc1: 2.000000 yc2: 2.000000");
}

TEST(JEllipse, MinimumDistanceToLine)
{
    const double a = 0.18;
    const double b = 0.25;
    const JEllipse e = Ellipse(Point(1, 1), a, b, 0.0);
    struct Case {
        Line wall;
        double expected;
        const char* what;
    };
    // The expected value at 45 degrees is the ellipse's true reach towards the wall, sqrt((a * a +
    // b * b) / 2) or about 0.2178, minus the reach of the outline point at parameter angle 45
    // degrees, (a + b) / 2 = 0.215. The difference is about 0.0028. Along an axis both reaches
    // coincide and the correction vanishes.
    const Case cases[] = {
        {Line(Point(-2, 2), Point(4, 2)), 0.0, "parallel to the ellipse's x axis: b - b"},
        {Line(Point(3, -2), Point(3, 4)), 0.0, "parallel to its y axis: a - a"},
        {Line(Point(3, 1), Point(1, 3)), std::sqrt((a * a + b * b) / 2) - (a + b) / 2, "45 degrees"},
        {Line(Point(1, 3), Point(3, 1)), std::sqrt((a * a + b * b) / 2) - (a + b) / 2,
            "45 degrees, other orientation"},
        {Line(Point(3, 1), Point(5, -1)), 0.0, "nearest point is an end point"},
        {Line(Point(2, 2), Point(0, 4)), 0.0, "passes at 45 degrees with its end nearest"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(e.MinimumDistanceToLine(c.wall), c.expected, 1e-12) << c.what;
    // A 45-degree wall is not a zero correction; the ellipse frame counts, not the world frame.
    EXPECT_GT(e.MinimumDistanceToLine(Line(Point(3, 1), Point(1, 3))), 0.002);
    // A quarter turn swaps the axes, so the wall at x = 3 now faces the b side and still gives 0.
    // The 45-degree value is symmetric in a and b and does not change.
    const JEllipse turned = Ellipse(Point(1, 1), a, b, M_PI / 2);
    EXPECT_NEAR(turned.MinimumDistanceToLine(Line(Point(3, -2), Point(3, 4))), 0.0, 1e-12);
    EXPECT_NEAR(turned.MinimumDistanceToLine(Line(Point(3, 1), Point(1, 3))),
        std::sqrt((a * a + b * b) / 2) - (a + b) / 2, 1e-12);
}

// With equal semi-axes both reaches are the radius for any wall angle, so the correction cancels
// even for slanted walls.
TEST(JEllipse, MinimumDistanceToLineOfACircleIsZero)
{
    const JEllipse c = Circle(Point(0, 0), 0.3);
    for (const Line& l : {Line(Point(-1, 1), Point(2, 0.5)), Line(Point(0.4, -3), Point(0.1, 3)),
             Line(Point(-5, -4), Point(4, 6))})
        EXPECT_NEAR(c.MinimumDistanceToLine(l), 0.0, 1e-12);
}
