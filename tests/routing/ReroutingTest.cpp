#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "building/Crossing.h"
#include "building/Transition.h"
#include "common/DynamicsWorld.h"
#include "common/ExpectFatal.h"
#include "common/TestLog.h"

namespace {

// What a router saw when it was asked for a pedestrian.
struct Asked {
    int id;
    int subroom;      // the pedestrian's subroom id then
    bool listed;      // whether that subroom listed it then
    bool freshMemory; // whether it remembered no earlier exit then
    bool operator==(const Asked& o) const
    {
        return id == o.id && subroom == o.subroom && listed == o.listed && freshMemory == o.freshMemory;
    }
};

// Answers like FixedRouter and records every question.
class RecordingRouter : public FixedRouter {
public:
    RecordingRouter(const Building& building, const Population& population)
        : _building(building), _population(population)
    {
    }
    int FindExit(Pedestrian* p) override
    {
        const SubRoom* sub = _building.GetRoom(p->GetRoomID())->GetSubRoom(p->GetSubRoomID());
        const SubRoomIndex::Members listed = _population.Members().Of(*sub);
        asked.push_back({p->GetID(), p->GetSubRoomID(), std::find(listed.begin(), listed.end(), p) != listed.end(),
                         p->GetPath().empty()});
        return FixedRouter::FindExit(p);
    }
    std::vector<int> AskedIDs() const
    {
        std::vector<int> ids;
        for (const Asked& a : asked)
            ids.push_back(a.id);
        return ids;
    }
    std::vector<Asked> asked;

private:
    const Building& _building;
    const Population& _population;
};

// three_subrooms.xml: room 0 "hall" with subrooms 0 and 1 joined by crossing 0, exit transition
// 1 "exit_east" from subroom 1, transition 2 "door_north" from room 0 subroom 0 to room 1 "north".
class ReroutingTest : public testing::Test {
protected:
    void SetUp() override
    {
        building = LoadDynamicsBuilding("three_subrooms.xml");
        router = std::make_unique<RecordingRouter>(*building, population);
        router->SetRoute(0, building->GetAllCrossings().at(0)); // room 0 subroom 0
        router->SetRoute(1, building->GetTransition(1));        // room 0 subroom 1
        router->SetRoute(1000, building->GetTransition(2));     // room 1 subroom 0
    }
    Pedestrian* Add(int id, int room, int subroom, const Point& pos)
    {
        return AddPedestrian(building.get(), population, router.get(), id, room, subroom, pos);
    }
    void Start()
    {
        testing::internal::CaptureStdout();
        StartPedestrians(*building, population, 0.01);
        testing::internal::GetCapturedStdout();
        population.InitGrid(*building, 2.2);
    }
    // Who stands in that subroom, in the listing's order.
    std::vector<Pedestrian*> Listed(int room, int subroom)
    {
        population.ListMembers(*building);
        const SubRoomIndex::Members members = population.Members().Of(room, subroom);
        return std::vector<Pedestrian*>(members.begin(), members.end());
    }

    std::unique_ptr<Building> building;
    std::unique_ptr<RecordingRouter> router;
    Population population; // destroyed first: its pedestrians refer to the router and the rooms
};

} // namespace

TEST_F(ReroutingTest, FirstRoutesAreAskedInTheOrderTheSubroomsListThePedestrians)
{
    // Simulation order 1, 2, 3, 4; listed by room 1, room 0 subroom 1, room 0 subroom 0.
    Add(1, 1, 0, Point(5.0, 15.0));
    Add(2, 0, 1, Point(15.0, 5.0));
    Add(3, 0, 0, Point(2.0, 2.0));
    Add(4, 0, 1, Point(16.0, 5.0));
    Start();
    EXPECT_EQ(router->AskedIDs(), (std::vector<int>{3, 2, 4, 1}));
    // Everybody faces the first door and names the room that lists it.
    EXPECT_EQ(population.Find(1)->GetRoomCaption(), "north");
    EXPECT_EQ(population.Find(3)->GetRoomCaption(), "hall");
}

