#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "common/DynamicsWorld.h"
#include "common/TestFiles.h"
#include "building/Crossing.h"
#include "building/Transition.h"

namespace {

// A router that, asked for the pedestrian with id `victim`, schedules that pedestrian (or
// `other`) for removal and then answers like FixedRouter.
class RemovingRouter : public FixedRouter {
public:
    RemovingRouter(Building* building, int victim) : _building(building), _victim(victim) {}
    int FindExit(Pedestrian* p) override
    {
        if (p->GetID() == _victim && _armed)
            _building->ScheduleRemoval(p);
        return FixedRouter::FindExit(p);
    }
    void Arm() { _armed = true; }

private:
    Building* _building;
    int _victim;
    bool _armed = false;
};

// three_subrooms.xml: room 0 with subrooms 0 and 1 joined by crossing 0, exit transition 1
// from subroom 1.
class PopulationTest : public testing::Test {
protected:
    void SetUp() override
    {
        building = LoadDynamicsBuilding("three_subrooms.xml");
        router = std::make_unique<RemovingRouter>(building.get(), 2);
        router->SetRoute(0, building->GetAllCrossings().at(0));
        router->SetRoute(1, building->GetTransition(1));
    }
    Pedestrian* Add(int id, int subroom, const Point& pos)
    {
        return AddPedestrian(building.get(), router.get(), id, 0, subroom, pos);
    }
    std::string Update()
    {
        testing::internal::CaptureStdout();
        building->Update();
        return testing::internal::GetCapturedStdout();
    }

    std::unique_ptr<Building> building;
    std::unique_ptr<RemovingRouter> router;
};

TEST_F(PopulationTest, TheBuildingListsItsPedestriansBeforeAnyGridExists)
{
    Pedestrian* a = Add(1, 0, Point(2.0, 2.0));
    Pedestrian* b = Add(2, 1, Point(15.0, 2.0));
    ASSERT_EQ(building->GetAllPedestrians().size(), 2u);
    EXPECT_EQ(building->GetAllPedestrians()[0], a);
    EXPECT_EQ(building->GetAllPedestrians()[1], b);
    EXPECT_EQ(building->GetGrid(), nullptr);
    building->AddPedestrian(a); // already owned: nothing changes
    EXPECT_EQ(building->GetAllPedestrians().size(), 2u);
}

TEST_F(PopulationTest, RemovalScheduledDuringTheUpdateTakesEffectAfterItsLoop)
{
    const std::string file = testing::TempDir() + "population_" + std::to_string(getpid()) + "_p0";
    Add(1, 0, Point(2.0, 2.0));
    Pedestrian* victim = Add(2, 0, Point(3.0, 2.0));
    Add(3, 1, Point(15.0, 2.0));
    building->InitPhiAllPeds(0.01);
    building->InitGrid(2.2);
    building->InitSavePedPathway(file);
    router->Arm();
    victim->SetPos(Point(10.2, 2.0)); // through the crossing during this step
    const std::string out = Update();

    // Relocated first, then asked by its router, which scheduled it: gone after the loop.
    ASSERT_EQ(building->GetAllPedestrians().size(), 2u);
    EXPECT_EQ(building->GetAllPedestrians()[0]->GetID(), 1);
    EXPECT_EQ(building->GetAllPedestrians()[1]->GetID(), 3);
    EXPECT_EQ(building->GetRoom(0)->GetSubRoom(0)->GetNumberOfPedestrians(), 1);
    EXPECT_EQ(building->GetRoom(0)->GetSubRoom(1)->GetNumberOfPedestrians(), 1);
    EXPECT_EQ(building->GetNumberRemovedWithoutExit(), 1);
    EXPECT_EQ(out.find("deleting"), std::string::npos) << out;
    // Not recorded as having left by a door.
    EXPECT_EQ(ReadFile(file), "##pedestrian ways\n#nomenclature roomid  caption\n#data room exit_id\n");

    // The next update goes on with the others; scheduling twice or a stranger changes nothing.
    Pedestrian stranger;
    building->ScheduleRemoval(&stranger);
    building->ScheduleRemoval(nullptr);
    Update();
    EXPECT_EQ(building->GetAllPedestrians().size(), 2u);
    EXPECT_EQ(building->GetNumberRemovedWithoutExit(), 1);
    std::remove(file.c_str());
}

TEST_F(PopulationTest, ScheduledBeforeTheUpdateIsNotAskedForARoute)
{
    Add(1, 0, Point(2.0, 2.0));
    Pedestrian* unroutable = Add(4, 0, Point(3.0, 2.0));
    building->InitPhiAllPeds(0.01);
    router->Refuse(4); // would end the run if it were asked
    building->ScheduleRemoval(unroutable);
    Update();
    ASSERT_EQ(building->GetAllPedestrians().size(), 1u);
    EXPECT_EQ(building->GetAllPedestrians()[0]->GetID(), 1);
    EXPECT_EQ(building->GetNumberRemovedWithoutExit(), 1);
}

TEST_F(PopulationTest, AnUnroutablePedestrianAtTheStartIsRemovedFromTheSimulation)
{
    Add(1, 0, Point(2.0, 2.0));
    Add(5, 0, Point(3.0, 2.0));
    router->Refuse(5);
    testing::internal::CaptureStdout();
    building->InitPhiAllPeds(0.01);
    // It belongs to the simulation from the distribution on, so it is found and deleted, and
    // it is not evacuated.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "deleting 5\n");
    ASSERT_EQ(building->GetAllPedestrians().size(), 1u);
    EXPECT_EQ(building->GetNumberRemovedWithoutExit(), 1);
}

} // namespace
