#include <gtest/gtest.h>

#include <ostream>

#include <memory>

#include "geometry/NavLine.h"
#include "agent/Pedestrian.h"
#include "model/DirectionInRangeBottleneck.h"
#include "model/DirectionMiddlePoint.h"
#include "model/DirectionMinSeperation.h"
#include "model/DirectionMinSeperationShorterLine.h"

namespace {

std::unique_ptr<DirectionStrategy> MakeStrategy(int kind)
{
    switch (kind) {
    case 1:
        return std::make_unique<DirectionMiddlePoint>();
    case 2:
        return std::make_unique<DirectionMinSeperation>();
    case 3:
        return std::make_unique<DirectionMinSeperationShorterLine>();
    default:
        return std::make_unique<DirectionInRangeBottleneck>();
    }
}

struct TargetCase {
    int strategy;
    Point p1, p2; // exit line
    Point pos;    // pedestrian
    Point target; // expected
};

// The parameter as ctest shows it in the test name.
void PrintTo(const TargetCase& c, std::ostream* os)
{
    *os << "strategy " << c.strategy << ", line (" << c.p1.GetX() << ", " << c.p1.GetY() << ")-("
        << c.p2.GetX() << ", " << c.p2.GetY() << "), pedestrian at (" << c.pos.GetX() << ", "
        << c.pos.GetY() << ")";
}

class DirectionTarget : public testing::TestWithParam<TargetCase> {};

TEST_P(DirectionTarget, PointOnTheExitLine)
{
    const TargetCase& c = GetParam();
    NavLine line(c.p1, c.p2);
    Pedestrian ped;
    ped.SetExitLine(&line);
    ped.SetPos(c.pos);
    const Point t = MakeStrategy(c.strategy)->GetTarget(nullptr, &ped);
    EXPECT_NEAR(t.GetX(), c.target.GetX(), 1e-9);
    EXPECT_NEAR(t.GetY(), c.target.GetY(), 1e-9);
}

const Point A(0, 0), B(2, 0);

INSTANTIATE_TEST_SUITE_P(
    Strategies, DirectionTarget,
    testing::Values(
        // Pedestrian off to the side, beyond the second end point.
        TargetCase{1, A, B, Point(5, 3), Point(1, 0)}, TargetCase{2, A, B, Point(5, 3), Point(2, 0)},
        TargetCase{3, A, B, Point(5, 3), Point(1.8, 0)},
        TargetCase{4, A, B, Point(5, 3), Point(1, 0)},
        // Pedestrian in front of the line.
        TargetCase{1, A, B, Point(0.5, -4), Point(1, 0)},
        TargetCase{2, A, B, Point(0.5, -4), Point(0.5, 0)},
        TargetCase{3, A, B, Point(0.5, -4), Point(0.5, 0)},
        TargetCase{4, A, B, Point(0.5, -4), Point(0.5, 0)},
        // Foot within 0.05 m of an end point: bottleneck strategy aims at the middle.
        TargetCase{4, A, B, Point(0.03, 1), Point(1, 0)},
        TargetCase{4, A, B, Point(0.06, 1), Point(0.06, 0)},
        TargetCase{2, A, B, Point(0.03, 1), Point(0.03, 0)},
        TargetCase{3, A, B, Point(0.03, 1), Point(0.2, 0)},
        // The order of the end points does not matter.
        TargetCase{3, B, A, Point(5, 3), Point(1.8, 0)},
        TargetCase{4, B, A, Point(1.5, 2), Point(1.5, 0)},
        // A door of at most 0.4 m has nothing left once 0.2 m are cut off each end: its middle
        // (at exactly 0.4 m the cut line is a point, which gave NaN).
        TargetCase{3, A, Point(0.3, 0), Point(5, 3), Point(0.15, 0)},
        TargetCase{3, A, Point(0.3, 0), Point(-5, 0), Point(0.15, 0)},
        TargetCase{3, A, Point(0.3, 0), Point(0.15, 1), Point(0.15, 0)},
        TargetCase{3, A, Point(0.4, 0), Point(5, 3), Point(0.2, 0)},
        TargetCase{3, A, Point(0.4, 0), Point(-5, 1), Point(0.2, 0)},
        TargetCase{3, A, A, Point(1, 1), A},
        // 0.41 m keeps 0.01 m.
        TargetCase{3, A, Point(0.41, 0), Point(5, 3), Point(0.21, 0)},
        TargetCase{3, A, Point(0.41, 0), Point(-5, 3), Point(0.2, 0)}));

} // namespace
