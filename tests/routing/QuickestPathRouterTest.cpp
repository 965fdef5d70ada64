#include <gtest/gtest.h>

#include "agent/Clock.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/FatalError.h"
#include "common/TestLog.h"
#include "building/Building.h"
#include "building/Crossing.h"
#include "building/Hline.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "agent/Pedestrian.h"
#include "population/Population.h"
#include "routing/AccessPoint.h"
#include "routing/QuickestPathRouter.h"
#include "agent/RoutingEngine.h"
#include "routing/RoutingLoader.h"

namespace {

const std::string kData = std::string(ZEN_TEST_DATA) + "/routing/";
constexpr double kInf = GlobalRouter::INFINITE_DISTANCE;

std::unique_ptr<Building> LoadTestBuilding(const std::string& geometry, const std::string& routing = "")
{
    auto building = std::make_unique<Building>(TestContext());
    building->LoadBuilding(kData + geometry);
    building->AddSurroundingRoom();
    building->InitGeometry();
    RoutingLoader files(TestContext(), *building, nullptr);
    files.LoadTraffic("");
    files.LoadRouting(routing.empty() ? "" : kData + routing);
    return building;
}

SubRoom* Hall(Building* building)
{
    return building->GetRoom(0)->GetSubRoom(0);
}

// Takes every pedestrian out of the population, whose listing then fits the building.
void Empty(Population& population, const Building& building)
{
    for (const std::unique_ptr<Pedestrian>& ped : population.GetAll())
        ped->ScheduleRemoval();
    population.RemoveScheduled(building);
}

// The pedestrian stands in the subroom at those positions, handed to the population; returns it.
Pedestrian* Place(Building* building, Population& population, int room, int subroom, std::unique_ptr<Pedestrian> made)
{
    Pedestrian* ped = made.get();
    ped->SetRoomID(room, building->GetRoom(room)->GetCaption());
    ped->SetSubRoomID(subroom);
    population.Add(std::move(made));
    population.Enter(*ped);
    population.ListMembers(*building);
    return ped;
}

// A pedestrian of the hall (room 0, subroom 0), owned by the population; heading for exit when
// it is not -1, with that line as its exit line.
Pedestrian* AddPed(Building* building, Population& population, int id, const Point& pos, const Point& v = Point(),
                   double v0 = 1.25, int exit = -1)
{
    auto made = std::make_unique<Pedestrian>();
    made->SetID(id);
    made->SetPos(pos);
    made->SetV(v);
    made->SetV0Norm(v0);
    made->Setdt(0.01);
    Pedestrian* ped = Place(building, population, 0, 0, std::move(made));
    if (exit != -1) {
        ped->SetExitIndex(exit);
        for (const auto& entry : building->GetAllTransitions()) {
            if (entry.second->GetUniqueID() == exit)
                ped->SetExitLine(entry.second);
        }
    }
    return ped;
}

// The quickest hall: a narrow west exit (outside loaded as its first room), a wide east exit
// (outside as its second room), centres (0, 5) and (10, 5).
class QuickestHall : public ::testing::Test {
protected:
    void Load(const std::string& routing = "")
    {
        building = LoadTestBuilding("quickest_hall.xml", routing);
        Empty(population, *building);
        west = building->GetAllTransitions().at(1)->GetUniqueID();
        east = building->GetAllTransitions().at(2)->GetUniqueID();
    }
    void SetUp() override { Load(); }

    std::unique_ptr<Building> building;
    Population population{TestContext()}; // outlives the routers that read it
    QuickestPathRouter router{TestContext(), population};
    int west = -1;
    int east = -1;
};

} // namespace

TEST(QuickestPathRouterTimes, TravelTimeAndGainNeverGiveNaN)
{
    EXPECT_DOUBLE_EQ(QuickestPathRouter::TravelTime(5.0, 2.0), 2.5);
    EXPECT_EQ(QuickestPathRouter::TravelTime(0.0, 0.0), 0.0); // nothing left to walk
    EXPECT_EQ(QuickestPathRouter::TravelTime(5.0, 0.0), kInf);
    EXPECT_EQ(QuickestPathRouter::TravelTime(kInf, 0.5), kInf); // capped, never above infinity
    EXPECT_EQ(QuickestPathRouter::TravelTime(NAN, 1.0), kInf);

    // CBA of the gains: (1/tNew - 1/tCur) / (1/tCur + 1/tNew).
    EXPECT_NEAR(QuickestPathRouter::RelativeGain(10.0, 8.0), (1.0 / 8 - 1.0 / 10) / (1.0 / 10 + 1.0 / 8), 1e-15);
    EXPECT_DOUBLE_EQ(QuickestPathRouter::RelativeGain(kInf, kInf), 0.0);
    EXPECT_NEAR(QuickestPathRouter::RelativeGain(kInf, 10.0), 1.0, 1e-12);
    EXPECT_EQ(QuickestPathRouter::RelativeGain(4.0, 0.0), 1.0);
    EXPECT_EQ(QuickestPathRouter::RelativeGain(0.0, 0.0), 0.0);
    EXPECT_LT(QuickestPathRouter::RelativeGain(0.0, 4.0), 0.0);
}

TEST_F(QuickestHall, InitWritesItsLinesAroundTheGlobalRouter)
{
    TheTestLog().Clear();
    router.Init(building.get());
    const std::string& log = TheTestLog().Text();
    const size_t start = log.find("INFO:\tInit Quickest Path Router Engine\n");
    const size_t global = log.find("INFO:\tDone with the Global Router Engine!\n");
    const size_t done = log.find("INFO:\tDone with Quickest Path Router Engine!\n");
    ASSERT_NE(start, std::string::npos) << log;
    ASSERT_NE(done, std::string::npos) << log;
    EXPECT_LT(start, global);
    EXPECT_LT(global, done);
    EXPECT_NE(router.GetAccessPoint(west), nullptr);
}

// Distances from three kinds of line: the east exit (the hall on one side, nothing on the
// other), a crossing with the hall on both sides, and a help line (its one subroom).
TEST_F(QuickestHall, OnLineDistanceDependsOnTheSubroomsOnBothSides)
{
    Load("quickest_hall_hline.xml");
    auto made = std::make_unique<Crossing>();
    Crossing* inner = made.get(); // owned by the building once added
    inner->SetPoint1(Point(8.0, 7.0));
    inner->SetPoint2(Point(8.0, 8.0));
    inner->SetID(10);
    inner->SetRoom1(building->GetRoom(0));
    inner->SetSubRoom1(Hall(building.get()));
    inner->SetSubRoom2(Hall(building.get()));
    building->AddCrossing(std::move(made));
    Hall(building.get())->AddCrossing(inner);
    router.Init(building.get());

    // Standing on a line leads to its next hop (the east exit for all three); off every line the
    // remembered west exit stays.
    struct Case {
        std::string line;
        Point foot; // closest point of the line
        Point away; // unit direction from the line into the hall
    };
    const Case lines[] = {{"east exit", Point(10.0, 5.0), Point(-1.0, 0.0)},
                          {"crossing, hall on both sides", Point(8.0, 7.5), Point(1.0, 0.0)},
                          {"help line", Point(8.0, 2.5), Point(1.0, 0.0)}};
    struct Distance {
        double d;
        bool onDoor;  // on a line with different subrooms on its sides (0.017 m)
        bool onOther; // on a line with the same subroom on both sides (0.012 m)
    };
    const Distance distances[] = {{0.011, true, true}, {0.015, true, false}, {0.018, false, false}};
    int id = 1;
    for (const Case& c : lines) {
        const bool door = c.line == "east exit";
        for (const Distance& d : distances) {
            Pedestrian* ped = AddPed(building.get(), population, id++, c.foot + c.away * d.d, Point(), 1.25, west);
            const bool on = door ? d.onDoor : d.onOther;
            EXPECT_EQ(router.FindNextExit(ped), on ? east : west) << c.line << " at " << d.d << " m";
            EXPECT_EQ(ped->GetExitIndex(), on ? east : west) << c.line << " at " << d.d << " m";
        }
    }
}

