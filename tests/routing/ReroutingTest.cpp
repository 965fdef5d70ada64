#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "agent/Pedestrian.h"
#include "agent/Router.h"
#include "base/FatalError.h"
#include "building/Building.h"
#include "building/Crossing.h"
#include "building/Transition.h"
#include "common/DynamicsWorld.h"
#include "common/ExpectFatal.h"
#include "common/TestLog.h"
#include "population/Population.h"
#include "routing/Rerouting.h"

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
    Population population{TestContext()}; // destroyed first: its pedestrians refer to the router and the rooms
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
    LinelessRouter() : Router(TestContext()) {}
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

    Rerouting::Reroute(population, *building, TheTestLog());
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

// The pass on threads.
namespace {

// A router whose choice for pedestrian id depends on the id alone: -1 (no route) for ids that
// are multiples of noRoute, the list order for multiples of listOrder (it writes a line there,
// as a real router's report would), the end of the run for the id fatalAt (in list order, as the
// routers do), an exception for the id failAt (wherever it is asked); otherwise it sets the exit
// index id + 1000. It records the thread of every choice and the ids chosen in list order.
class IdRouter : public Router {
public:
    IdRouter(bool alone, bool readsOthers) : Router(TestContext()), _alone(alone), _readsOthers(readsOthers) {}

    bool ChoosesAlone() const override { return _alone; }
    bool ReadsOtherRoutes() const override { return _readsOthers; }
    void Init(Building*) override {}
    void BeginPassOnThreads(double) override { ++begun; }
    void EndPassOnThreads() override { ++ended; }

    int FindExit(Pedestrian* p) override
    {
        const int id = p->GetID();
        {
            std::lock_guard<std::mutex> lock(_mutex);
            threads.insert(std::this_thread::get_id());
            if (!IsOnThreads())
                inListOrder.push_back(id);
        }
        if (id == failAt)
            throw std::runtime_error("IdRouter: no choice");
        if (id == fatalAt) {
            if (IsOnThreads())
                throw NeedsListOrder();
            Fatal("ERROR: \tno choice for %d", id);
        }
        if (listOrder > 0 && id % listOrder == 0) {
            if (IsOnThreads())
                throw NeedsListOrder();
            GetContext().Log().Write("IdRouter: %d chosen in list order", id);
        }
        if (noRoute > 0 && id % noRoute == 0)
            return -1;
        p->SetExitIndex(id + 1000);
        return id + 1000;
    }

    int noRoute = 0;
    int listOrder = 0;
    int fatalAt = -1;
    int failAt = -1;
    int begun = 0;
    int ended = 0;
    std::set<std::thread::id> threads;
    std::vector<int> inListOrder;

private:
    bool _alone;
    bool _readsOthers;
    std::mutex _mutex;
};

// A crowd of n pedestrians with ids 1..n; routers[k % size] serves pedestrian k.
void Fill(Population& population, int n, const std::vector<Router*>& routers)
{
    for (int id = 1; id <= n; ++id) {
        auto ped = std::make_unique<Pedestrian>();
        ped->SetID(id);
        ped->SetRouter(routers[static_cast<size_t>(id) % routers.size()]);
        population.Add(std::move(ped));
    }
}

// The ids of the log's removal lines, in the order written.
std::vector<int> RemovedIDs(const std::string& log)
{
    std::vector<int> ids;
    const std::string mark = "WARNING: \tpedestrian [";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
        ids.push_back(std::stoi(log.substr(at + mark.size())));
    return ids;
}

// The ids of the lines written by the router in list order, in the order written.
std::vector<int> ListOrderLines(const std::string& log)
{
    std::vector<int> ids;
    const std::string mark = "IdRouter: ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
        ids.push_back(std::stoi(log.substr(at + mark.size())));
    return ids;
}

struct PassCase {
    const char* name;
    int threads;      // of the population
    bool alone;       // the routers choose alone
    bool readsOthers; // and read the routes of others
    int routers;      // how many routers serve the crowd
    bool onThreads;   // the choices are expected on threads
};

class ReroutingPass : public testing::TestWithParam<PassCase> {};

} // namespace

