#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/Scratch.h"
#include "common/DynamicsWorld.h"
#include "common/TestFiles.h"
#include "building/Crossing.h"
#include "building/Transition.h"
#include "common/TestLog.h"

namespace {

// A router that, asked for the pedestrian with id `victim`, schedules that pedestrian for
// removal and then answers like FixedRouter.
class RemovingRouter : public FixedRouter {
public:
    explicit RemovingRouter(int victim) : _victim(victim) {}
    int FindExit(Pedestrian* p) override
    {
        if (p->GetID() == _victim && _armed)
            p->ScheduleRemoval();
        return FixedRouter::FindExit(p);
    }
    void Arm() { _armed = true; }

private:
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
        router = std::make_unique<RemovingRouter>(2);
        router->SetRoute(0, building->GetAllCrossings().at(0));
        router->SetRoute(1, building->GetTransition(1));
    }
    Pedestrian* Add(int id, int subroom, const Point& pos)
    {
        return AddPedestrian(building.get(), population, router.get(), id, 0, subroom, pos);
    }
    std::string Update()
    {
        testing::internal::CaptureStdout();
        UpdatePedestrians(*building, population);
        return testing::internal::GetCapturedStdout();
    }

    std::unique_ptr<Building> building;
    std::unique_ptr<RemovingRouter> router;
    Population population{TestContext()}; // destroyed first: its pedestrians refer to the router and the rooms
};

TEST_F(PopulationTest, TheBuildingListsItsPedestriansBeforeAnyGridExists)
{
    Pedestrian* a = Add(1, 0, Point(2.0, 2.0));
    Pedestrian* b = Add(2, 1, Point(15.0, 2.0));
    ASSERT_EQ(population.GetAll().size(), 2u);
    EXPECT_EQ(population.GetAll()[0].get(), a);
    EXPECT_EQ(population.GetAll()[1].get(), b);
    EXPECT_EQ(population.GetGrid(), nullptr);
    population.Add(nullptr); // nothing to own: nothing changes
    EXPECT_EQ(population.GetAll().size(), 2u);
    EXPECT_EQ(population.Find(2), b);
    EXPECT_EQ(population.Find(3), nullptr);
    EXPECT_TRUE(population.Owns(a));
    Pedestrian stranger;
    stranger.SetID(1);
    EXPECT_FALSE(population.Owns(&stranger));
}

TEST_F(PopulationTest, RemovalScheduledDuringTheUpdateTakesEffectAfterItsLoop)
{
    const std::string file = ScratchFile("population_p0");
    Add(1, 0, Point(2.0, 2.0));
    Pedestrian* victim = Add(2, 0, Point(3.0, 2.0));
    Add(3, 1, Point(15.0, 2.0));
    StartPedestrians(*building, population, 0.01);
    population.InitGrid(*building, 2.2);
    population.InitSavePedPathway(file);
    router->Arm();
    victim->SetPos(Point(10.2, 2.0)); // through the crossing during this step
    const std::string out = Update();

    // Relocated first, then asked by its router, which scheduled it: gone after the loop.
    ASSERT_EQ(population.GetAll().size(), 2u);
    EXPECT_EQ(population.GetAll()[0]->GetID(), 1);
    EXPECT_EQ(population.GetAll()[1]->GetID(), 3);
    EXPECT_EQ(population.Members().Of(0, 0).size(), 1u);
    EXPECT_EQ(population.Members().Of(0, 1).size(), 1u);
    EXPECT_EQ(population.GetNumberRemovedWithoutExit(), 1);
    EXPECT_EQ(out.find("deleting"), std::string::npos) << out;
    // Not recorded as having left by a door.
    EXPECT_EQ(ReadFile(file), "##pedestrian ways\n#nomenclature roomid  caption\n#data room exit_id\n");

    // The next update goes on with the others; a stranger marked for removal changes nothing.
    Pedestrian stranger;
    stranger.ScheduleRemoval();
    Update();
    EXPECT_EQ(population.GetAll().size(), 2u);
    EXPECT_EQ(population.GetNumberRemovedWithoutExit(), 1);
    std::remove(file.c_str());
}

TEST_F(PopulationTest, ScheduledBeforeTheUpdateIsNotAskedForARoute)
{
    Add(1, 0, Point(2.0, 2.0));
    Pedestrian* unroutable = Add(4, 0, Point(3.0, 2.0));
    StartPedestrians(*building, population, 0.01);
    router->Refuse(4); // would end the run if it were asked
    unroutable->ScheduleRemoval();
    Update();
    ASSERT_EQ(population.GetAll().size(), 1u);
    EXPECT_EQ(population.GetAll()[0]->GetID(), 1);
    EXPECT_EQ(population.GetNumberRemovedWithoutExit(), 1);
}

TEST_F(PopulationTest, AnUnroutablePedestrianAtTheStartIsRemovedFromTheSimulation)
{
    Add(1, 0, Point(2.0, 2.0));
    Add(5, 0, Point(3.0, 2.0));
    router->Refuse(5);
    testing::internal::CaptureStdout();
    StartPedestrians(*building, population, 0.01);
    // It belongs to the simulation from the distribution on, so it is found and deleted, and
    // it is not evacuated.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "deleting 5\n");
    ASSERT_EQ(population.GetAll().size(), 1u);
    EXPECT_EQ(population.GetNumberRemovedWithoutExit(), 1);
}

} // namespace