// Next hops of a hand-built access point: the hop nearest to it is kept unless another one is
// quicker by a relative gain of at least 0.05. The hops carry the ids of real lines (their queue
// search looks at the hall) but centres of their own; no queues, so times are distance / speed.
TEST_F(QuickestHall, NextHopSwitchNeedsARelativeGainOfFivePercent)
{
    Load("quickest_hall_hline.xml");
    router.Init(building.get());
    const int hline = building->GetAllHlines().at(1)->GetUniqueID();
    const Point pos(5.0, 5.0);
    Pedestrian* ped = AddPed(building.get(), population, 1, pos, Point(1.0, 0.0));

    // t for a time in seconds at 1 m/s: a centre that far from the pedestrian.
    auto hopAt = [&](int id, const Point& centre) {
        double xy[2] = {centre.GetX(), centre.GetY()};
        auto ap = std::make_unique<AccessPoint>(id, xy);
        ap->AddFinalDestination(-1, 0.0);
        return ap;
    };
    const double tNearest = 10.0;
    auto timeForGain = [&](double gain) { return tNearest * (1.0 - gain) / (1.0 + gain); };

    struct Case {
        std::string name;
        double t2, t3; // times of the second and third hop
        bool thirdFirst; // list the third hop before the second
        int expected;    // 1 nearest, 2 second, 3 third
    };
    const Case cases[] = {
        {"gain 0.04 keeps the nearest", timeForGain(0.04), 20.0, false, 1},
        {"gain 0.06 switches", timeForGain(0.06), 20.0, false, 2},
        {"equal quicker times: the earlier entry", 8.0, 8.0, false, 2},
        {"equal quicker times, order swapped: the earlier entry", 8.0, 8.0, true, 3},
        {"a time equal to the nearest one keeps it", tNearest, 20.0, false, 1},
    };
    for (const Case& c : cases) {
        double origin[2] = {pos.GetX() + tNearest, pos.GetY()};
        AccessPoint from(999, origin);
        auto nearest = hopAt(east, Point(pos.GetX() + tNearest, pos.GetY()));
        auto second = hopAt(west, Point(pos.GetX(), pos.GetY() + c.t2));
        auto third = hopAt(hline, Point(pos.GetX(), pos.GetY() - c.t3));
        from.AddTransitAPsTo(-1, nearest.get());
        if (c.thirdFirst) {
            from.AddTransitAPsTo(-1, third.get());
            from.AddTransitAPsTo(-1, second.get());
        } else {
            from.AddTransitAPsTo(-1, second.get());
            from.AddTransitAPsTo(-1, third.get());
        }
        ASSERT_EQ(from.GetNearestTransitAPTO(-1), east) << c.name;
        const int ids[] = {0, east, west, hline};
        EXPECT_EQ(router.GetQuickestRoute(ped, &from), ids[c.expected]) << c.name;
    }

    // A standing pedestrian has infinite times everywhere: the nearest hop stays.
    double origin[2] = {pos.GetX() + tNearest, pos.GetY()};
    AccessPoint from(999, origin);
    auto nearest = hopAt(east, Point(pos.GetX() + tNearest, pos.GetY()));
    auto second = hopAt(west, Point(pos.GetX(), pos.GetY() + 1.0));
    from.AddTransitAPsTo(-1, nearest.get());
    from.AddTransitAPsTo(-1, second.get());
    ped->SetV(Point());
    EXPECT_EQ(router.GetQuickestRoute(ped, &from), east);
    // No next hop at all.
    AccessPoint lonely(998, origin);
    EXPECT_EQ(router.GetQuickestRoute(ped, &lonely), -1);
}

