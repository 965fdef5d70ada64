/*
 * Checks how subrooms, stairs and obstacles turn loose wall segments into a closed outline, and
 * what is then answered from it: area, centroid, containment and written text. Walls go in first,
 * ConvertLineToPoly chains them, and the outline queries follow; lines of sight and goal lists
 * work on the walls and doors without that step. NormalSubRoom keeps a vertex for each segment,
 * whereas Stair merges collinear pieces to four corners and widens wide flights. Outlines that do
 * not close are fatal, as are indexes out of range.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "common/ExpectFatal.h"
#include "building/Crossing.h"
#include "building/Hline.h"
#include "building/NormalSubRoom.h"
#include "building/Obstacle.h"
#include "building/Room.h"
#include "building/Stair.h"
#include "building/Transition.h"
#include "agent/Pedestrian.h"
#include "common/TestLog.h"

namespace {

// One wall from (x1, y1) to (x2, y2). The direction matters to the tests, because chaining has to
// cope with segments that run against each other.
struct Seg {
    double x1, y1, x2, y2;
};

// Adds the walls exactly in the order and direction given, so the caller decides how hard the
// chaining is.
void AddWalls(SubRoom& sub, const std::vector<Seg>& segs)
{
    for (const Seg& s : segs)
        sub.AddWall(Wall(Point(s.x1, s.y1), Point(s.x2, s.y2)));
}

// Searches the whole polygon, so the tests do not depend on the vertex the outline starts from or
// the direction it runs in.
bool HasVertex(const std::vector<Point>& polygon, const Point& p)
{
    return std::any_of(polygon.begin(), polygon.end(), [&](const Point& q) { return q == p; });
}

// The 10 x 5 rectangle: walls given in different orders and orientations; the bottom wall is
// split by a door from (4, 0) to (6, 0) passed as a goal.
struct RectangleCase {
    // Becomes part of the test name, so it has to be unique within the suite and made of letters,
    // digits and underscores.
    const char* name;
    // Leaves the stretch from x = 4 to x = 6 at the bottom open; without the door the outline
    // would not close.
    std::vector<Seg> walls;
};

// The parameter as ctest shows it in the test name.
void PrintTo(const RectangleCase& c, std::ostream* os) { *os << c.name; }

class RectangleOutlineTest : public ::testing::TestWithParam<RectangleCase> {};

TEST_P(RectangleOutlineTest, OneVertexPerSegmentAndArea50)
{
    NormalSubRoom sub;
    AddWalls(sub, GetParam().walls);
    Crossing door;
    door.SetPoint1(Point(6.0, 0.0));
    door.SetPoint2(Point(4.0, 0.0));
    // The door takes part in the chain like a wall. Conversion comes before CalculateArea, which
    // needs the finished polygon.
    sub.ConvertLineToPoly(TheTestLog(), {&door});
    sub.CalculateArea();

    const std::vector<Point>& polygon = sub.GetPolygon();
    // Five walls and one door give six vertices: the door's ends stay in the outline although they
    // lie on a straight side.
    ASSERT_EQ(polygon.size(), 6u);
    for (const Point& corner : {Point(0, 0), Point(10, 0), Point(10, 5), Point(0, 5), Point(4, 0),
                                Point(6, 0)})
        EXPECT_TRUE(HasVertex(polygon, corner)) << corner.GetX() << "," << corner.GetY();
    EXPECT_DOUBLE_EQ(sub.GetArea(), 50.0);
    const Point centroid = sub.GetCentroid();
    EXPECT_NEAR(centroid.GetX(), 5.0, 1e-9);
    // The centroid is that of the area. The mean of the six vertices would have y = 10 / 6, about
    // 1.67, because four of them lie on the bottom side.
    EXPECT_NEAR(centroid.GetY(), 2.5, 1e-9);
    EXPECT_TRUE(sub.IsInSubRoom(Point(5.0, 2.5)));
    EXPECT_FALSE(sub.IsInSubRoom(Point(11.0, 2.5)));
    EXPECT_FALSE(sub.IsInSubRoom(Point(5.0, -0.1)));
}

// In the first two cases the walls run counter-clockwise and the door, given from x = 6 to x = 4,
// runs against them. In the third all five walls are reversed and run the same way as the door.
INSTANTIATE_TEST_SUITE_P(
    Orders, RectangleOutlineTest,
    ::testing::Values(
        RectangleCase{"ChainOrder",
                      {{6, 0, 10, 0}, {10, 0, 10, 5}, {10, 5, 0, 5}, {0, 5, 0, 0}, {0, 0, 4, 0}}},
        RectangleCase{"Shuffled",
                      {{0, 5, 0, 0}, {10, 0, 10, 5}, {0, 0, 4, 0}, {10, 5, 0, 5}, {6, 0, 10, 0}}},
        RectangleCase{"MixedOrientation",
                      {{10, 5, 10, 0}, {0, 0, 0, 5}, {4, 0, 0, 0}, {10, 0, 6, 0}, {0, 5, 10, 5}}}),
    [](const ::testing::TestParamInfo<RectangleCase>& info) { return std::string(info.param.name); });

// Two joints are 0.02 apart, at (10, 0) and at (0, 5). They are bridged without an extra vertex,
// so four walls still give four corners.
TEST(SubRoomOutlineTest, EndPointsMissingBy002StillChain)
{
    NormalSubRoom sub;
    AddWalls(sub, {{0, 0, 10, 0}, {10.02, 0, 10, 5}, {10, 5, 0, 5}, {0, 5.02, 0, 0.0}});
    sub.ConvertLineToPoly(TheTestLog(), {});
    EXPECT_EQ(sub.GetPolygon().size(), 4u);
}

// The chain itself is intact; only the last end (0, 0.04) misses the first start (0, 0). Together
// with the case of 0.02 this puts the tolerance between the two distances. The German part of the
// message says that the start point differs from the end point.
TEST(SubRoomOutlineTest, EndPointsMissingBy004AreFatal)
{
    NormalSubRoom sub;
    sub.SetSubRoomID(2);
    sub.SetRoomID(1);
    AddWalls(sub, {{0, 0, 10, 0}, {10, 0, 10, 5}, {10, 5, 0, 5}, {0, 5, 0, 0.04}});
    EXPECT_FATAL(sub.ConvertLineToPoly(TheTestLog(), {}),
                "NormalSubRoom::ConvertLineToPoly\\(\\): SubRoom 2 Room 1 Anfangspunkt ungleich "
                "Endpunkt!!!.*Distance between the points: 0.04");
}

TEST(SubRoomOutlineTest, SubroomWithoutWallsIsFatal)
{
    NormalSubRoom sub;
    EXPECT_FATAL(sub.ConvertLineToPoly(TheTestLog(), {}), "ERROR: .*has no walls");
}

TEST(SubRoomOutlineTest, LShapedRoomContainsItsMiddleButNotTheNotch)
{
    // L: 10 x 10 square without its upper right 5 x 5 quarter.
    NormalSubRoom sub;
    AddWalls(sub, {{0, 0, 10, 0}, {10, 0, 10, 5}, {10, 5, 5, 5}, {5, 5, 5, 10}, {5, 10, 0, 10},
                   {0, 10, 0, 0}});
    sub.ConvertLineToPoly(TheTestLog(), {});
    sub.CalculateArea();
    // 10 x 10 minus the 5 x 5 notch is 75.
    EXPECT_DOUBLE_EQ(sub.GetArea(), 75.0);
    EXPECT_TRUE(sub.IsInSubRoom(Point(2.5, 2.5)));
    EXPECT_TRUE(sub.IsInSubRoom(Point(2.5, 7.5)));
    EXPECT_TRUE(sub.IsInSubRoom(Point(7.5, 2.5)));
    // This point is inside the bounding box but in the notch, so a mere box test would fail here.
    EXPECT_FALSE(sub.IsInSubRoom(Point(7.5, 7.5)));
}

// The pedestrian stands level with the middle of the door, so its distance to the exit line is
// just its overshoot in x: 0.004 still counts as inside, 0.006 no longer does. The overload taking
// a Point knows no exit line and rejects even the nearer position. The door is not added to the
// subroom; the pedestrian's own exit line is what counts.
TEST(SubRoomPedestrianTest, PedestrianOnItsExitLineCountsAsInside)
{
    NormalSubRoom sub;
    AddWalls(sub, {{0, 0, 10, 0}, {10, 0, 10, 5}, {10, 5, 0, 5}, {0, 5, 0, 0}});
    sub.ConvertLineToPoly(TheTestLog(), {});
    Crossing door;
    door.SetPoint1(Point(10.0, 2.0));
    door.SetPoint2(Point(10.0, 3.0));
    Pedestrian ped;
    ped.SetPos(Point(10.004, 2.5));
    EXPECT_FALSE(sub.IsInSubRoom(ped.GetPos()));
    EXPECT_FALSE(sub.IsInSubRoom(&ped)); // no exit line: the point test decides
    ped.SetExitLine(&door);
    EXPECT_TRUE(sub.IsInSubRoom(&ped));
    ped.SetPos(Point(10.006, 2.5));
    EXPECT_FALSE(sub.IsInSubRoom(&ped));
}

// With one wall, index 1 is the first invalid one; in the empty door and help line lists it is
// already index 0. The centroid is refused because ConvertLineToPoly has not run.
TEST(SubRoomAccessorTest, OutOfRangeIndexesAreFatal)
{
    NormalSubRoom sub;
    AddWalls(sub, {{0, 0, 1, 0}});
    EXPECT_EQ(sub.GetWall(0).GetPoint2(), Point(1, 0));
    EXPECT_FATAL(sub.GetWall(1), "ERROR: Wrong 'index' in SubRoom::GetWall\\(\\)");
    EXPECT_FATAL(sub.GetCrossing(0), "SubRoom::GetCrossing");
    EXPECT_FATAL(sub.GetTransition(0), "SubRoom::GetTransition");
    EXPECT_FATAL(sub.GetHline(0), "SubRoom::GetHline");
    EXPECT_FATAL(sub.GetCentroid(), "has no outline");

    Room room;
    room.SetID(4);
    EXPECT_FATAL(room.GetSubRoom(0),
                "ERROR: Room::GetSubRoom\\(\\) Wrong subroom index \\[0\\] for room index \\[4\\]");
}

TEST(SubRoomGoalTest, DoorsAndHelpLinesAreRecordedAsGoalsInOrder)
{
    NormalSubRoom a;
    NormalSubRoom b;
    NormalSubRoom c;
    Crossing crossing;
    Transition transition;
    Hline hline;
    // The ids are chosen so that the order of adding (4, 3, 5) differs from the sorted order,
    // which lets the goal list below show which of the two it keeps.
    crossing.SetUniqueID(3);
    transition.SetUniqueID(4);
    hline.SetUniqueID(5);
    a.AddTransition(&transition);
    a.AddCrossing(&crossing);
    a.AddHline(&hline);
    b.AddCrossing(&crossing);
    Crossing own; // a door of its own
    own.SetUniqueID(6);
    c.AddCrossing(&own);
    EXPECT_EQ(a.GetAllGoalIDs(),
              (std::vector<int>{transition.GetUniqueID(), crossing.GetUniqueID(), hline.GetUniqueID()}));
    EXPECT_EQ(a.GetNumberOfGoalIDs(), 3);
    EXPECT_EQ(a.GetCrossing(0), &crossing);
    EXPECT_TRUE(a.IsDirectlyConnectedWith(&b));
    EXPECT_TRUE(b.IsDirectlyConnectedWith(&a));
    EXPECT_FALSE(a.IsDirectlyConnectedWith(&c));
}

// Holding the same transition is what connects the two; neither subroom is given a room id here.
TEST(SubRoomGoalTest, SharedTransitionConnectsSubroomsOfDifferentRooms)
{
    NormalSubRoom a;
    NormalSubRoom b;
    Transition transition;
    a.AddTransition(&transition);
    b.AddTransition(&transition);
    EXPECT_TRUE(a.IsDirectlyConnectedWith(&b));
}

// The last argument of IsVisible says whether help lines block the view. Walls and obstacle walls
// block it either way. No outline is needed, so ConvertLineToPoly is not called.
TEST(SubRoomVisibilityTest, PointsSeeEachOtherUnlessBlocked)
{
    NormalSubRoom sub;
    AddWalls(sub, {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}});
    auto pillar = std::make_unique<Obstacle>();
    pillar->AddWall(Wall(Point(4, 4), Point(6, 4)));
    sub.AddObstacle(std::move(pillar));
    Hline hline;
    hline.SetPoint1(Point(8, 1));
    hline.SetPoint2(Point(8, 9));
    sub.AddHline(&hline);

    EXPECT_TRUE(sub.IsVisible(Point(1, 5), Point(5, 9), true));
    EXPECT_FALSE(sub.IsVisible(Point(5, 1), Point(5, 9), false)); // through the obstacle wall
    EXPECT_TRUE(sub.IsVisible(Point(7, 5), Point(9, 5), false));  // help line ignored
    EXPECT_FALSE(sub.IsVisible(Point(7, 5), Point(9, 5), true));
    EXPECT_FALSE(sub.IsVisible(Point(5, 5), Point(5, 11), false)); // through a wall
}

TEST(SubRoomVisibilityTest, LinesSeeEachOtherIfOneSightLineIsClear)
{
    NormalSubRoom sub;
    AddWalls(sub, {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}});
    auto screenOwned = std::make_unique<Obstacle>();
    Obstacle* screen = screenOwned.get();
    screen->AddWall(Wall(Point(4, 2), Point(4, 7)));
    sub.AddObstacle(std::move(screenOwned));

    Line left(Point(1, 4), Point(1, 6));
    Line right(Point(9, 4), Point(9, 6));
    // The sight lines cross x = 4 at heights between 4 and 6, and the screen covers 2 to 7.
    EXPECT_FALSE(sub.IsVisible(&left, &right, false)); // all five sight lines hit the screen
    // From (1, 6) to (9, 9.5) the height at x = 4 is 6 + 3.5 * 3 / 8, about 7.31, just over the
    // screen's top at 7. Towards (9, 8.5) it is only about 6.94, which is still blocked.
    Line high(Point(9, 8.5), Point(9, 9.5));
    EXPECT_TRUE(sub.IsVisible(&left, &high, false)); // the sight line to (9, 9.5) passes above

    // Two doors in the bottom wall: the sight line along the wall is not blocked by it.
    Line door1(Point(1, 0), Point(2, 0));
    Line door2(Point(7, 0), Point(8, 0));
    EXPECT_TRUE(sub.IsVisible(&door1, &door2, false));
}

TEST(SubRoomVisibilityTest, ObstacleWallsAndHelpLinesTouchingALineDoNotBlockIt)
{
    NormalSubRoom sub;
    AddWalls(sub, {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}});
    Line left(Point(1, 4), Point(1, 6));
    Line right(Point(9, 4), Point(9, 6));

    // Crosses all five sight lines, but starts at an end point of the left line.
    auto touching = std::make_unique<Obstacle>();
    touching->AddWall(Wall(Point(1, 6), Point(5, 3)));
    sub.AddObstacle(std::move(touching));
    EXPECT_TRUE(sub.IsVisible(&left, &right, false));

    // A help line across the room blocks only when help lines are considered; one that
    // touches the right line never does.
    Hline across;
    across.SetPoint1(Point(5, 1));
    across.SetPoint2(Point(5, 9));
    sub.AddHline(&across);
    EXPECT_TRUE(sub.IsVisible(&left, &right, false));
    EXPECT_FALSE(sub.IsVisible(&left, &right, true));

    // A second subroom is used because the help line across the first one would go on blocking the
    // view there.
    NormalSubRoom other;
    AddWalls(other, {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}});
    Hline touchingRight;
    touchingRight.SetPoint1(Point(9, 4));
    touchingRight.SetPoint2(Point(5, 7));
    other.AddHline(&touchingRight);
    EXPECT_TRUE(other.IsVisible(&left, &right, true));
}

// Fixes the order of the written parts: walls, the subroom's label at its centroid, then the
// obstacles, with nothing after the last obstacle's label. Lengths are multiplied by 100, so the
// centroid (1, 1) becomes 100.00.
TEST(SubRoomTextTest, NormalSubRoomWritesWallsLabelAndObstacles)
{
    NormalSubRoom sub;
    sub.SetSubRoomID(3);
    AddWalls(sub, {{0, 0, 2, 0}, {2, 0, 2, 2}, {2, 2, 0, 2}, {0, 2, 0, 0}});
    auto obstacle = std::make_unique<Obstacle>();
    obstacle->SetCaption("box");
    obstacle->AddWall(Wall(Point(0.5, 0.5), Point(1.5, 0.5)));
    obstacle->AddWall(Wall(Point(1.5, 0.5), Point(1.5, 1.5)));
    sub.AddObstacle(std::move(obstacle));
    sub.ConvertLineToPoly(TheTestLog(), {});

    const std::string text = sub.WriteSubRoom();
    const std::string label
        = "\t\t<label centerX=\"100.00\" centerY=\"100.00\" centerZ=\"0\" text=\"3\" color=\"100\" />\n";
    // (1.25, 0.75) is the mean of the four wall end points, with the shared corner (1.5, 0.5)
    // counted twice. The obstacle is open and has no polygon to take a centre from.
    const std::string obstacleLabel
        = "\t\t<label centerX=\"125.00\" centerY=\"75.00\" centerZ=\"0\" text=\"box\" color=\"100\" />\n";
    EXPECT_EQ(text.substr(0, 18), "\t\t<wall>\n\t\t\t<point");
    const size_t labelAt = text.find(label);
    ASSERT_NE(labelAt, std::string::npos);
    // The first wall starts right after the two leading tabs.
    EXPECT_EQ(text.find("<wall"), 2u);
    EXPECT_NE(text.find(obstacleLabel), std::string::npos);
    EXPECT_GT(text.find(obstacleLabel), labelAt);
    EXPECT_EQ(text.substr(text.size() - obstacleLabel.size()), obstacleLabel);
}

// --- Stairs ---

TEST(StairTest, CollinearPiecesAreMergedIntoFourCorners)
{
    // 2 x 6 stair; both long sides are split in two, and the pieces come shuffled.
    Stair stair;
    // The points (3, 0) and (3, 2) lie inside the long sides and have to disappear from the
    // outline, unlike in a NormalSubRoom, which keeps such points.
    AddWalls(stair, {{3, 0, 6, 0}, {0, 2, 0, 0}, {6, 2, 3, 2}, {0, 0, 3, 0}, {3, 2, 0, 2}, {6, 0, 6, 2}});
    stair.ConvertLineToPoly(TheTestLog(), {});
    const std::vector<Point>& polygon = stair.GetPolygon();
    ASSERT_EQ(polygon.size(), 4u);
    // Widened: each short side (length 2) grows by 0.01 at both ends.
    for (const Point& corner : {Point(0, -0.01), Point(6, -0.01), Point(6, 2.01), Point(0, 2.01)})
        EXPECT_TRUE(HasVertex(polygon, corner)) << corner.GetX() << "," << corner.GetY();
    EXPECT_TRUE(stair.IsInSubRoom(Point(3, 1)));
    EXPECT_FALSE(stair.IsInSubRoom(Point(7, 1)));
    EXPECT_FALSE(stair.IsInSubRoom(Point(3, 2.5)));
}

struct WideningCase {
    double width;
    double expectedWidth;
};

// The parameter as ctest shows it in the test name.
void PrintTo(const WideningCase& c, std::ostream* os) { *os << "width " << c.width; }

class StairWideningTest : public ::testing::TestWithParam<WideningCase> {};

// The short side, of length w, is the one that changes: 1.0 grows by 0.01 at both ends to 1.02,
// while 0.8 stays as it is. The length of 3 must not change in either case.
TEST_P(StairWideningTest, OnlyStairsWiderThan09AreWidened)
{
    const double w = GetParam().width;
    Stair stair;
    AddWalls(stair, {{0, 0, w, 0}, {w, 0, w, 3}, {w, 3, 0, 3}, {0, 3, 0, 0}});
    stair.ConvertLineToPoly(TheTestLog(), {});
    const std::vector<Point>& polygon = stair.GetPolygon();
    ASSERT_EQ(polygon.size(), 4u);
    // The limits start far outside the stair so that the first vertex replaces them. Comparing
    // extents avoids relying on the order of the vertices.
    double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
    for (const Point& p : polygon) {
        xmin = std::min(xmin, p.GetX());
        xmax = std::max(xmax, p.GetX());
        ymin = std::min(ymin, p.GetY());
        ymax = std::max(ymax, p.GetY());
    }
    EXPECT_NEAR(xmax - xmin, GetParam().expectedWidth, 1e-12);
    EXPECT_NEAR(ymax - ymin, 3.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Widths, StairWideningTest,
                         ::testing::Values(WideningCase{1.0, 1.02}, WideningCase{0.8, 0.8}));

// The three walls close properly, so it is the corner count that is refused. The message says that
// the stair is not a quadrilateral and gives the number of corners as 3.
TEST(StairTest, TriangularStairIsFatal)
{
    Stair stair;
    stair.SetSubRoomID(1);
    stair.SetRoomID(0);
    AddWalls(stair, {{0, 0, 4, 0}, {4, 0, 0, 3}, {0, 3, 0, 0}});
    EXPECT_FATAL(stair.ConvertLineToPoly(TheTestLog(), {}),
                "Stair::ConvertLineToPoly\\(\\): Stair 1 Room 0 ist kein Viereck!!!\nAnzahl Ecken: 3");
}

// The last wall ends at (0, 0.5), half a unit short of the start (0, 0). This gap is reported
// before any count of corners.
TEST(StairTest, OpenStairOutlineIsFatal)
{
    Stair stair;
    stair.SetSubRoomID(1);
    stair.SetRoomID(2);
    AddWalls(stair, {{0, 0, 4, 0}, {4, 0, 4, 2}, {4, 2, 0, 2}, {0, 2, 0, 0.5}});
    EXPECT_FATAL(stair.ConvertLineToPoly(TheTestLog(), {}),
                "Stair::ConvertLineToPoly\\(\\): SubRoom 1 Room 2 Anfangspunkt ungleich Endpunkt");
}

// A stair writes a sphere at its up point, (6, 1) as 600.00 and 100.00, and ends with its label.
// The label stays at (3, 1) because the widening is the same at both ends of the short sides.
TEST(StairTest, WriteSubRoomHasSphereAtUpAndNoObstacles)
{
    Stair stair;
    stair.SetSubRoomID(1);
    stair.SetUp(Point(6, 1));
    AddWalls(stair, {{0, 0, 6, 0}, {6, 0, 6, 2}, {6, 2, 0, 2}, {0, 2, 0, 0}});
    auto obstacleOwned = std::make_unique<Obstacle>();
    Obstacle* obstacle = obstacleOwned.get();
    obstacle->AddWall(Wall(Point(1, 1), Point(2, 1)));
    stair.AddObstacle(std::move(obstacleOwned));
    stair.ConvertLineToPoly(TheTestLog(), {});
    const std::string text = stair.WriteSubRoom();
    const std::string sphere = "\t\t<sphere centerX=\"600.00\" centerY=\"100.00\" centerZ=\"0\" "
                               "radius=\"20\" color=\"100\" />\n";
    const size_t sphereAt = text.find(sphere);
    ASSERT_NE(sphereAt, std::string::npos);
    EXPECT_EQ(text.substr(sphereAt + sphere.size()),
              "\t\t<label centerX=\"300.00\" centerY=\"100.00\" centerZ=\"0\" text=\"1\" color=\"100\" />\n");
    EXPECT_EQ(text.find("obstacle"), std::string::npos);
    // The obstacle's wall starts at (1, 1), so its coordinates would show up here if the stair
    // wrote its obstacles.
    EXPECT_EQ(text.find("xPos=\"100.00\" yPos=\"100.00\""), std::string::npos);
}

// --- Obstacles ---

TEST(ObstacleTest, ClosedObstacleChainsAndContains)
{
    Obstacle obstacle;
    // Has to be set before the conversion, which leaves an open obstacle without a polygon. The
    // walls below come out of order on purpose, so they must be chained first.
    obstacle.SetClosed(1);
    obstacle.AddWall(Wall(Point(1, 1), Point(2, 1)));
    obstacle.AddWall(Wall(Point(1, 2), Point(1, 1)));
    obstacle.AddWall(Wall(Point(2, 1), Point(2, 2)));
    obstacle.AddWall(Wall(Point(2, 2), Point(1, 2)));
    obstacle.ConvertLineToPoly(TheTestLog());
    EXPECT_EQ(obstacle.GetPolygon().size(), 4u);
    EXPECT_TRUE(obstacle.Contains(Point(1.5, 1.5)));
    EXPECT_FALSE(obstacle.Contains(Point(2.5, 1.5)));
}

// An obstacle is open unless SetClosed says otherwise. Converting it does nothing and raises no
// error, but asking whether it contains a point is fatal, since it has no interior.
TEST(ObstacleTest, OpenObstacleIsNotConvertedAndCannotBeAsked)
{
    Obstacle obstacle;
    obstacle.SetId(4);
    obstacle.AddWall(Wall(Point(1, 1), Point(2, 1)));
    obstacle.ConvertLineToPoly(TheTestLog());
    EXPECT_TRUE(obstacle.GetPolygon().empty());
    EXPECT_FATAL(obstacle.Contains(Point(1.5, 1)),
                "Obstacle::Contains\\(\\): the obstacle \\[4\\] is open!!!");
}

// Marked as closed, but the two walls end at (2, 2) and never return to (1, 1). The same walls
// without SetClosed would simply be skipped.
TEST(ObstacleTest, UnclosedOutlineIsFatal)
{
    Obstacle obstacle;
    obstacle.SetId(6);
    obstacle.SetClosed(1);
    obstacle.AddWall(Wall(Point(1, 1), Point(2, 1)));
    obstacle.AddWall(Wall(Point(2, 1), Point(2, 2)));
    EXPECT_FATAL(obstacle.ConvertLineToPoly(TheTestLog()),
                "Obstacle::ConvertLineToPoly\\(\\): ID 6 !!!");
}

}