TEST_F(ReroutingTest, UnroutablePedestriansAreRemovedAtStartAndTheNextOneIsStillVisited)
{
    Add(1, 0, 0, Point(2.0, 2.0));
    Add(2, 0, 0, Point(3.0, 2.0));
    Pedestrian* third = Add(3, 0, 0, Point(4.0, 2.0));
    router->Refuse(1);
    router->Refuse(2);
    TheTestLog().Clear();
    Start();
    EXPECT_EQ(router->AskedIDs(), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(Listed(0, 0).size(), 1u);
    EXPECT_EQ(Listed(0, 0)[0], third);
    EXPECT_DOUBLE_EQ(third->Getdt(), 0.01);
    EXPECT_EQ(third->GetExitIndex(), building->GetAllCrossings().at(0)->GetUniqueID());
    EXPECT_EQ(population.GetAll().size(), 1u);
    EXPECT_EQ(population.GetNumberRemovedWithoutExit(), 2);
    EXPECT_NE(TheTestLog().Text().find("pedestrian [2] removed at t=0.00 s at (3.000000, 2.000000), not evacuated: "
                                       "no route"),
              std::string::npos);
}

namespace {
// Answers with an exit number but sets no exit line.
class LinelessRouter : public Router {
public:
    int FindExit(Pedestrian* p) override
    {
        p->SetExitIndex(1);
        return 1;
    }
    void Init(Building*) override {}
};
} // namespace

TEST_F(ReroutingTest, RouteWithoutExitLineEndsTheRunAtStart)
{
    LinelessRouter lineless;
    AddPedestrian(building.get(), population, &lineless, 4, 0, 0, Point(2.0, 2.0));
    EXPECT_FATAL(StartPedestrians(*building, population, 0.01),
                "ERROR: \tBuilding::InitPhiAllPeds\\(\\) pedestrian 4 has no exit line");
}

TEST_F(ReroutingTest, APushedOutPedestrianIsRoutedAfreshInItsNewSubroomBeforeItJoinsIt)
{
    Add(1, 0, 0, Point(2.0, 2.0));
    Pedestrian* pushed = Add(2, 0, 0, Point(9.8, 1.0));
    Start();
    pushed->SetPos(Point(10.5, 1.0)); // through the wall into subroom 1, far from the crossing
    router->asked.clear();
    testing::internal::CaptureStdout();
    population.CrossDoors(*building);
    testing::internal::GetCapturedStdout();
    // The crossing phase only takes it out of its subroom; no router is asked there.
    EXPECT_TRUE(router->asked.empty());
    EXPECT_EQ(Listed(0, 1).size(), 0u);

    Rerouting::Reroute(population, *building);
    // Relocated first, with a fresh memory, asked before its new subroom lists it; then asked
    // again with everybody, in simulation order.
    const std::vector<Asked> expected{{2, 1, false, true}, {1, 0, true, false}, {2, 1, true, false}};
    EXPECT_EQ(router->asked, expected);
    ASSERT_EQ(Listed(0, 1).size(), 1u);
    EXPECT_EQ(Listed(0, 1)[0], pushed);
    EXPECT_EQ(pushed->GetExitLine(), building->GetTransition(1));
    EXPECT_TRUE(population.TakePushedOut().empty());
}

TEST_F(ReroutingTest, APedestrianPushedOutOfItsRoomIsNotAskedAgain)
{
    Pedestrian* pushed = Add(1, 0, 0, Point(2.0, 9.8));
    Start();
    pushed->SetPos(Point(2.0, 10.3)); // in room 1, through the wall
    router->asked.clear();
    testing::internal::CaptureStdout();
    UpdatePedestrians(*building, population);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(router->asked.empty());
    EXPECT_TRUE(population.GetAll().empty());
    EXPECT_EQ(population.GetNumberRemovedWithoutExit(), 1);
}