// A queue in front of either exit (one has no first subroom, the other no second): pedestrian 1
// at (5, 5), desired speed 1.25 m/s, walking at 1 m/s; queueing pedestrians creep at 0.2 m/s
// towards their door; blockers head for the other exit and stand on the sight line.
TEST_F(QuickestHall, HiddenQueueGivesAnInfiniteTime)
{
    struct Case {
        std::string name;
        bool eastDoor;
        bool nearQueue; // a queueing pedestrian 1 m in front of the door, on the line y = 5
        bool farQueue;  // one 1 m beside pedestrian 1, sqrt(17) m from the door centre
        int blockers;   // between pedestrian 1 and the near queue (or the door centre)
        double expected;
    };
    const double farTime = std::sqrt(2.0) / 1.25 + std::sqrt(17.0) / 0.2;
    const Case cases[] = {
        // 4 m to the queue at 1.25 m/s, then 1 m at 0.2 m/s.
        {"visible queue, east", true, true, false, 4, 4.0 / 1.25 + 1.0 / 0.2},
        {"hidden queue, east", true, true, false, 5, kInf},
        {"visible queue, west", false, true, false, 4, 4.0 / 1.25 + 1.0 / 0.2},
        {"hidden queue, west", false, true, false, 5, kInf},
        // The near queue is hidden within 3 m; the pass at 6 m finds the visible one.
        {"hidden near queue, visible far one", true, true, true, 5, farTime},
        {"no queue, free sight", true, false, false, 4, 5.0 / 1.25},
        {"no queue, hidden door", false, false, false, 5, kInf},
    };
    for (const Case& c : cases) {
        Load();
        QuickestPathRouter fresh(TestContext(), population);
        fresh.Init(building.get());
        const int door = c.eastDoor ? east : west;
        const int other = c.eastDoor ? west : east;
        const double sign = c.eastDoor ? 1.0 : -1.0;
        Pedestrian* ped = AddPed(building.get(), population, 1, Point(5.0, 5.0), Point(1.0, 0.0), 1.25);
        double end = 5.0; // length of the sight line along y = 5
        if (c.nearQueue) {
            AddPed(building.get(), population, 2, Point(5.0 + sign * 4.0, 5.0), Point(0.2 * sign, 0.0), 1.25, door);
            end = 4.0;
        }
        if (c.farQueue)
            AddPed(building.get(), population, 3, Point(5.0 + sign, 6.0), Point(0.0, -0.2), 1.25, door);
        for (int k = 0; k < c.blockers; k++) {
            const double along = 0.5 + k * (end - 1.0) / 4.0; // inside the segment, off its ends
            AddPed(building.get(), population, 10 + k, Point(5.0 + sign * along, 5.0), Point(), 1.25, other);
        }
        const double t = fresh.GetEstimatedTravelTimeVia(ped, door);
        if (c.expected == kInf) {
            EXPECT_EQ(t, kInf) << c.name;
        } else {
            EXPECT_NEAR(t, c.expected, 1e-9) << c.name;
        }

        Pedestrian* ref = nullptr;
        int state = -1;
        fresh.SelectReferencePedestrian(ped, &ref, door, &state);
        const int expectedState = c.expected == kInf ? 2 : (c.nearQueue || c.farQueue ? 1 : 0);
        EXPECT_EQ(state, expectedState) << c.name;
        EXPECT_EQ(ref != nullptr, state == 1) << c.name;
        if (ref != nullptr) {
            EXPECT_EQ(ref->GetID(), c.farQueue ? 3 : 2) << c.name;
        }
    }
}

TEST_F(QuickestHall, ObstacleCountStopsAboveFourAndSkipsThoseHeadingForTheDoor)
{
    router.Init(building.get());
    NavLine* door = building->GetAllTransitions().at(2);
    for (int k = 0; k < 7; k++)
        AddPed(building.get(), population, 10 + k, Point(2.0 + k, 5.0), Point(), 1.25, west);
    AddPed(building.get(), population, 20, Point(1.5, 5.0), Point(), 1.25, east); // heads for the door
    EXPECT_EQ(router.GetObstaclesCountBetween(Point(1.0, 5.0), Point(9.5, 5.0), door, -1, -1), 5);
    EXPECT_EQ(router.GetObstaclesCountBetween(Point(1.0, 5.0), Point(5.5, 5.0), door, 10, 11), 2);
    // Off the sight line.
    EXPECT_EQ(router.GetObstaclesCountBetween(Point(1.0, 6.0), Point(9.5, 6.0), door, -1, -1), 0);
}

TEST_F(QuickestHall, NarrowDoorIsNoFirstChoiceInASubroomWithMoreThanTenGoals)
{
    struct Case {
        std::string routing;
        size_t goals;
        bool narrowTaken;
    };
    const Case cases[] = {{"quickest_hall_10goals.xml", 10, true}, {"quickest_hall_11goals.xml", 11, false}};
    for (const Case& c : cases) {
        Load(c.routing);
        QuickestPathRouter fresh(TestContext(), population);
        fresh.Init(building.get());
        ASSERT_EQ(Hall(building.get())->GetAllGoalIDs().size(), c.goals);
        ASSERT_LT(building->GetAllTransitions().at(1)->Length(), 0.53);
        // 2 m from the narrow west exit, 8 m from the east exit.
        Pedestrian* ped = AddPed(building.get(), population, 1, Point(2.0, 5.0));
        EXPECT_EQ(fresh.FindNextExit(ped), c.narrowTaken ? west : east) << c.goals << " goals";
        EXPECT_EQ(ped->GetExitLine()->GetUniqueID(), c.narrowTaken ? west : east) << c.goals << " goals";
    }
}

TEST_F(QuickestHall, ClosedDoorIsNoFirstChoice)
{
    building->GetAllTransitions().at(1)->Close();
    router.Init(building.get());
    Pedestrian* ped = AddPed(building.get(), population, 1, Point(2.0, 5.0));
    EXPECT_EQ(router.FindNextExit(ped), east);
}

TEST_F(QuickestHall, NoLineInSightTakesTheDefaultChoiceWithTheWarnings)
{
    router.Init(building.get());
    // Both exits close after the set-up: no first choice; the default choice still takes one,
    // and the run goes on with it.
    building->GetAllTransitions().at(1)->Close();
    building->GetAllTransitions().at(2)->Close();
    Pedestrian* ped = AddPed(building.get(), population, 7, Point(2.0, 5.0));
    TheTestLog().Clear();
    EXPECT_EQ(router.FindNextExit(ped), west);
    EXPECT_EQ(ped->GetExitIndex(), west);
    EXPECT_NE(TheTestLog().Text().find(
                  "WARNING: GlobalRouter: best AP could not be identified for pedestrian 7 in room/subroom [hall] "
                  "0/0 \n\nWARNING: GlobalRouter: There are no exit in the sight range\nWARNING: GlobalRouter: I am "
                  "choosing a random one [ " +
                  std::to_string(west) + " ]"),
              std::string::npos)
        << TheTestLog().Text();
}

TEST(QuickestPathRouterTransit, NextHopsAreKeptOncePerId)
{
    double p0[2] = {0.0, 0.0};
    double p1[2] = {1.0, 0.0};
    AccessPoint a(1, p0), b(2, p1);
    a.AddTransitAPsTo(-1, &b);
    a.AddTransitAPsTo(-1, &b);
    a.AddTransitAPsTo(5, &b);
    EXPECT_EQ(a.GetTransitAPsTo(-1).size(), 1u);
    EXPECT_EQ(a.GetTransitAPsTo(5).size(), 1u);
}

// The L hall: from (9, 3.5) in the southern wing the north exit is hidden behind the inner
// corner, the east exit is 1.8 m away.
class QuickestLHall : public ::testing::Test {
protected:
    void SetUp() override
    {
        building = LoadTestBuilding("quickest_lhall.xml");
        Empty(population, *building);
        north = building->GetAllTransitions().at(1)->GetUniqueID();
        east = building->GetAllTransitions().at(2)->GetUniqueID();
        router = std::make_unique<QuickestPathRouter>(TestContext(), population);
        router->Init(building.get());
    }

    std::unique_ptr<Building> building;
    Population population{TestContext()}; // outlives the routers that read it
    std::unique_ptr<QuickestPathRouter> router;
    int north = -1;
    int east = -1;
};

TEST_F(QuickestLHall, RedirectInAJamTakesTheQuickestVisibleExit)
{
    struct Case {
        std::string name;
        int current;  // 0 north, 1 east
        double v0;    // desired speed of the jammed pedestrian
        int blockers; // pedestrians between it and the east exit
        int goal;     // final destination (transition id), -1 the nearest exit
        int expected; // 0 north, 1 east
    };
    const Case cases[] = {
        {"hidden current exit: the visible finite one", 0, 1.25, 0, -1, 1},
        {"visible exit hidden by five pedestrians: unchanged", 0, 1.25, 5, -1, 0},
        {"zero desired speed, every time infinite: unchanged", 0, 0.0, 0, -1, 0},
        {"current exit already the quickest: unchanged", 1, 1.25, 0, -1, 1},
        {"goal north exit: the east exit is no candidate", 0, 1.25, 0, 1, 0},
        {"goal east exit: taken", 0, 1.25, 0, 2, 1},
    };
    const Point pos(9.0, 3.5);
    const Point eastCentre(10.0, 2.0);
    for (const Case& c : cases) {
        router.reset();
        SetUp();
        if (c.goal != -1) {
            router = std::make_unique<QuickestPathRouter>(TestContext(), population);
            router->AddFinalDestinationID(c.goal);
            router->Init(building.get());
        }
        const int ids[] = {north, east};
        Pedestrian* ped = AddPed(building.get(), population, 1, pos, Point(), c.v0, ids[c.current]);
        ped->SetFinalDestination(c.goal);
        for (int k = 0; k < c.blockers; k++) {
            const double along = 0.2 + 0.15 * k; // 0.2 .. 0.8 of the way
            AddPed(building.get(), population, 10 + k, pos + (eastCentre - pos) * along, Point(), 1.25, north);
        }
        router->Redirect(ped);
        EXPECT_EQ(ped->GetExitIndex(), ids[c.expected]) << c.name;
        EXPECT_EQ(ped->GetExitLine()->GetUniqueID(), ids[c.expected]) << c.name;
    }
}

TEST_F(QuickestLHall, TheLineByLineChoiceRedirectsAPedestrianThatFeelsJammed)
{
    Pedestrian* ped = AddPed(building.get(), population, 1, Point(9.0, 3.5), Point(), 1.25, north);
    // Not on a line: the remembered exit, no jam yet.
    EXPECT_EQ(router->FindExitLineByLine(ped), north);
    for (int i = 0; i < 501; i++) // 5.01 s at speed zero, more than the 5 s of patience
        ped->UpdateTimeInJam();
    ASSERT_TRUE(ped->IsFeelingLikeInJam());
    // The result is the exit it now heads for.
    EXPECT_EQ(router->FindExitLineByLine(ped), east);
    EXPECT_EQ(ped->GetExitIndex(), east);
    EXPECT_FALSE(ped->IsFeelingLikeInJam());
}

// On threads (the rerouting pass), a choice that would build the way points of a subroom, or
// the first choice for a pedestrian the quickest path router has not seen, changes nothing and
// is left for the list order; once that is done, the same choice is made on threads.
TEST_F(QuickestLHall, OnThreadsAChoiceThatNeedsTheListOrderChangesNothing)
{
    GlobalRouter global{TestContext()};
    global.Init(building.get());
    EXPECT_TRUE(global.ChoosesAlone());
    EXPECT_FALSE(global.ReadsOtherRoutes());
    // North is hidden behind the inner corner from both.
    Pedestrian* a = AddPed(building.get(), population, 1, Point(9.0, 3.5), Point(), 1.25, north);
    Pedestrian* b = AddPed(building.get(), population, 2, Point(8.5, 3.5), Point(), 1.25, north);
    global.SetOnThreads(true);
    EXPECT_THROW(global.FindExit(a), Router::NeedsListOrder);
    EXPECT_EQ(a->GetExitIndex(), north);
    EXPECT_EQ(a->GetDestinationCount(), 1);
    global.SetOnThreads(false);
    EXPECT_EQ(global.FindExit(a), east);
    global.SetOnThreads(true);
    EXPECT_EQ(global.FindExit(b), east);
    EXPECT_EQ(b->GetExitIndex(), east);
    global.SetOnThreads(false);

    EXPECT_TRUE(router->ChoosesAlone());
    EXPECT_TRUE(router->ReadsOtherRoutes());
    router->BeginPassOnThreads(0.0);
    router->SetOnThreads(true);
    EXPECT_THROW(router->FindExit(a), Router::NeedsListOrder);
    EXPECT_EQ(router->GetChosenExit(a), -1);
    EXPECT_EQ(a->GetDestinationCount(), 2);
    router->SetOnThreads(false);
    EXPECT_EQ(router->FindExit(a), east);
    EXPECT_EQ(router->GetChosenExit(a), east);
    router->EndPassOnThreads();
}

// An exit of the other subroom, in plain sight through the crossing, is no redirection target.
TEST(QuickestTwoSubrooms, RedirectKeepsToExitsOfTheOwnSubroom)
{
    auto building = LoadTestBuilding("quickest_twosubrooms.xml");
    const int east = building->GetAllTransitions().at(2)->GetUniqueID();
    Population population{TestContext()}; // outlives the router
    QuickestPathRouter router(TestContext(), population);
    router.Init(building.get());
    auto addPed = [&](int id, const Point& pos, const Point& v) {
        auto ped = std::make_unique<Pedestrian>();
        ped->SetID(id);
        ped->SetPos(pos);
        ped->SetV(v);
        ped->SetV0Norm(1.25);
        ped->SetExitIndex(east);
        ped->SetExitLine(building->GetAllTransitions().at(2));
        return Place(building.get(), population, 0, 1, std::move(ped));
    };
    // A slow queue at the east exit: 2.8 s to it, 10 s through it; the west exit is 4.8 s away.
    Pedestrian* ped = addPed(1, Point(6.0, 2.0), Point());
    addPed(2, Point(9.5, 2.0), Point(0.05, 0.0));
    EXPECT_GT(router.GetEstimatedTravelTimeVia(ped, east), 12.0);
    router.Redirect(ped);
    EXPECT_EQ(ped->GetExitIndex(), east);
    EXPECT_EQ(ped->GetExitLine()->GetUniqueID(), east);
}

// Exit choice by travel time across rooms, in the hall of two subrooms: from (7.5, 2) in the
// east subroom the east exit is 2.5 m away (2 s at 1.25 m/s), the west exit 7.5 m through the
// crossing (6 s). Waiting at the east exit: those heading for it nearer to it, divided by its
// capacity 1.33 persons/(m s) x 2 m.
class QuickestTravelTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        building = LoadTestBuilding("quickest_twosubrooms.xml");
        Empty(population, *building);
        crossing = building->GetAllCrossings().at(1)->GetUniqueID();
        east = building->GetAllTransitions().at(2)->GetUniqueID();
        router = std::make_unique<QuickestPathRouter>(TestContext(), population);
        router->Init(building.get());
    }
    Pedestrian* Add(int id, const Point& pos, int exit)
    {
        auto ped = std::make_unique<Pedestrian>();
        ped->SetID(id);
        ped->SetPos(pos);
        ped->SetV0Norm(1.25);
        ped->SetClock(&clock);
        if (exit != -1) {
            ped->SetExitIndex(exit);
            ped->SetExitLine(building->GetAllTransitions().at(2));
        }
        return Place(building.get(), population, 0, 1, std::move(ped));
    }
    // n pedestrians heading for the east exit, within 1 m of it.
    void Queue(int n, int firstID)
    {
        for (int k = 0; k < n; ++k)
            Add(firstID + k, Point(9.1 + 0.2 * (k % 4), 1.3 + 0.35 * (k / 4)), east);
    }
    Clock clock;
    std::unique_ptr<Building> building;
    Population population{TestContext(), &clock}; // outlives the routers that read it
    std::unique_ptr<QuickestPathRouter> router;
    int crossing = -1;
    int east = -1;
};

TEST_F(QuickestTravelTime, TheQueueAtTheNearExitSendsPedestriansToTheFarOneThroughTheOtherSubroom)
{
    const struct {
        int queue;      // pedestrians heading for the east exit before this one
        bool viaWest;   // expected: through the crossing to the west exit
    } cases[] = {
        {0, false},  // 2 s against 6 s
        {8, false},  // 2 + 8 / 2.66 = 5.0 s against 6 s
        {16, true},  // 2 + 16 / 2.66 = 8.0 s against 6 s
    };
    for (const auto& c : cases) {
        SetUp();
        Pedestrian* ped = Add(1, Point(7.5, 2.0), -1);
        Queue(c.queue, 10);
        const double eastTime = router->RouteTime(ped, ped->GetPos(), east, east);
        EXPECT_NEAR(eastTime, 2.0 + c.queue / 2.66, 1e-9) << c.queue;
        EXPECT_NEAR(router->RouteTime(ped, ped->GetPos(), crossing, building->GetAllTransitions().at(1)->GetUniqueID()),
                    6.0, 1e-9);
        EXPECT_EQ(router->FindExit(ped), c.viaWest ? crossing : east) << c.queue;
        EXPECT_EQ(ped->GetExitIndex(), c.viaWest ? crossing : east) << c.queue;
        EXPECT_EQ(router->GetChosenExit(ped),
                  building->GetAllTransitions().at(c.viaWest ? 1 : 2)->GetUniqueID()) << c.queue;
    }
}

TEST_F(QuickestTravelTime, AChoiceIsLookedAtAgainOnlyAfterTheIntervalAndChangedOnlyForAClearGain)
{
    const struct {
        int grown;         // the queue after the first choice (8 before it)
        double later;      // s: the time of the second look
        bool switched;     // expected: now through the crossing
    } cases[] = {
        {16, 1.0, false},  // before the interval of 2 s: not looked at
        {16, 2.0, true},   // 8 s against 6 s: quicker by more than 10 % and 1 s
        {12, 2.0, false},  // 6.5 s against 6 s: not enough
    };
    for (const auto& c : cases) {
        SetUp();
        clock.Set(0.0);
        Pedestrian* ped = Add(1, Point(7.5, 2.0), -1);
        Queue(8, 10);
        ASSERT_EQ(router->FindExit(ped), east);
        Queue(c.grown - 8, 100);
        clock.Set(c.later);
        EXPECT_EQ(router->FindExit(ped), c.switched ? crossing : east) << c.grown << " at " << c.later << " s";
    }
}
