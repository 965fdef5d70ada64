#include <gtest/gtest.h>

#include "common/DynamicsWorld.h"

#include <memory>
#include <set>
#include <string>

#include "common/TestLog.h"
#include "building/Building.h"
#include "building/Crossing.h"
#include "building/Hline.h"
#include "geometry/Line.h"
#include "building/Obstacle.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "agent/Pedestrian.h"
#include "routing/GraphRouter.h"
#include "agent/RoutingEngine.h"
#include "routing/RoutingGraph.h"
#include "routing/RoutingLoader.h"

namespace {

const std::string kGraphData = std::string(ZEN_TEST_DATA) + "/graph/";

// A building of tests/data/graph with pedestrians placed by hand, all served by one graph router.
class GraphWorld : public ::testing::Test {
protected:
    void Load(const std::string& geometry, const std::string& routing = "")
    {
        building = std::make_unique<Building>(TestContext());
        building->LoadBuilding(kGraphData + geometry);
        building->AddSurroundingRoom();
        building->InitGeometry();
        RoutingLoader files(TestContext(), *building, nullptr);
        files.LoadTraffic("");
        files.LoadRouting(routing.empty() ? "" : kGraphData + routing);
        // Those of an earlier building leave: the listing fits this one.
        for (const std::unique_ptr<Pedestrian>& ped : population.GetAll())
            ped->ScheduleRemoval();
        population.RemoveScheduled(*building);
    }

    // The three-exit hall with its west exit closed, the router initialised on it.
    void LoadHallWithWestClosed()
    {
        Load("three_exits.xml");
        transition(3)->Close();
        router.Init(building.get());
    }

    Transition* transition(int fileID) const { return building->GetAllTransitions().at(fileID); }
    int uid(int transitionFileID) const { return transition(transitionFileID)->GetUniqueID(); }
    int crossing() const { return building->GetAllCrossings().at(1)->GetUniqueID(); }

    // A pedestrian at (x, y) in subroom s of room 0, owned by the population.
    Pedestrian* Add(int id, int s, double x, double y)
    {
        auto owned = std::make_unique<Pedestrian>();
        Pedestrian* ped = owned.get();
        ped->SetID(id);
        ped->SetRoomID(0, building->GetRoom(0)->GetCaption());
        ped->SetSubRoomID(s);
        ped->SetPos(Point(x, y));
        ped->SetRouter(&router);
        population.Add(std::move(owned));
        population.Enter(*ped);
        population.ListMembers(*building);
        return ped;
    }

    // The grid over the placed pedestrians, as the set-up builds it before the run.
    void StartRun() { population.InitGrid(*building, -1.0); }

    void KnowsClosed(Pedestrian* ped, int door, double t)
    {
        clock.Set(t);
        ped->AddKnownClosedDoor(door);
    }

    GraphRouter router{TestContext(), population}; // reads the population declared below, which it outlives
    std::unique_ptr<Building> building;
    Clock clock;
    Population population{TestContext(), &clock}; // destroyed first: its pedestrians refer to the router
};

} // namespace

TEST_F(GraphWorld, InitKeepsDoorsClosedByTheTrafficFileInTheFullGraph)
{
    LoadHallWithWestClosed();
    EXPECT_FALSE(transition(3)->IsOpen()); // the building keeps the state
    EXPECT_TRUE(transition(4)->IsOpen());
    RoutingGraph* full = router.GetStorage().GetGraph({});
    ASSERT_NE(full->GetVertex(uid(3)), nullptr);
    EXPECT_TRUE(full->GetVertex(uid(3))->exit);
    EXPECT_EQ(router.GetStorage().GetNumberOfGraphs(), 1u);
}

