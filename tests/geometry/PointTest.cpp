/*
 * Checks the 2D vector type: coordinate access, norms, products, rotation, arithmetic, the change
 * between Cartesian and ellipse frames, and tolerant comparison. The tests are independent and
 * work on small vectors whose results can be worked out by hand. Exact results are compared with a
 * tolerance of zero and computed ones within 1e-12.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/Point.h"

namespace {
void ExpectNear(const Point& actual, double x, double y, double eps = 1e-12)
{
    EXPECT_NEAR(actual.GetX(), x, eps);
    EXPECT_NEAR(actual.GetY(), y, eps);
}
}

TEST(Point, DefaultIsOriginAndSettersChangeOneCoordinate)
{
    Point p;
    // With eps 0 the comparison demands exact equality.
    ExpectNear(p, 0, 0, 0);
    p.SetX(2.5);
    ExpectNear(p, 2.5, 0, 0);
    p.SetY(-1);
    ExpectNear(p, 2.5, -1, 0);
}

TEST(Point, NormAndNormalized)
{
    const Point p(3, 4);
    EXPECT_DOUBLE_EQ(p.Norm(), 5);
    EXPECT_DOUBLE_EQ(p.NormSquare(), 25);
    ExpectNear(p.Normalized(), 0.6, 0.8);
    // The zero vector stays zero instead of becoming NaN.
    const Point zero = Point(0, 0).Normalized();
    EXPECT_EQ(zero.GetX(), 0.0);
    EXPECT_EQ(zero.GetY(), 0.0);
}

TEST(Point, ProductsAndRotation)
{
    EXPECT_DOUBLE_EQ(Point(1, 2).ScalarP(Point(3, -4)), -5);
    EXPECT_DOUBLE_EQ(Point(1, 0).Det(Point(0, 1)), 1);
    // Swapping the operands flips the sign of the determinant.
    EXPECT_DOUBLE_EQ(Point(0, 1).Det(Point(1, 0)), -1);
    // Rotate takes the cosine and sine, not the angle: (0, 1) is a quarter turn counterclockwise.
    ExpectNear(Point(1, 0).Rotate(0, 1), 0, 1);
    ExpectNear(Point(2, 1).Rotate(std::cos(M_PI), std::sin(M_PI)), -2, -1);
}

TEST(Point, ArithmeticOperators)
{
    ExpectNear(Point(1, 2) + Point(3, 5), 4, 7, 0);
    ExpectNear(Point(1, 2) - Point(3, 5), -2, -3, 0);
    ExpectNear(Point(1, -2) * 3.0, 3, -6, 0);
    ExpectNear(Point(3, -6) / 3.0, 1, -2, 0);
    const Point inf = Point(1, -1) / 0.0; // IEEE: no guard
    EXPECT_TRUE(std::isinf(inf.GetX()) && inf.GetX() > 0);
    EXPECT_TRUE(std::isinf(inf.GetY()) && inf.GetY() < 0);
}

TEST(Point, FrameTransformsAreInverse)
{
    const Point centre(1.5, -2);
    const double phi = 0.7;
    const Point p(4, 3);
    // Both directions must get the same centre, cosine and sine, otherwise the way back does not
    // return to p.
    const Point inEllipse = p.CoordTransToEllipse(centre, std::cos(phi), std::sin(phi));
    // Distance to the centre is kept, and the transform back gives p.
    EXPECT_NEAR(inEllipse.Norm(), (p - centre).Norm(), 1e-12);
    ExpectNear(inEllipse.CoordTransToCart(centre, std::cos(phi), std::sin(phi)), 4, 3);
    // A point straight ahead of an ellipse turned by 90 degrees lies on its x axis.
    ExpectNear(Point(1.5, 0).CoordTransToEllipse(centre, 0, 1), 2, 0);
}

TEST(Point, ComparisonToleranceIsAsymmetric)
{
    struct Case {
        Point q;
        bool equal;
        bool different;
    };
    // Equality needs both coordinates within 0.001, whereas one coordinate beyond it is enough to
    // be different, as in the last row.
    const Case cases[] = {
        {Point(0.0009, -0.0009), true, false},
        {Point(0.0011, 0), false, true},
        {Point(0, -0.0011), false, true},
        {Point(-0.0011, 0.0009), false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Point(0, 0) == c.q, c.equal) << c.q.GetX() << "," << c.q.GetY();
        EXPECT_EQ(Point(0, 0) != c.q, c.different) << c.q.GetX() << "," << c.q.GetY();
    }
    // A difference of exactly 0.001 is neither equal nor different.
    const Point a(0, 0);
    // Both comparisons against 0.001 are strict, so the x difference satisfies neither operator.
    const Point b(0.001, 0.0005);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a != b);
}
