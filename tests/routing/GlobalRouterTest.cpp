/*
 * Loads small geometries, lets GlobalRouter::Init build its graph of crossings, transitions and
 * help lines, and checks the distances and next hops stored in the AccessPoints. FindExit then
 * uses these to pick a line for a pedestrian and writes the choice back as exit index and exit
 * line, which the next call starts from. Final destinations have to be announced before Init,
 * which computes their routes. Three kinds of number occur: a door's ID in the geometry, its
 * unique id, and its index in the router's graph. Destination -1 stands for the nearest exit.
 */
#include <gtest/gtest.h>

#include <sstream>

#include <memory>
#include <string>

#include "common/ExpectFatal.h"
#include "common/TestLog.h"
#include "building/Building.h"
#include "building/Crossing.h"
#include "building/Hline.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "agent/Pedestrian.h"
#include "routing/AccessPoint.h"
#include "routing/GlobalRouter.h"
#include "agent/RoutingEngine.h"
#include "routing/RoutingLoader.h"

namespace {

// Ends in a slash because file names are appended to it directly.
const std::string kData = std::string(ZEN_TEST_DATA) + "/routing/";

// Loads a geometry (and optionally a routing file) the way the set-up does.
std::unique_ptr<Building> LoadTestBuilding(const std::string& geometry, const std::string& routing = "")
{
    auto building = std::make_unique<Building>(TestContext());
    building->LoadBuilding(kData + geometry);
    building->AddSurroundingRoom();
    building->InitGeometry();
    RoutingLoader files(TestContext(), *building, nullptr);
    files.LoadTraffic("");
    // An empty name is passed on as it is; with kData in front it would name the directory instead
    // of no file.
    files.LoadRouting(routing.empty() ? "" : kData + routing);
    return building;
}

// A pedestrian standing at (x, y) in the given room and subroom, heading for the nearest exit.
std::unique_ptr<Pedestrian> MakePed(Building* building, int room, int subroom, double x, double y)
{
    auto ped = std::make_unique<Pedestrian>();
    ped->SetID(1);
    ped->SetRoomID(room, building->GetRoom(room)->GetCaption());
    ped->SetSubRoomID(subroom);
    ped->SetPos(Point(x, y));
    ped->SetV0Norm(1.3);
    return ped;
}

// Three doors in a row, 5 m apart: the crossing at x = 5 between subrooms 0 and 1 of room 0, the
// inner door at x = 10 leading to room 1, and the exit behind that. Each test gets a building of
// its own, so closing a door in one does not affect the others. The router is left to the tests,
// since some change the building or announce destinations before Init.
class TwoRooms : public ::testing::Test {
protected:
    void SetUp() override
    {
        building = LoadTestBuilding("tworooms.xml");
        // The keys 1, 2 and 5 are the doors' own IDs; the router is asked by unique id, so those
        // are looked up here.
        crossing = building->GetAllCrossings().at(1)->GetUniqueID();
        inner = building->GetAllTransitions().at(2)->GetUniqueID();
        exit = building->GetAllTransitions().at(5)->GetUniqueID();
    }

    std::unique_ptr<Building> building;
    int crossing = -1; // unique ids of the three doors
    int inner = -1;
    int exit = -1;
};

} // namespace