TEST_F(GraphWorld, InitClosesTheSiteDoorOnlyWhereThereIsOne)
{
    struct Case {
        const char* geometry;
        const char* out;      // standard output of Init
        bool northOpenAfter;  // state of transition 4 after Init
        const char* logLine;  // expected in the log
    };
    const Case cases[] = {
        {"three_exits.xml", "", true,
         "INFO: \tGraph router: no transition captioned \"200E Normal Exit E3\", no door is closed now"},
        {"site_door.xml", "1\n0\n", false, "INFO: \tGraph router: initialising on the building"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        GraphRouter r(TestContext(), population);
        Load(c.geometry);
        TheTestLog().Clear();
        testing::internal::CaptureStdout();
        r.Init(building.get());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_NE(TheTestLog().Text().find(c.logLine), std::string::npos) << TheTestLog().Text();
        EXPECT_EQ(transition(4)->IsOpen(), c.northOpenAfter);
        // Closed in the building, present in the full graph: found closed on site.
        EXPECT_NE(r.GetStorage().GetGraph({})->GetVertex(uid(4)), nullptr);
    }
}

TEST_F(GraphWorld, ClosedDoorIsDiscoveredWithinHalfAMetre)
{
    struct Case {
        double distance; // metres from the closed west exit
        bool learns;
    };
    const Case cases[] = {{0.4, true}, {0.49, true}, {0.5, false}, {0.6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        LoadHallWithWestClosed();
        Pedestrian* p = Add(1, 0, c.distance, 2.0);
        StartRun();
        clock.Set(10.0);
        ASSERT_EQ(p->FindRoute(), 1);
        ASSERT_EQ(p->GetExitIndex(), uid(3)); // the nearest exit

        EXPECT_EQ(p->FindRoute(), 1);
        if (c.learns) {
            EXPECT_EQ(p->GetKnownClosedDoors(), std::set<int>{uid(3)});
            // Rerouted in the same call, on the graph without the west exit.
            EXPECT_EQ(p->GetExitIndex(), uid(4));
            EXPECT_EQ(p->GetExitLine(), transition(4));
        } else {
            EXPECT_EQ(p->DoorKnowledgeCount(), 0);
            EXPECT_EQ(p->GetExitIndex(), uid(3));
        }
    }
}

TEST_F(GraphWorld, KnowledgeIsSharedWithinTwoMetresInTheSameSubroomOnly)
{
    LoadHallWithWestClosed();
    Pedestrian* p = Add(1, 0, 3.5, 2.0);
    Pedestrian* near = Add(2, 0, 3.5, 0.1);   // 1.9 m
    Pedestrian* far = Add(3, 0, 1.4, 2.0);    // 2.1 m
    Pedestrian* beyond = Add(4, 1, 5.3, 2.0); // 1.8 m, other subroom
    Pedestrian* same = Add(5, 0, 3.0, 2.0);   // 0.5 m, knows what p knows
    StartRun();
    KnowsClosed(p, uid(3), 10.0);
    KnowsClosed(same, uid(3), 10.0);
    KnowsClosed(near, uid(4), 10.0); // shareable, but not passed back to p
    clock.Set(20.0);
    for (Pedestrian* q : {p, near, far, beyond, same})
        ASSERT_EQ(q->FindRoute(), 1);
    ASSERT_EQ(near->GetExitIndex(), uid(3));
    const int farRoutes = far->GetDestinationCount();
    const int beyondRoutes = beyond->GetDestinationCount();
    const int sameRoutes = same->GetDestinationCount();

    ASSERT_EQ(p->FindRoute(), 1);
    EXPECT_EQ(near->GetKnownClosedDoors(), (std::set<int>{uid(3), uid(4)}));
    EXPECT_EQ(near->GetExitIndex(), crossing()); // both exits of its subroom closed
    EXPECT_EQ(near->GetExitLine(), building->GetAllCrossings().at(1));
    EXPECT_EQ(far->DoorKnowledgeCount(), 0);
    EXPECT_EQ(beyond->DoorKnowledgeCount(), 0);
    EXPECT_EQ(far->GetDestinationCount(), farRoutes);
    EXPECT_EQ(beyond->GetDestinationCount(), beyondRoutes);
    EXPECT_EQ(same->GetDestinationCount(), sameRoutes); // same knowledge: not rerouted
    EXPECT_EQ(p->GetKnownClosedDoors(), std::set<int>{uid(3)});
}

TEST_F(GraphWorld, ClosureSeenAt3Point4IsPassedOnAfter4Point5AndAgainAfter5Point5)
{
    LoadHallWithWestClosed();
    Pedestrian* p = Add(1, 0, 0.4, 2.0);
    Pedestrian* q = Add(2, 0, 1.4, 2.0); // 1 m from p
    Pedestrian* r = Add(3, 0, 3.2, 2.0); // 1.8 m from q, 2.8 m from p
    StartRun();
    clock.Set(3.0);
    for (Pedestrian* ped : {p, q, r})
        ASSERT_EQ(ped->FindRoute(), 1);
    const std::set<int> west{uid(3)};

    struct Step {
        double t;
        Pedestrian* caller;
        Pedestrian* receiver;
        bool knows; // the receiver's knowledge after the call
    };
    const Step steps[] = {
        {3.4, p, p, true},   // discovered, stored as 3 s
        {3.4, p, q, false},  // not shareable yet
        {4.5, p, q, false},  // not after 3 + 1.5 s yet
        {4.51, p, q, true},  // stored as 4 s
        {4.51, q, r, false}, // the receiver waits too
        {5.5, q, r, false},
        {5.51, q, r, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "t = " << s.t << ", pedestrian " << s.receiver->GetID());
        clock.Set(s.t);
        ASSERT_EQ(s.caller->FindRoute(), 1);
        EXPECT_EQ(s.receiver->GetKnownClosedDoors() == west, s.knows);
    }
    EXPECT_EQ(q->GetExitIndex(), uid(4));
}

TEST_F(GraphWorld, PedestriansLeftWithoutARouteWhileSharingAreRemovedAfterTheUpdate)
{
    LoadHallWithWestClosed();
    Pedestrian* p = Add(1, 0, 0.4, 2.0);
    Pedestrian* q = Add(2, 0, 1.0, 2.0);
    Pedestrian* bystander = Add(3, 1, 8.0, 2.0);
    StartRun();
    KnowsClosed(p, uid(4), 1.0);
    KnowsClosed(p, uid(5), 1.0);
    KnowsClosed(q, uid(3), 1.0);
    for (Pedestrian* ped : {p, q, bystander})
        ASSERT_EQ(ped->FindRoute(), 1);
    ASSERT_EQ(p->GetExitIndex(), uid(3)); // its last hope

    // p finds the west exit closed: no exit is left for p itself, nor for q once told.
    clock.Set(10.0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(p->FindRoute(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DELETE 1\nDELETE 2\n");
    // Nothing is removed inside the call: both are still listed and readable.
    EXPECT_EQ(population.GetAll().size(), 3u);
    EXPECT_EQ(population.Members().Of(0, 0).size(), 2u);
    EXPECT_EQ(p->GetKnownClosedDoors().size(), 3u);
    EXPECT_EQ(q->GetKnownClosedDoors().size(), 3u);
    // Until then their routing calls keep their routes.
    EXPECT_EQ(q->FindRoute(), 1);

    UpdatePedestrians(*building, population);
    ASSERT_EQ(population.GetAll().size(), 1u);
    EXPECT_EQ(population.GetAll()[0].get(), bystander);
    EXPECT_EQ(population.Members().Of(0, 0).size(), 0u);
    EXPECT_EQ(population.GetNumberRemovedWithoutExit(), 2);
    EXPECT_EQ(bystander->GetExitIndex(), uid(5));
}

TEST_F(GraphWorld, TheSameClosedSetGivesTheSameGraph)
{
    LoadHallWithWestClosed();
    RoutingGraphStorage& storage = router.GetStorage();
    RoutingGraph* full = storage.GetGraph({});
    RoutingGraph* west = storage.GetGraph({uid(3)});
    EXPECT_NE(west, full);
    EXPECT_EQ(storage.GetGraph({uid(3)}), west);
    RoutingGraph* both = storage.GetGraph({uid(3), uid(4)});
    EXPECT_NE(both, west);
    EXPECT_EQ(storage.GetGraph({uid(4), uid(3)}), both);
    EXPECT_EQ(storage.GetNumberOfGraphs(), 3u);
    EXPECT_EQ(west->GetVertex(uid(3)), nullptr);
    EXPECT_NE(full->GetVertex(uid(3)), nullptr);
    EXPECT_EQ(both->GetAllVertexes().size(), 2u);

    // A pedestrian without knowledge routes on the full graph: to the closed west exit.
    Pedestrian* p = Add(1, 0, 1.0, 2.0);
    ASSERT_EQ(p->FindRoute(), 1);
    EXPECT_EQ(p->GetExitIndex(), uid(3));
    EXPECT_EQ(storage.GetNumberOfGraphs(), 3u);
}

TEST_F(GraphWorld, RoutesFromWhereItStandsWhenItsLinesAreNotInItsGraph)
{
    LoadHallWithWestClosed();
    Pedestrian* p = Add(1, 0, 4.5, 2.0);
    StartRun();
    KnowsClosed(p, uid(3), 1.0);
    KnowsClosed(p, uid(4), 1.0);
    ASSERT_EQ(p->FindRoute(), 1);
    ASSERT_EQ(p->GetExitIndex(), crossing());

    // Passed the crossing, then told it is closed: the line just passed has no vertex.
    KnowsClosed(p, crossing(), 2.0);
    p->SetSubRoomID(1);
    p->SetPos(Point(5.5, 2.0));
    EXPECT_EQ(p->FindRoute(), 1);
    EXPECT_EQ(p->GetExitIndex(), uid(5));
    EXPECT_EQ(p->GetExitLine(), transition(5));

    // Mental map forgotten in the same subroom (relocation): routed from where it stands.
    p->ClearMentalMap();
    EXPECT_EQ(p->FindRoute(), 1);
    EXPECT_EQ(p->GetExitIndex(), uid(5));
}

TEST_F(GraphWorld, NoWayOutFailsTheFirstRoutingAndRemovesLater)
{
    LoadHallWithWestClosed();
    Pedestrian* first = Add(1, 0, 2.0, 2.0);
    Pedestrian* later = Add(2, 0, 2.5, 2.0);
    for (const int door : {uid(3), uid(4), uid(5)})
        KnowsClosed(first, door, 1.0);
    TheTestLog().Clear();
    EXPECT_EQ(first->FindRoute(), -1);
    EXPECT_NE(TheTestLog().Text().find("ERROR: \t Pedestrian  [1] can't find a exit.at X=2.000000 Y = 2.000000 "
                                       "Removed Pedestrian.\n"),
              std::string::npos)
        << TheTestLog().Text();
    // The set-up removes such a pedestrian before the run.
    testing::internal::CaptureStdout();
    population.DeletePedFromSim(*building, first);
    testing::internal::GetCapturedStdout();
    StartRun();

    ASSERT_EQ(later->FindRoute(), 1);
    for (const int door : {uid(3), uid(4), uid(5)})
        KnowsClosed(later, door, 1.0);
    TheTestLog().Clear();
    testing::internal::CaptureStdout();
    EXPECT_EQ(later->FindRoute(), 1); // not -1, which would end the run
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DELETE 2\n");
    // Logged as every other removal: counted as not evacuated, with its reason.
    EXPECT_NE(TheTestLog().Text().find("pedestrian [2] removed at t="), std::string::npos);
    EXPECT_NE(TheTestLog().Text().find("not evacuated: no route in the graph router"), std::string::npos);
    testing::internal::CaptureStdout();
    UpdatePedestrians(*building, population);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(population.GetNumberRemovedWithoutExit(), 1);
}

TEST_F(GraphWorld, ReachingAHelpLineRoutesOnToTheNextLineOfThePath)
{
    Load("lshape_hline.xml", "lshape_hline_routing.xml");
    router.Init(building.get());
    const int corner = building->GetAllHlines().at(1)->GetUniqueID();
    const int end = building->GetAllHlines().at(2)->GetUniqueID();
    Pedestrian* p = Add(1, 0, 1.0, 9.5);
    StartRun();
    ASSERT_EQ(p->FindRoute(), 1);
    ASSERT_EQ(p->GetExitIndex(), end);

    p->SetPos(Point(1.0, 9.05)); // not there yet
    ASSERT_EQ(p->FindRoute(), 1);
    EXPECT_EQ(p->GetExitIndex(), end);
    p->SetPos(Point(1.0, 9.0));
    ASSERT_EQ(p->FindRoute(), 1);
    EXPECT_EQ(p->GetExitIndex(), corner);
    p->SetPos(Point(1.0, 1.0));
    ASSERT_EQ(p->FindRoute(), 1);
    EXPECT_EQ(p->GetExitIndex(), uid(1));
    EXPECT_EQ(p->GetExitLine(), transition(1));
}

// A pedestrian that sees no line of the graph leading out (the pillar or the subroom's own corner
// hides the door) is sent around the corner along the way points, then to the door once it sees
// the door's centre, and leaves. Here it walks 0.1 m per step straight at the centre of its line,
// and the building update reroutes it.
TEST_F(GraphWorld, APedestrianHiddenFromEveryDoorWalksAroundTheCornerAndLeaves)
{
    struct Case {
        const char* geometry; // in tests/data/integrity
        Point start;
    };
    const Case cases[] = {
        {"pillar.xml", Point(6.2, 5.0)}, // right behind the pillar, seen from the door
        {"pillar.xml", Point(1.5, 4.8)}, // far behind it: glimpses a door end before it is round
        {"lshape.xml", Point(2.0, 9.0)}, // up the arm that the inward corner (4, 4) hides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.geometry << " from (" << c.start.GetX() << ", " << c.start.GetY() << ")");
        GraphRouter r(TestContext(), population);
        Load("../integrity/" + std::string(c.geometry));
        r.Init(building.get());
        const Transition* exit = transition(0);
        Pedestrian* p = Add(1, 0, c.start.GetX(), c.start.GetY());
        p->SetRouter(&r);
        SubRoom* sub = building->GetRoom(0)->GetSubRoom(0);
        StartRun();

        TheTestLog().Clear();
        ASSERT_EQ(p->FindRoute(), 1);
        EXPECT_EQ(TheTestLog().Text().find("can't find a exit"), std::string::npos);
        // Its first line is a way point's, none of the building's.
        const Hline* first = dynamic_cast<const Hline*>(p->GetExitLine());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetCaption(), "way point");
        EXPECT_EQ(r.GetStorage().GetGraph({})->GetVertex(p->GetExitIndex()), nullptr);

        bool headedForTheDoor = false;
        bool crossedAWall = false;
        int steps = 0;
        testing::internal::CaptureStdout();
        for (; steps < 300 && !population.GetAll().empty(); ++steps) {
            headedForTheDoor = headedForTheDoor || p->GetExitLine() == exit;
            const Point from = p->GetPos();
            const Point to = from + (p->GetExitLine()->GetCentre() - from).Normalized() * 0.1;
            const Line move(from, to);
            for (const Wall& wall : sub->GetAllWalls())
                crossedAWall = crossedAWall || move.IntersectionWith(wall);
            for (const Obstacle* obstacle : sub->GetAllObstacles())
                for (const Wall& wall : obstacle->GetAllWalls())
                    crossedAWall = crossedAWall || move.IntersectionWith(wall);
            p->SetPos(to);
            clock.Set(0.1 * (steps + 1));
            UpdatePedestrians(*building, population); // leaves through the door, or is rerouted
        }
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(headedForTheDoor);
        EXPECT_FALSE(crossedAWall);
        EXPECT_TRUE(population.GetAll().empty()) << "still inside after " << steps << " steps";
        EXPECT_EQ(population.GetNumberRemovedWithoutExit(), 0);
        EXPECT_EQ(TheTestLog().Text().find("unknown exit"), std::string::npos) << TheTestLog().Text();
        EXPECT_LT(steps, 150); // a way round, not a wander
        building.reset(); // before the router that owns the way points
    }
}
