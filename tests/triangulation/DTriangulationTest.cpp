/*
 * Checks DTriangulation through the triangles it returns and the messages it logs. Valid polygons
 * are judged by properties that do not depend on which diagonals are chosen: triangle count, total
 * area, orientation and corners taken from the input. One more test requires two runs on equal
 * input to agree exactly, and a second table holds invalid input that must fail with a given
 * message. Each run uses its own object and sets the outer polygon, then the holes, and then calls
 * Triangulate().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/ExpectFatal.h"
#include "base/FatalError.h"
#include "common/TestLog.h"
#include "triangulation/DTriangulation.h"

namespace {

using Polygon = std::vector<Point>;

// Shoelace formula: half the sum of the determinants of neighbouring points, positive for
// counter-clockwise order. For kSquare the terms are 0, 16, 16 and 0, which gives 32 / 2 = 16. An
// empty polygon gives 0.
double SignedArea(const Polygon& p)
{
    double twice = 0.0;
    // The modulo pairs the last point with the first, which closes the ring.
    for (size_t i = 0; i < p.size(); ++i)
        twice += p[i].Det(p[(i + 1) % p.size()]);
    return twice / 2.0;
}

bool IsInputPoint(const Point& p, const Polygon& outer, const std::vector<Polygon>& holes)
{
    // Compares the doubles exactly, so a corner that was recomputed and is off by a rounding error
    // does not count as an input point.
    auto exact = [&p](const Point& q) { return q.GetX() == p.GetX() && q.GetY() == p.GetY(); };
    for (const Point& q : outer)
        if (exact(q))
            return true;
    for (const Polygon& hole : holes)
        for (const Point& q : hole)
            if (exact(q))
                return true;
    return false;
}

struct AdapterCase {
    std::string name;
    Polygon outer;
    std::vector<Polygon> holes;
    // For n distinct points, holes included, and h holes, the count is n + 2h - 2. A square with a
    // square hole gives 8 + 2 - 2 = 8, and two triangular holes in a square give 10 + 4 - 2 = 12.
    // Merged points count once.
    size_t triangles;
};

// The parameter as ctest shows it beside the test name: stable text, not the bytes.
void PrintTo(const AdapterCase& c, std::ostream* os) { *os << c.name; }

class DTriangulationTable : public testing::TestWithParam<AdapterCase> {};

TEST_P(DTriangulationTable, CountAreaCornersAndOrientation)
{
    const AdapterCase& c = GetParam();
    DTriangulation t;
    t.SetOuterPolygone(c.outer);
    for (const Polygon& hole : c.holes)
        t.AddHole(hole);
    t.Triangulate();

    ASSERT_EQ(t.GetTriangles().size(), c.triangles);
    // The absolute value is needed because the input may run either way round; a clockwise outline
    // has a negative signed area.
    double expectedArea = std::fabs(SignedArea(c.outer));
    for (const Polygon& hole : c.holes)
        expectedArea -= std::fabs(SignedArea(hole));
    double area = 0.0;
    for (const DTriangulation::Triangle& tri : t.GetTriangles()) {
        // The sign is kept here, since it shows the orientation of the triangle.
        const double a = SignedArea({tri[0], tri[1], tri[2]});
        EXPECT_GT(a, 0.0) << "clockwise or degenerate triangle";
        // The sum must match the outline minus its holes. In NearDuplicateMerged the five input
        // points enclose 16.0008 and the merged square 16, a gap that the tolerance below absorbs.
        area += a;
        for (const Point& p : tri)
            EXPECT_TRUE(IsInputPoint(p, c.outer, c.holes)) << p.GetX() << " " << p.GetY();
    }
    // Merged points may move the outline by less than a millimetre.
    EXPECT_NEAR(area, expectedArea, 0.01);
}

const Polygon kSquare{{0, 0}, {4, 0}, {4, 4}, {0, 4}};

INSTANTIATE_TEST_SUITE_P(
    Polygons, DTriangulationTable,
    testing::Values(
        AdapterCase{"Triangle", {{0, 0}, {3, 0}, {0, 2}}, {}, 1},
        AdapterCase{"ConvexQuadrilateral", {{0, 0}, {3, 0}, {4, 2}, {0, 3}}, {}, 2},
        // Clockwise input still gives counter-clockwise triangles.
        AdapterCase{"SquareWithSquareHoleClockwise", {{0, 0}, {0, 4}, {4, 4}, {4, 0}},
                    {{{1, 1}, {3, 1}, {3, 3}, {1, 3}}}, 8},
        AdapterCase{"LShape", {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}}, {}, 4},
        // The point 0.5 mm from a corner is merged into it: still a square of two triangles.
        AdapterCase{"NearDuplicateMerged", {{0, 0}, {4, 0}, {4, 4}, {4.0005, 4.0004}, {0, 4}}, {}, 2},
        AdapterCase{"TwoHoles", kSquare, {{{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}}, {{2.5, 2.5}, {3.5, 2.5}, {3.5, 3.5}}}, 12}),
    [](const testing::TestParamInfo<AdapterCase>& info) { return info.param.name; });

TEST(DTriangulation, OrderDependsOnTheInputOnly)
{
    // Each call builds a new object, so nothing can carry over from the first run to the second.
    auto run = [] {
        DTriangulation t;
        t.SetOuterPolygone(kSquare);
        t.AddHole({{1, 1}, {3, 1}, {3, 3}, {1, 3}});
        t.Triangulate();
        // The lambda's deduced return type makes this a copy, which outlives the local t.
        return t.GetTriangles();
    };
    const std::vector<DTriangulation::Triangle> first = run();
    const std::vector<DTriangulation::Triangle> second = run();
    ASSERT_EQ(first.size(), second.size());
    // Compares position by position, so the same triangles in another order, or starting at
    // another corner, fail as well.
    for (size_t i = 0; i < first.size(); ++i)
        for (size_t k = 0; k < 3; ++k)
            EXPECT_TRUE(first[i][k].GetX() == second[i][k].GetX() && first[i][k].GetY() == second[i][k].GetY());
}

struct BadCase {
    std::string name;
    Polygon outer;
    std::vector<Polygon> holes;
    // Plain text searched for in the log, not a regular expression, so parentheses stay unescaped
    // and a part of the message is enough.
    std::string message;
};

// The parameter as ctest shows it beside the test name: stable text, not the bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class DTriangulationInvalid : public testing::TestWithParam<BadCase> {};

TEST_P(DTriangulationInvalid, IsAFatalErrorWithAMessage)
{
    const BadCase& c = GetParam();
    DTriangulation t;
    // The setters run outside the fatal check: they must accept the bad input, and only
    // Triangulate() may report it.
    t.SetOuterPolygone(c.outer);
    for (const Polygon& hole : c.holes)
        t.AddHole(hole);
    TheTestLog().Clear();
    // The test carries on after the failure, so the next line can read the message from the log.
    EXPECT_FATAL_REPORTED(t.Triangulate());
    EXPECT_NE(TheTestLog().Text().find(c.message), std::string::npos) << TheTestLog().Text();
}

// In TwoPoints the third point lies about 0.0003 from the first and merges with it, leaving two.
// Collinear keeps three distinct points, so it gets past that count and is reported as
// intersecting itself. The BowTie edges cross at (1, 1), and the HoleTouchingTheOutline corner (2,
// 4) lies on the top edge of the square.
INSTANTIATE_TEST_SUITE_P(
    Polygons, DTriangulationInvalid,
    testing::Values(
        BadCase{"BowTie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, {},
                "ERROR: \tDTriangulation: the outline or a hole intersects itself or another boundary"},
        BadCase{"HoleOutside", kSquare, {{{5, 5}, {6, 5}, {6, 6}}},
                "ERROR: \tDTriangulation: hole 0 has the point (5.000000, 5.000000) outside the outer polygon"},
        BadCase{"HoleCrossingTheOutline", kSquare, {{{3, 1}, {5, 1}, {5, 2}, {3, 2}}}, "outside the outer polygon"},
        BadCase{"OverlappingHoles", kSquare, {{{1, 1}, {3, 1}, {3, 3}, {1, 3}}, {{2, 2}, {3.5, 2}, {3.5, 3.5}, {2, 3.5}}},
                "ERROR: \tDTriangulation: the outline or a hole intersects itself or another boundary"},
        BadCase{"HoleTouchingTheOutline", kSquare, {{{1, 1}, {3, 1}, {2, 4}}}, "ERROR: \tDTriangulation: "},
        BadCase{"TwoPoints", {{0, 0}, {1, 1}, {0.0002, 0.0002}}, {},
                "ERROR: \tDTriangulation: the outer polygon has fewer than 3 distinct points"},
        BadCase{"Collinear", {{0, 0}, {1, 0}, {2, 0}}, {}, "ERROR: \tDTriangulation: the outline or a hole intersects itself"}),
    [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

} // namespace