TEST_F(TwoRooms, GraphJoinsLinesOfOneSubroomInBothDirections)
{
    GlobalRouter router{TestContext()};
    router.Init(building.get());
    ASSERT_EQ(router.GetAccessPoints().size(), 3u);

    // Index order: crossings, then transitions (no help lines here).
    EXPECT_EQ(router.GetIndex(crossing), 0);
    EXPECT_EQ(router.GetIndex(inner), 1);
    EXPECT_EQ(router.GetIndex(exit), 2);
    // An id that belongs to no line gives -1, not an error.
    EXPECT_EQ(router.GetIndex(-42), -1);

    // GetDistance and GetPath take graph indices, while GetAccessPoint takes a unique id.
    const int c = router.GetIndex(crossing), i = router.GetIndex(inner), e = router.GetIndex(exit);
    EXPECT_DOUBLE_EQ(router.GetDistance(c, i), 5.0);
    EXPECT_DOUBLE_EQ(router.GetDistance(i, c), 5.0);
    EXPECT_DOUBLE_EQ(router.GetDistance(i, e), 5.0);
    // Not in a common subroom: joined only through the shortest path.
    EXPECT_DOUBLE_EQ(router.GetDistance(c, e), 10.0);
    EXPECT_DOUBLE_EQ(router.GetDistance(c, c), 0.0);

    // The path is left in the router's scratch path rather than returned, so it is cleared before
    // the next query. It holds both ends, and from a line to itself just the one index.
    router.GetPath(c, e);
    EXPECT_EQ(router.GetScratchPath(), (std::vector<int>{c, i, e}));
    router.ClearScratchPath();
    router.GetPath(e, e);
    EXPECT_EQ(router.GetScratchPath(), (std::vector<int>{e}));
    router.ClearScratchPath();

    AccessPoint* apCrossing = router.GetAccessPoint(crossing);
    ASSERT_NE(apCrossing, nullptr);
    ASSERT_EQ(apCrossing->GetConnectingAPs().size(), 1u);
    EXPECT_EQ(apCrossing->GetConnectingAPs()[0]->GetID(), inner);
    EXPECT_EQ(router.GetAccessPoint(inner)->GetConnectingAPs().size(), 2u);
    // isInRange takes a subroom's UID. The crossing borders both subrooms of room 0 but not room
    // 1, which is also why the inner door is its only neighbour.
    EXPECT_TRUE(apCrossing->isInRange(building->GetRoom(0)->GetSubRoom(0)->GetUID()));
    EXPECT_TRUE(apCrossing->isInRange(building->GetRoom(0)->GetSubRoom(1)->GetUID()));
    EXPECT_FALSE(apCrossing->isInRange(building->GetRoom(1)->GetSubRoom(0)->GetUID()));
}

TEST_F(TwoRooms, NearestExitDistancesAndNextHops)
{
    GlobalRouter router{TestContext()};
    router.Init(building.get());

    AccessPoint* apCrossing = router.GetAccessPoint(crossing);
    AccessPoint* apInner = router.GetAccessPoint(inner);
    AccessPoint* apExit = router.GetAccessPoint(exit);
    EXPECT_FALSE(apCrossing->isFinalDestination());
    EXPECT_FALSE(apInner->isFinalDestination());
    EXPECT_TRUE(apExit->isFinalDestination());

    // The distance is summed along the graph, 5 + 5 = 10, while the next hop is only the first
    // line on the way: the inner door, not the exit.
    EXPECT_DOUBLE_EQ(apCrossing->GetDistanceTo(-1), 10.0);
    EXPECT_DOUBLE_EQ(apInner->GetDistanceTo(-1), 5.0);
    EXPECT_EQ(apCrossing->GetNearestTransitAPTO(-1), inner);
    EXPECT_EQ(apInner->GetNearestTransitAPTO(-1), exit);
    // An exit's own entry: distance 0 and no next hop.
    EXPECT_DOUBLE_EQ(apExit->GetDistanceTo(-1), 0.0);
    EXPECT_EQ(apExit->GetNearestTransitAPTO(-1), -1);
}

TEST_F(TwoRooms, AnnouncedFinalDestinationGetsDistancesAndHops)
{
    GlobalRouter router{TestContext()};
    // 5 is the transition's ID in the geometry, not the unique id held in exit. The results are
    // then asked for under the same 5.
    router.AddFinalDestinationID(5);
    router.AddFinalDestinationID(5); // a repetition adds no second copy of the hop
    router.Init(building.get());
    AccessPoint* apCrossing = router.GetAccessPoint(crossing);
    EXPECT_DOUBLE_EQ(apCrossing->GetDistanceTo(5), 10.0);
    EXPECT_EQ(apCrossing->GetTransitAPsTo(5).size(), 1u);
    EXPECT_EQ(apCrossing->GetNearestTransitAPTO(5), inner);
}

TEST_F(TwoRooms, UnknownFinalDestinationIsFatal)
{
    GlobalRouter router{TestContext()};
    router.AddFinalDestinationID(7);
    // Adding an ID does not check it; the missing transition is noticed only when Init looks it
    // up.
    EXPECT_FATAL(router.Init(building.get()),
                "ERROR: GlobalRouter: Final destination not found \\[ 7 \\]");
}

TEST_F(TwoRooms, UnknownDestinationDistanceIsFatal)
{
    GlobalRouter router{TestContext()};
    router.Init(building.get());
    // Destination 3 was never announced, so the access point has no entry for it. The tail of the
    // pattern matches the first lines of the access point's dump, which follows the message.
    EXPECT_FATAL(router.GetAccessPoint(crossing)->GetDistanceTo(3), "No route to host \\[3 \\]\n -+\n ID: ");
}

TEST_F(TwoRooms, DefaultExitIsTheCheapestVisibleLine)
{
    GlobalRouter router{TestContext()};
    router.Init(building.get());

    // Just past the crossing in subroom 1: the crossing costs 10 + 0.03, the inner door 5 + 4.97.
    auto ped = MakePed(building.get(), 0, 1, 5.03, 2.0);
    // A line costs the walk to it plus its own distance to the destination: 9.97 for the inner
    // door against 10.03 for the crossing, although the crossing is much closer.
    EXPECT_EQ(router.FindExit(ped.get()), inner);
    EXPECT_EQ(ped->GetExitIndex(), inner);
    EXPECT_EQ(ped->GetExitLine()->GetUniqueID(), inner);
    EXPECT_EQ(ped->GetNextDestination(), inner);

    auto first = MakePed(building.get(), 0, 0, 1.0, 2.0);
    EXPECT_EQ(router.FindExit(first.get()), crossing);
}

TEST_F(TwoRooms, ClosedDoorIsJoinedButNeverChosenAsDefault)
{
    // Closed before Init, so the graph is built with the door already shut.
    building->GetAllTransitions().at(2)->Close();
    GlobalRouter router{TestContext()};
    router.Init(building.get());
    AccessPoint* apInner = router.GetAccessPoint(inner);
    EXPECT_TRUE(apInner->IsClosed());
    // The graph still runs through the closed door.
    EXPECT_DOUBLE_EQ(router.GetAccessPoint(crossing)->GetDistanceTo(-1), 10.0);

    // Open, the inner door would win with 1 + 5 = 6 against 4 + 10 = 14 for the crossing.
    auto ped = MakePed(building.get(), 0, 1, 9.0, 2.0);
    EXPECT_EQ(router.FindExit(ped.get()), crossing);
}

TEST_F(TwoRooms, StandingOnALineSwitchesToItsNextHopInTheSameSubroom)
{
    GlobalRouter router{TestContext()};
    router.Init(building.get());

    struct Case {
        double x;    // position in subroom 1 of the hall, y = 2
        bool onLine; // within 0.05 of the crossing
    };
    const Case cases[] = {{5.05, true}, {5.06, false}};
    for (const Case& c : cases) {
        auto ped = MakePed(building.get(), 0, 1, c.x, 2.0);
        // With an exit remembered, FindExit does not start from the cheapest line. At x = 5.06
        // that would be the inner door (4.94 + 5 = 9.94 against 10.06), yet the crossing is kept.
        ped->SetExitIndex(crossing);
        ped->SetExitLine(building->GetAllCrossings().at(1));
        // On the crossing: its next hop, the inner door. Off it: the remembered crossing.
        const int expected = c.onLine ? inner : crossing;
        EXPECT_EQ(router.FindExit(ped.get()), expected) << "x = " << c.x;
        EXPECT_EQ(ped->GetExitLine()->GetUniqueID(), expected) << "x = " << c.x;
    }
}

TEST_F(TwoRooms, NextHopOutsideTheSubroomKeepsTheRememberedExit)
{
    GlobalRouter router{TestContext()};
    router.Init(building.get());
    // In subroom 0 on the crossing: its next hop (the inner door) is not in subroom 0.
    auto ped = MakePed(building.get(), 0, 0, 4.98, 2.0);
    EXPECT_EQ(router.FindExit(ped.get()), crossing); // default choice first
    // The first call stored the crossing as the exit, so this one takes the other path: the
    // pedestrian is 0.02 m from the line, and its next hop is considered and dropped.
    EXPECT_EQ(router.FindExit(ped.get()), crossing);
    EXPECT_EQ(ped->GetExitIndex(), crossing);
}

