/*
 * Exercises two-point segments through their derived centre, distances, normal, containment,
 * intersection, comparison, id and XML text. Each test builds its own segments, so the tests share
 * no state and can run in any order. Computed points go through one tolerance helper, while the
 * predicates with many special cases run over tables that print the failing row. Several
 * expectations fix edge behaviour such as tolerances, clamping and degenerate input, so a changed
 * branch in the segment code shows up as a failed expectation here.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/ExpectFatal.h"
#include "common/TestLog.h"
#include "geometry/Line.h"
#include "geometry/NavLine.h"
#include "geometry/Wall.h"

namespace {
// Each coordinate is compared on its own, so eps bounds the error per axis and not the distance. A
// mismatch is reported without ending the calling test.
void ExpectPoint(const Point& actual, double x, double y, double eps = 1e-12)
{
    EXPECT_NEAR(actual.GetX(), x, eps);
    EXPECT_NEAR(actual.GetY(), y, eps);
}
}

TEST(Line, CentreFollowsTheEndPoints)
{
    Line l(Point(0, 0), Point(2, 4));
    ExpectPoint(l.GetCentre(), 1, 2);
    // The centre has to follow each setter: (4, 0) with (2, 4) gives (3, 2), and (4, 0) with (0,
    // 0) then gives (2, 0).
    l.SetPoint1(Point(4, 0));
    ExpectPoint(l.GetCentre(), 3, 2);
    l.SetPoint2(Point(0, 0));
    ExpectPoint(l.GetCentre(), 2, 0);
    EXPECT_DOUBLE_EQ(l.Length(), 4);
    EXPECT_DOUBLE_EQ(l.LengthSquare(), 16);
    const Line zero;
    ExpectPoint(zero.GetPoint1(), 0, 0);
    ExpectPoint(zero.GetCentre(), 0, 0);
}

TEST(Line, ShortestPointClampsWhereLotPointDoesNot)
{
    const Line l(Point(0, 0), Point(2, 0));
    // The foot of (1, 5) lies inside the segment, so no clamping happens; the next two points
    // project to x = -3 and x = 9 and are pulled back to the nearer end.
    ExpectPoint(l.ShortestPoint(Point(1, 5)), 1, 0);
    ExpectPoint(l.ShortestPoint(Point(-3, 1)), 0, 0);
    ExpectPoint(l.ShortestPoint(Point(9, 1)), 2, 0);
    // LotPoint gives the foot on the infinite line, so x = 9 stays 9 although the segment stops at
    // 2.
    ExpectPoint(l.LotPoint(Point(9, 1)), 9, 0);
    ExpectPoint(l.LotPoint(Point(-3, 1)), -3, 0);
    // The distance goes to the clamped point. Below, (5, 4) is measured to (2, 0), giving sqrt(9 +
    // 16) = 5, where the infinite line would give 4.
    EXPECT_DOUBLE_EQ(l.DistTo(Point(1, 5)), 5);
    EXPECT_DOUBLE_EQ(l.DistTo(Point(5, 4)), 5); // from the end point (2, 0)
}

TEST(Line, NormalVecDoesNotDependOnOrientation)
{
    // Swapping the end points must not flip the sign: vertical segments give +x, horizontal ones
    // +y, and the diagonal the normal with positive y.
    ExpectPoint(Line(Point(0, 0), Point(0, 3)).NormalVec(), 1, 0);
    ExpectPoint(Line(Point(0, 3), Point(0, 0)).NormalVec(), 1, 0);
    ExpectPoint(Line(Point(0, 0), Point(3, 0)).NormalVec(), 0, 1);
    ExpectPoint(Line(Point(3, 0), Point(0, 0)).NormalVec(), 0, 1);
    // Both components of the diagonal's unit normal have this size, as 0.5 + 0.5 = 1.
    const double h = std::sqrt(0.5);
    ExpectPoint(Line(Point(0, 0), Point(1, 1)).NormalVec(), -h, h);
    ExpectPoint(Line(Point(1, 1), Point(0, 0)).NormalVec(), -h, h);
}

TEST(Line, NormalCompIsTheNormalCoefficient)
{
    // Vertical and horizontal segments use their dedicated branches.
    EXPECT_DOUBLE_EQ(Line(Point(0, 0), Point(0, 3)).NormalComp(Point(-2, 7)), 2);
    // The normal coefficient of (7, -1.5) is -1.5, so 1.5 shows that the magnitude is returned.
    // The tangential part 7 has no influence.
    EXPECT_DOUBLE_EQ(Line(Point(0, 0), Point(3, 0)).NormalComp(Point(7, -1.5)), 1.5);
    // Diagonal: v = 2 t + 3 n gives 3.
    const Line diag(Point(0, 0), Point(1, 1));
    // t and n are orthogonal unit vectors, so the factors 2 and 3 are exactly the two coefficients
    // NormalComp has to separate.
    const Point t = Point(1, 1).Normalized();
    const Point n = diag.NormalVec();
    EXPECT_NEAR(diag.NormalComp(t * 2.0 + n * 3.0), 3, 1e-12);
    EXPECT_NEAR(diag.NormalComp(t * 2.0 - n * 3.0), 3, 1e-12);
}

TEST(Line, IsInLineUsesTheDominantAxis)
{
    // The x extent 2 is large enough to decide, so the parameter comes from x alone: x = 1 gives
    // 0.5 and is inside, x = 2.1 gives 1.05 and is outside.
    const Line horizontal(Point(0, 0), Point(2, 0.01));
    EXPECT_TRUE(horizontal.IsInLine(Point(1, 7))); // no collinearity check
    EXPECT_TRUE(horizontal.IsInLine(Point(2, 0)));
    EXPECT_FALSE(horizontal.IsInLine(Point(2.1, 0)));
    // With an x extent of 0.02 the y parameter decides. y = 1.5 gives 0.5, while y = -0.1 gives
    // 3.1 / 3, just above 1.
    const Line vertical(Point(0, 3), Point(0.02, 0));
    EXPECT_TRUE(vertical.IsInLine(Point(5, 1.5)));
    EXPECT_FALSE(vertical.IsInLine(Point(0, -0.1)));
    // An x extent of exactly 0.05 is not enough: the y parameter decides.
    const Line steep(Point(0, 0), Point(0.05, 3));
    // The y parameter is 1.5 / 3 = 0.5; the x parameter would be 1 / 0.05 = 20 and would reject
    // the point.
    EXPECT_TRUE(steep.IsInLine(Point(1, 1.5)));
}

TEST(LineErrors, IsInLineOnADegenerateSegmentStops)
{
    // Both extents are too small to divide by, so the call ends the run even though the point
    // asked about is an end point.
    const Line tiny(Point(0, 0), Point(0.01, 0.02));
    EXPECT_FATAL(tiny.IsInLine(Point(0, 0)),
        "ERROR: \tIsInLine: Endpunkt = Startpunkt!!!");
}

TEST(Line, IsInLineSegment)
{
    const Line l(Point(0, 0), Point(2, 0));
    struct Case {
        Point p;
        bool expected;
    };
    // The cross product grows with the segment length, here 2: an offset of 0.01 gives 0.02 and is
    // rejected. Along the segment the ends are included, but 0.0001 beyond them is already
    // outside.
    const Case cases[] = {
        {Point(1, 0), true},   {Point(2, 0), true},     {Point(0, 0), true},
        {Point(2.0001, 0), false}, {Point(1, 0.01), false}, {Point(-0.0001, 0), false},
        {Point(1, 0.0004), true}, // cross product 0.0008 is within the tolerance
    };
    for (const Case& c : cases)
        EXPECT_EQ(l.IsInLineSegment(c.p), c.expected) << c.p.GetX() << "," << c.p.GetY();
}

TEST(Line, IntersectionWith)
{
    struct Case {
        Line a;
        Line b;
        bool expected;
        // Printed when a row fails, since two booleans would not tell which row it was.
        const char* what;
    };
    // Touching counts as intersecting: the T junction meets at (0.5, 0). In the row beyond the
    // end, the infinite lines meet at (2, 0), but the first segment stops at x = 1.
    const Case cases[] = {
        {Line(Point(0, 0), Point(2, 2)), Line(Point(0, 2), Point(2, 0)), true, "crossing"},
        {Line(Point(0, 0), Point(1, 0)), Line(Point(1, 0), Point(1, 5)), true, "shared end point"},
        {Line(Point(0, 0), Point(1, 0)), Line(Point(0.5, 0), Point(0.5, 5)), true, "T junction"},
        {Line(Point(0, 0), Point(1, 0)), Line(Point(0, 1), Point(1, 1)), false, "parallel"},
        {Line(Point(0, 0), Point(1, 0)), Line(Point(2, -1), Point(2, 1)), false, "beyond the end"},
        {Line(Point(0, 0), Point(2, 0)), Line(Point(1, 0), Point(3, 0)), true, "collinear overlap"},
        {Line(Point(1, 0), Point(3, 0)), Line(Point(0, 0), Point(2, 0)), true, "collinear overlap"},
        {Line(Point(0, 0), Point(1, 0)), Line(Point(2, 0), Point(3, 0)), false, "collinear apart"},
        {Line(Point(0, 0), Point(0, 1)), Line(Point(0, 5), Point(0, 6)), true,
            "collinear vertical: only x is compared"},
        {Line(Point(3, 0), Point(1, 0)), Line(Point(0, 0), Point(2, 0)), false,
            "collinear overlap, first segment runs towards smaller x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.IntersectionWith(c.b), c.expected) << c.what;
}

TEST(Line, IntersectionWithCircleNeedsBothCrossings)
{
    struct Case {
        Line l;
        double r;
        bool expected;
        const char* what;
    };
    // Both crossings must lie on the segment. From (-2, 0) to (2, 0) they are x = -1 and x = 1;
    // starting at the centre leaves just x = 1. Crossings exactly at the end points count, while a
    // tangent has a single touching point and does not.
    const Case cases[] = {
        {Line(Point(-2, 0), Point(2, 0)), 1.0, true, "through the disc"},
        {Line(Point(0, 0), Point(2, 0)), 1.0, false, "starts inside"},
        {Line(Point(-2, 0), Point(0.5, 0)), 1.0, false, "ends inside"},
        {Line(Point(-1, 0), Point(1, 0)), 1.0, true, "both end points on the circle"},
        {Line(Point(-2, 0), Point(2, 0)), 0.0, false, "radius 0"},
        {Line(Point(-2, 1), Point(2, 1)), 1.0, false, "tangent"},
        {Line(Point(-2, 3), Point(2, 3)), 1.0, false, "misses"},
        {Line(Point(2, 0), Point(5, 0)), 1.0, false, "line crosses, segment outside"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.l.IntersectionWithCircle(Point(0, 0), c.r), c.expected) << c.what;
    // Off-centre circle.
    EXPECT_TRUE(Line(Point(0, 0), Point(10, 10)).IntersectionWithCircle(Point(5, 5.5), 1.0));
}

TEST(Line, ComparisonOperators)
{
    const Line l(Point(0, 0), Point(1, 0));
    EXPECT_TRUE(l == Line(Point(1, 0), Point(0, 0)));
    // End points match within a tolerance, so shifts of 0.0005 still compare equal.
    EXPECT_TRUE(l == Line(Point(0.0005, 0), Point(1, 0.0005)));
    EXPECT_FALSE(l != Line(Point(1, 0), Point(0, 0)));
    // One shared end point: neither equal nor different.
    EXPECT_FALSE(l == Line(Point(1, 0), Point(5, 5)));
    // The two operators are not complements, so one cannot be replaced by negating the other.
    EXPECT_FALSE(l != Line(Point(1, 0), Point(5, 5)));
    // No end point in common.
    EXPECT_TRUE(l != Line(Point(2, 0), Point(5, 5)));
    EXPECT_FALSE(l == Line(Point(2, 0), Point(5, 5)));
}

TEST(Line, ASegmentOnItsOwnHasNoIdAndCopiesKeepTheOneSet)
{
    // Only a building numbers its segments: building one for a test changes no other id.
    const Line first;
    const Wall second(Point(0, 0), Point(1, 0));
    NavLine third(Point(0, 0), Point(1, 0));
    EXPECT_EQ(first.GetUniqueID(), -1);
    EXPECT_EQ(second.GetUniqueID(), -1);
    third.SetUniqueID(7);
    EXPECT_EQ(third.GetUniqueID(), 7);
    const NavLine copy(third);
    EXPECT_EQ(copy.GetUniqueID(), 7);
    Line assigned;
    // The target is a plain Line, so the id has to travel with the base part of the segment.
    assigned = third;
    EXPECT_EQ(assigned.GetUniqueID(), 7);
}

TEST(Line, WriteElements)
{
    // Coordinates are written times 100 with two decimals, so 2.5 becomes 250.00 and -0.125
    // becomes -12.50.
    const Line door(Point(1, 2.5), Point(-0.125, 3));
    EXPECT_EQ(door.Write(),
        "\t\t<wall color=\"100\">\n"
        "\t\t\t<point xPos=\"100.00\" yPos=\"250.00\"/>\n"
        "\t\t\t<point xPos=\"-12.50\" yPos=\"300.00\"/>\n"
        "\t\t</wall>\n");
    const Wall wall(Point(0, 0), Point(0.011, 10));
    const Line& asLine = wall; // virtual dispatch
    EXPECT_EQ(asLine.Write(),
        "\t\t<wall>\n"
        "\t\t\t<point xPos=\"0.00\" yPos=\"0.00\"/>\n"
        "\t\t\t<point xPos=\"1.10\" yPos=\"1000.00\"/>\n"
        "\t\t</wall>\n");
    const NavLine nav(Point(1, 1), Point(2, 2));
    // Searching backwards from position 0 can match just at the start, so the result is 0 exactly
    // when the text begins with this tag.
    EXPECT_EQ(nav.Write().rfind("\t\t<wall color=\"100\">\n", 0), 0u);
}