TEST_P(ReroutingPass, ChoicesLinesAndRemovalsComeAsInListOrderWhereverTheChoicesAreMade)
{
    const PassCase& c = GetParam();
    const int n = 2000;
    std::vector<std::unique_ptr<IdRouter>> owned;
    std::vector<Router*> routers;
    for (int r = 0; r < c.routers; ++r) {
        owned.push_back(std::make_unique<IdRouter>(c.alone, c.readsOthers));
        owned.back()->noRoute = 7;
        owned.back()->listOrder = 5;
        routers.push_back(owned.back().get());
    }
    Building building{TestContext()}; // holds nobody: no one is pushed out
    Population population{TestContext()};
    population.SetThreads(c.threads);
    Fill(population, n, routers);
    // Marked before the pass: asked nothing, and not reported again.
    population.Find(14)->ScheduleRemoval();
    TheTestLog().Clear();

    Rerouting::Reroute(population, building, TheTestLog());

    std::vector<int> removed;   // expected: no route, in list order
    std::vector<int> listOrder; // expected lines of the choices left for the list order
    for (int id = 1; id <= n; ++id) {
        const Pedestrian* p = population.Find(id);
        if (id == 14) {
            EXPECT_EQ(p->GetExitIndex(), -1);
            continue;
        }
        if (id % 5 == 0)
            listOrder.push_back(id);
        if (id % 7 == 0) {
            removed.push_back(id);
            EXPECT_TRUE(p->IsScheduledForRemoval()) << id;
        } else {
            EXPECT_EQ(p->GetExitIndex(), id + 1000) << id;
            EXPECT_FALSE(p->IsScheduledForRemoval()) << id;
        }
    }
    const std::string& log = TheTestLog().Text();
    EXPECT_EQ(RemovedIDs(log), removed);
    EXPECT_EQ(ListOrderLines(log), listOrder);

    std::set<std::thread::id> threads;
    std::vector<int> inListOrder;
    for (const auto& router : owned) {
        threads.insert(router->threads.begin(), router->threads.end());
        inListOrder.insert(inListOrder.end(), router->inListOrder.begin(), router->inListOrder.end());
        EXPECT_EQ(router->begun, c.onThreads ? 1 : 0);
        EXPECT_EQ(router->ended, router->begun);
        EXPECT_FALSE(router->IsOnThreads());
    }
    std::sort(inListOrder.begin(), inListOrder.end());
    if (c.onThreads) {
        // Only the choices left for the list order are made on the calling thread afterwards.
        EXPECT_EQ(inListOrder, listOrder);
        EXPECT_GT(threads.size(), 1u);
    } else {
        EXPECT_EQ(threads.size(), 1u);
        EXPECT_EQ(inListOrder.size(), static_cast<size_t>(n - 1));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReroutingPass,
    testing::Values(PassCase{"aloneOnFourThreads", 4, true, false, 1, true},
                    PassCase{"twoAloneRouters", 4, true, false, 2, true},
                    PassCase{"readingOthersAlone", 4, true, true, 1, true},
                    PassCase{"readingOthersBesideAnother", 4, true, true, 2, false},
                    PassCase{"notAlone", 4, false, false, 1, false},
                    PassCase{"oneThread", 1, true, false, 1, false}),
    [](const testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

TEST(Rerouting, AChoiceThatEndsTheRunEndsItAtItsPlaceInTheList)
{
    for (const bool fatal : {true, false}) {
        SCOPED_TRACE(fatal ? "fatal in list order" : "exception on threads");
        IdRouter router(true, false);
        router.listOrder = 5;
        (fatal ? router.fatalAt : router.failAt) = 1201;
        Building building{TestContext()};
        Population population{TestContext()};
        population.SetThreads(4);
        Fill(population, 2000, {&router});
        TheTestLog().Clear();
        if (fatal) {
            EXPECT_FATAL_REPORTED(Rerouting::Reroute(population, building, TheTestLog()));
        } else {
            EXPECT_THROW(Rerouting::Reroute(population, building, TheTestLog()), std::runtime_error);
        }
        // The lines of the choices before it in the list are written, none after it.
        const std::string& log = TheTestLog().Text();
        const std::vector<int> lines = ListOrderLines(log);
        ASSERT_EQ(lines.size(), 240u);
        EXPECT_EQ(lines.front(), 5);
        EXPECT_EQ(lines.back(), 1200);
        if (fatal) {
            EXPECT_NE(log.find("IdRouter: 1200 chosen in list order\nERROR: \tno choice for 1201\n"),
                      std::string::npos);
        }
        EXPECT_EQ(router.begun, 1);
        EXPECT_EQ(router.ended, 1);
        EXPECT_FALSE(router.IsOnThreads());
    }
}
