#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/DynamicsWorld.h"
#include "building/Transition.h"
#include "model/WallCollision.h"

namespace {

using Segment = WallCollision::Segment;

struct MoveCase {
    const char* name;
    Point from, to, velocity;
    Point end;         // expected end of the move
    Point endVelocity; // expected velocity after it
};

// A corner of a room: a wall along y = 0 from x = 0 to x = 10 and one along x = 10 from y = 0 to
// y = 10, walkable above the first and left of the second; a free-standing wall along x = 0
// from y = 2 to y = 4 (its upper end at (0, 4)).
const std::vector<Segment> kBarriers = {
    {Point(0.0, 0.0), Point(10.0, 0.0)}, {Point(10.0, 0.0), Point(10.0, 10.0)}, {Point(0.0, 2.0), Point(0.0, 4.0)}};
constexpr double c = WallCollision::kClearance;

const MoveCase kMoves[] = {
    // straight into the wall: stopped c above it, the velocity into it removed
    {"Perpendicular", Point(5.0, 0.01), Point(5.0, -0.02), Point(0.0, -3.0), Point(5.0, c), Point(0.0, 0.0)},
    // at an angle: slides along the wall, keeps the velocity along it
    {"Oblique", Point(5.0, 0.01), Point(5.03, -0.02), Point(3.0, -3.0), Point(5.03, c), Point(3.0, 0.0)},
    // ending exactly on the wall counts as crossing it
    {"EndingOnTheWall", Point(5.0, 0.01), Point(5.0, 0.0), Point(0.0, -1.0), Point(5.0, c), Point(0.0, 0.0)},
    // through the corner point itself: stopped by both walls
    {"ThroughTheCorner", Point(9.99, 0.01), Point(10.01, -0.01), Point(2.0, -2.0), Point(10.0 - c, c), Point(0.0, 0.0)},
    // into the corner across the second wall only: slides down along it, then stops on the first
    {"IntoTheCornerAlongTheSecondWall", Point(9.99, 0.02), Point(10.02, -0.01), Point(3.0, -3.0),
     Point(10.0 - c, c), Point(0.0, 0.0)},
    // across the free-standing wall just below its end: stopped on its west side
    {"JustBelowAWallEnd", Point(-0.01, 3.99), Point(0.02, 3.995), Point(3.0, 0.5), Point(-c, 3.995), Point(0.0, 0.5)},
    // past the end of the free-standing wall: nothing stops it
    {"PastAWallEnd", Point(-0.01, 4.01), Point(0.02, 4.02), Point(3.0, 1.0), Point(0.02, 4.02), Point(3.0, 1.0)},
    // along a wall and away from it: unchanged
    {"AlongTheWall", Point(5.0, 0.01), Point(5.03, 0.01), Point(3.0, 0.0), Point(5.03, 0.01), Point(3.0, 0.0)},
    {"AwayFromTheWall", Point(5.0, 0.01), Point(5.0, 0.03), Point(0.0, 2.0), Point(5.0, 0.03), Point(0.0, 2.0)},
};

// The parameter as ctest shows it beside the test name: stable text, not the bytes.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class WallCollisionMove : public testing::TestWithParam<MoveCase> {};

TEST_P(WallCollisionMove, EndsOnTheSideItCameFrom)
{
    const MoveCase& m = GetParam();
    Point v = m.velocity;
    const Point end = WallCollision::Stop(m.from, m.to, kBarriers, v);
    EXPECT_NEAR(end.GetX(), m.end.GetX(), 1e-12);
    EXPECT_NEAR(end.GetY(), m.end.GetY(), 1e-12);
    EXPECT_NEAR(v.GetX(), m.endVelocity.GetX(), 1e-12);
    EXPECT_NEAR(v.GetY(), m.endVelocity.GetY(), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Moves, WallCollisionMove, testing::ValuesIn(kMoves),
                         [](const testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

TEST(WallCollision, AClosedTransitionStopsAMoveAndAnOpenOneLetsItPass)
{
    WallCollision::Scratch scratch;
    auto building = LoadDynamicsBuilding("corridor.xml");
    const SubRoom& sub = *building->GetRoom(0)->GetSubRoom(0);
    Transition* exit = building->GetTransition(0);
    const Point from(19.99, 0.0), to(20.02, 0.0);

    Point v(3.0, 0.0);
    Point end = WallCollision::Stop(sub, from, to, v, scratch);
    EXPECT_EQ(end.GetX(), 20.02);  // open: through the exit
    EXPECT_EQ(v.GetX(), 3.0);

    exit->Close();
    end = WallCollision::Stop(sub, from, to, v, scratch);
    EXPECT_NEAR(end.GetX(), 20.0 - WallCollision::kClearance, 1e-12);
    EXPECT_EQ(end.GetY(), 0.0);
    EXPECT_EQ(v.GetX(), 0.0);

    // The wall beside the exit stops it whatever the door's state.
    v = Point(0.0, 3.0);
    end = WallCollision::Stop(sub, Point(10.0, 4.99), Point(10.0, 5.02), v, scratch);
    EXPECT_NEAR(end.GetY(), 5.0 - WallCollision::kClearance, 1e-12);
}

TEST(WallCollision, AMoveThroughADoorsEndStopsAtTheWallsBehindTheDoor)
{
    WallCollision::Scratch scratch;
    // Hall (room 0) and corridor (room 1) joined by the 1 m entrance x = 10, 4.5 <= y <= 5.5.
    auto building = LoadDynamicsBuilding("corridor_entrance.xml");
    const SubRoom& hall = *building->GetRoom(0)->GetSubRoom(0);
    const SubRoom& corridor = *building->GetRoom(1)->GetSubRoom(0);
    struct Case {
        const SubRoom* from;
        Point start, to;
    };
    // Each move passes the entrance near one of its ends and would end beyond the corridor's
    // wall line on the other side (y > 5.5 or y < 4.5 with x > 10).
    const Case cases[] = {
        {&hall, Point(9.99, 5.49), Point(10.03, 5.52)},
        {&hall, Point(9.99, 4.51), Point(10.03, 4.48)},
    };
    for (const Case& c : cases) {
        Point v = (c.to - c.start) * 100.0;
        const Point end = WallCollision::Stop(*c.from, c.start, c.to, v, scratch);
        SCOPED_TRACE(testing::Message() << "from (" << c.start.GetX() << ", " << c.start.GetY() << ")");
        EXPECT_GT(end.GetX(), 10.0); // through the open entrance
        EXPECT_LE(end.GetY(), 5.5 - WallCollision::kClearance + 1e-12);
        EXPECT_GE(end.GetY(), 4.5 + WallCollision::kClearance - 1e-12);
    }
    // Through the middle of the entrance and along the corridor nothing stops a move.
    Point v(3.0, 0.0);
    EXPECT_EQ(WallCollision::Stop(hall, Point(9.99, 5.0), Point(10.02, 5.0), v, scratch), Point(10.02, 5.0));
    EXPECT_EQ(WallCollision::Stop(corridor, Point(12.0, 5.4), Point(12.03, 5.45), v, scratch), Point(12.03, 5.45));
}

TEST(WallCollision, APedestrianOnTheDoorsEndPointPassesTheDoor)
{
    // A wall up to the end (10, 4.55) of the open door x = 10, 4.55 <= y <= 5.45.
    const std::vector<Segment> walls = {{Point(10.0, 0.0), Point(10.0, 4.55)}};
    const std::vector<Segment> doors = {{Point(10.0, 4.55), Point(10.0, 5.45)}};
    // Standing on the door's end point and heading straight on: without the door's help the move
    // slides back onto the same spot, step after step.
    const Point onEnd(9.9993, 4.5497), ahead(10.0123, 4.5497);
    Point v(1.3, 0.0);
    EXPECT_LT(WallCollision::Stop(onEnd, ahead, walls, v).GetX(), 10.0);
    v = Point(1.3, 0.0);
    const Point end = WallCollision::Stop(onEnd, ahead, walls, doors, v);
    EXPECT_GT(end.GetX(), 10.0);   // through the door
    EXPECT_GT(end.GetY(), 4.55);   // inside its span
    EXPECT_NEAR((end - onEnd).Norm(), (ahead - onEnd).Norm(), 1e-12); // the step keeps its length
    // From farther away a move onto the jamb still stops there, door or not.
    v = Point(1.3, 0.0);
    EXPECT_LT(WallCollision::Stop(Point(9.99, 4.5495), Point(10.003, 4.5499), walls, doors, v).GetX(), 10.0);
}

} // namespace