TEST_F(TwoRooms, NoVisibleOpenLineMeansNoRouteAndSaysWhy)
{
    GlobalRouter router{TestContext()};
    router.Init(building.get());
    // The room "outside" has no doors at all.
    const int outside = building->GetNumberOfRooms() - 1;
    auto ped = MakePed(building.get(), outside, 0, 20.0, 20.0);
    ped->SetID(9);
    TheTestLog().Clear();
    // No route, not the end of the run; the second line names the subroom and what keeps its
    // doors away.
    EXPECT_EQ(router.FindExit(ped.get()), -1);
    EXPECT_NE(TheTestLog().Text().find("ERROR:\tGlobalRouter: a valid destination could not be found for ped [9] "
                                       "going to destination [-1]\n"),
              std::string::npos);
    EXPECT_NE(TheTestLog().Text().find("ERROR:\tGlobalRouter: subroom [0] of room [" + std::to_string(outside) +
                                       "] has no open door that can be seen from (20.000000, 20.000000) or from a "
                                       "way point around its corners: it has no open door at all"),
              std::string::npos);
}

TEST(GlobalRouterHelpLines, HelpLinesComeFirstAndBlockTheSight)
{
    auto building = LoadTestBuilding("tworooms.xml", "tworooms_routing.xml");
    const int hline = building->GetAllHlines().at(7)->GetUniqueID();
    const int crossing = building->GetAllCrossings().at(1)->GetUniqueID();
    GlobalRouter router{TestContext()};
    router.Init(building.get());
    // The help line takes index 0 and moves the crossing to 1; without help lines the crossing was
    // 0.
    EXPECT_EQ(router.GetIndex(hline), 0);
    EXPECT_EQ(router.GetIndex(crossing), 1);
    EXPECT_DOUBLE_EQ(router.GetAccessPoint(hline)->GetDistanceTo(-1), 12.5);
    EXPECT_EQ(router.GetAccessPoint(hline)->GetNearestTransitAPTO(-1), crossing);

    // Behind the help line the crossing is hidden by it; in front of it the crossing is cheaper.
    auto behind = MakePed(building.get(), 0, 0, 1.0, 2.0);
    EXPECT_EQ(router.FindExit(behind.get()), hline);
    auto front = MakePed(building.get(), 0, 0, 3.0, 2.0);
    EXPECT_EQ(router.FindExit(front.get()), crossing);
}

TEST(GlobalRouterInit, LineWithoutRouteToAnExitIsFatal)
{
    auto building = LoadTestBuilding("noexit.xml");
    const int crossing = building->GetAllCrossings().at(1)->GetUniqueID();
    GlobalRouter router{TestContext()};
    // Init itself ends the run here, before any pedestrian asks for a way.
    EXPECT_FATAL(router.Init(building.get()),
                "ERROR: GlobalRouter: hline/crossing/transition \\[ " + std::to_string(crossing) +
                    " \\] in room \\[cellar\\] is out of visibility range");
}

TEST(AccessPointTest, ConnectionsAndTransitChoice)
{
    double p0[2] = {0.0, 0.0};
    double p1[2] = {3.0, 4.0};
    double p2[2] = {1.0, 0.0};
    AccessPoint a(10, p0), b(11, p1), c(12, p2);
    // GetDistanceTo has two meanings: with an access point it is the straight distance, here 5
    // from the 3-4-5 triangle; with a destination number it is the stored route length.
    EXPECT_DOUBLE_EQ(a.GetDistanceTo(&b), 5.0);
    EXPECT_DOUBLE_EQ(a.distanceTo(0.0, 2.0), 2.0);

    a.AddConnectingAP(&b);
    a.AddConnectingAP(&b); // no duplicates by id
    EXPECT_EQ(a.GetConnectingAPs().size(), 1u);
    EXPECT_TRUE(a.RemoveConnectingAP(&b));
    EXPECT_TRUE(a.GetConnectingAPs().empty());
    EXPECT_FALSE(a.RemoveConnectingAP(&b)); // not connected: nothing changes
    EXPECT_TRUE(a.GetConnectingAPs().empty());

    // No transit point is known for destination 3 yet, so the answer is -1.
    EXPECT_EQ(a.GetNearestTransitAPTO(3), -1);
    a.AddTransitAPsTo(3, &b);
    EXPECT_EQ(a.GetNearestTransitAPTO(3), 11);
    // c lies 1 m from a and b 5 m, so c takes over although it was added later.
    a.AddTransitAPsTo(3, &c);
    EXPECT_EQ(a.GetNearestTransitAPTO(3), 12); // the nearer of the two

    a.setConnectingRooms(4, -1);
    EXPECT_TRUE(a.isInRange(4));
    EXPECT_FALSE(a.isInRange(5));
    a.AddFinalDestination(-1, 2.5);
    a.AddFinalDestination(-1, 1.5); // overwrites
    EXPECT_DOUBLE_EQ(a.GetDistanceTo(-1), 1.5);
}

TEST(AccessPointTest, DumpFormat)
{
    double pos[2] = {1.5, 2.0};
    double other[2] = {1.5, 5.0};
    AccessPoint a(3, pos), b(4, other);
    a.setConnectingRooms(7, -1);
    a.AddFinalDestination(-1, 2.25);
    a.AddConnectingAP(&b);
    std::ostringstream dump;
    a.Dump(dump);
    // The whole text is compared, blanks and empty lines included. The 3 m to access point 4 is
    // the straight distance from (1.5, 2) to (1.5, 5). A stored distance for -1 does not make the
    // point a final destination, so that flag stays 0.
    EXPECT_EQ(dump.str(),
              " -----------------------\n"
              " ID: 3 centre = [ 1.5, 2 ]\n"
              " Is Final destination :0\n"
              " Distance to final destination\n"
              " [ -1, 2.25 m ]\n\n"
              " transit to final destination:\n"
              "\n\n"
              " connected to aps :  [ 4 , 3 m ]\n\n"
              " queue [  ]\n\n"
              " connected to rooms: 7 and -1\n\n");
}

TEST(GlobalRouterDefault, ExitWithoutRouteToTheDestinationIsStillChosen)
{
    auto building = LoadTestBuilding("twoexits_apart.xml");
    const int west = building->GetAllTransitions().at(3)->GetUniqueID();
    GlobalRouter router{TestContext()};
    router.AddFinalDestinationID(4);
    // Unlike a line with no way out at all, an exit that cannot reach an announced destination
    // does not stop Init.
    router.Init(building.get());
    // The west exit cannot reach the east exit: its distance stays infinite.
    EXPECT_EQ(router.GetAccessPoint(west)->GetDistanceTo(4), GlobalRouter::INFINITE_DISTANCE);

    // Its only visible line is the west exit, so the pedestrian leaves there.
    auto ped = MakePed(building.get(), 0, 0, 2.5, 2.0);
    ped->SetFinalDestination(4);
    EXPECT_EQ(router.FindExit(ped.get()), west);
    EXPECT_EQ(ped->GetExitLine()->GetUniqueID(), west);
}

TEST(GlobalRouterDefault, EqualCostsGoToTheFirstListedLine)
{
    auto building = LoadTestBuilding("twoexits_facing.xml");
    GlobalRouter router{TestContext()};
    router.Init(building.get());
    // The expected exit is given as a position in this list, because a tie goes to whichever goal
    // is listed first.
    const std::vector<int>& goals = building->GetRoom(0)->GetSubRoom(0)->GetAllGoalIDs();
    ASSERT_EQ(goals.size(), 2u);
    // Halfway between the two exits both cost 2.5 m; off the middle the nearer exit is cheaper.
    struct Case {
        double x;
        int expected; // index into the subroom's goal list
    };
    // The order of the goals is not assumed: each off-centre case looks up where the nearer exit
    // stands. At x = 0.5 transition 3 costs 0.5 and transition 4 costs 4.5, and at x = 4.5 it is
    // the other way round.
    const Case cases[] = {{2.5, 0}, {0.5, building->GetAllTransitions().at(3)->GetUniqueID() == goals[0] ? 0 : 1},
                          {4.5, building->GetAllTransitions().at(4)->GetUniqueID() == goals[0] ? 0 : 1}};
    for (const Case& c : cases) {
        auto ped = MakePed(building.get(), 0, 0, c.x, 2.0);
        EXPECT_EQ(router.FindExit(ped.get()), goals[c.expected]) << "x = " << c.x;
    }
}
