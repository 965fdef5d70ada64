#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "common/DynamicsWorld.h"
#include "common/TestLog.h"
#include "building/Crossing.h"
#include "building/Transition.h"
#include "model/CollisionFreeSpeedModel.h"
#include "model/DirectionMinSeperation.h"
#include "model/GCFMModel.h"
#include "model/OperationalModel.h"

// Whole steps of both operational models beside the point where two doors meet
// (tests/data/dynamics/doors_meet.xml): the crossing from the landing into the bay and the annex
// door meet at (0, 3). A pedestrian heading for the annex door walks towards that point, its
// nearest on the door, and is carried or pushed across the door line just below it, through the
// crossing into the bay. Its subroom must change only through the door it went through.
namespace {

struct ModelCase {
    const char* name;
    bool collisionFree; // the collision-free speed model, else the force model
};

// The parameter as ctest shows it beside the test name: stable text, not the bytes.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class DoorEndsRun : public testing::TestWithParam<ModelCase> {
protected:
    void SetUp() override
    {
        building = LoadDynamicsBuilding("doors_meet.xml");
        router.SetRoute(0, building->GetTransition(1));       // the landing: the annex door
        router.SetRoute(1, building->GetAllCrossings().at(0)); // the bay: back to the landing
        router.SetRoute(1000, building->GetTransition(2));    // the annex: the exit
        if (GetParam().collisionFree)
            model = std::make_unique<CollisionFreeSpeedModel>(&nearest, CollisionFreeSpeedModel::Parameters());
        else
            model = std::make_unique<GCFMModel>(TestContext(), &nearest, 0.4, 0.2, 2.0, 2.0, 0.1, 0.1, 3.0, 3.0);
    }

    SubRoom* Sub(const Pedestrian& p) const { return building->GetRoom(p.GetRoomID())->GetSubRoom(p.GetSubRoomID()); }

    // Whether a door of `from` leads to `to` and lies within a step (metres) of pos.
    static bool DoorBetween(const SubRoom& from, const SubRoom& to, const Point& pos)
    {
        auto links = [&](const Crossing* door) {
            const bool joins = (door->GetSubRoom1() == &from && door->GetSubRoom2() == &to) ||
                               (door->GetSubRoom2() == &from && door->GetSubRoom1() == &to);
            return joins && door->DistTo(pos) <= 0.05;
        };
        for (const Crossing* c : from.GetAllCrossings())
            if (links(c))
                return true;
        for (const Transition* t : from.GetAllTransitions())
            if (links(t))
                return true;
        return false;
    }

    DirectionMinSeperation nearest; // the nearest point of the door: its end for those beside it
    std::unique_ptr<OperationalModel> model;
    std::unique_ptr<Building> building;
    FixedRouter router;
    Population population{TestContext()}; // destroyed first: its pedestrians refer to the router and the rooms
};

} // namespace

TEST_P(DoorEndsRun, SubroomsChangeOnlyThroughTheDoorCrossedAndEveryoneLeavesByTheExit)
{
    // Pedestrian 1 stands 1 cm inside the landing, 30 cm below the doors' meeting point, moving
    // to the east; pedestrian 2 close behind it on the west.
    Pedestrian* first = AddPedestrian(building.get(), population, &router, 1, 0, 0, Point(-0.01, 2.7), Point(0.6, 0.8));
    AddPedestrian(building.get(), population, &router, 2, 0, 0, Point(-0.33, 2.7));
    if (auto* speed = dynamic_cast<CollisionFreeSpeedModel*>(model.get()))
        speed->InitBodies(population);
    testing::internal::CaptureStdout();
    StartPedestrians(*building, population, 0.01);
    population.InitGrid(*building, 2.2);
    UpdatePedestrians(*building, population); // as the run does before its first step
    const SubRoom* bay = building->GetRoom(0)->GetSubRoom(1);
    bool firstInTheBay = false;
    std::map<int, const SubRoom*> was;
    for (const auto& p : population.GetAll())
        was[p->GetID()] = Sub(*p);

    Clock clock(0.01);
    std::string fault;
    int step = 1;
    for (; step <= 4000 && !population.GetAll().empty() && fault.empty(); ++step) {
        clock.Advance();
        model->Step(clock, *building, population);
        UpdatePedestrians(*building, population);
        population.RebuildGrid();
        for (const auto& p : population.GetAll()) {
            SubRoom* now = Sub(*p);
            const std::string at = "pedestrian " + std::to_string(p->GetID()) + " after step " + std::to_string(step) +
                                   " at (" + std::to_string(p->GetPos().GetX()) + ", " +
                                   std::to_string(p->GetPos().GetY()) + ")";
            if (!now->IsInSubRoom(p.get()))
                fault = at + " stands outside its subroom " + std::to_string(p->GetUniqueRoomID());
            else if (now != was[p->GetID()] && !DoorBetween(*was[p->GetID()], *now, p->GetPos()))
                fault = at + " changed its subroom away from a door between the two";
            was[p->GetID()] = now;
            firstInTheBay = firstInTheBay || (p.get() == first && now == bay);
        }
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(fault, "");
    EXPECT_TRUE(firstInTheBay) << "pedestrian 1 never went through the crossing beside the annex door";
    EXPECT_TRUE(population.GetAll().empty()) << "after " << step << " steps";
    EXPECT_NE(out.find("deleting 1\n"), std::string::npos);
    EXPECT_NE(out.find("deleting 2\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Models, DoorEndsRun,
                         testing::Values(ModelCase{"forceModel", false}, ModelCase{"collisionFreeSpeed", true}),
                         [](const testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });
