#include <gtest/gtest.h>

#include <cstring>

#include <sched.h>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "common/Stream.h"
#include "common/DynamicsWorld.h"
#include "common/ExpectFatal.h"
#include "building/Crossing.h"
#include "population/LCGrid.h"
#include "building/SubRoomTable.h"
#include "building/Transition.h"
#include "model/GCFMModel.h"
#include "model/StepSnapshot.h"
#include "model/DirectionMiddlePoint.h"
#include "common/TestLog.h"

// The force step on threads and the snapshot it reads: any thread count gives the bits of one
// thread, and the snapshot's neighbour scan meets the grid's neighbours in the grid's order.
namespace {

// A crowd in the three subrooms of tests/data/dynamics/three_subrooms.xml: a jittered grid of
// pedestrians at spacing metres, with random velocities and desired speeds, routed to the
// crossing, the exit and the north door.
struct Crowd {
    std::unique_ptr<Building> building;
    FixedRouter router;
    Population population{TestContext()}; // destroyed first: its pedestrians refer to the router and the rooms

    Crowd(double spacing, unsigned seed, double cellSize = 2.2)
    {
        building = LoadDynamicsBuilding("three_subrooms.xml");
        router.SetRoute(0, building->GetAllCrossings().at(0)); // room 0, subroom 0: the crossing
        router.SetRoute(1, building->GetTransition(1));  // room 0, subroom 1: the exit
        router.SetRoute(1000, building->GetTransition(2)); // room 1: the north door
        Stream random(seed);
        int id = 1;
        // Origins of the three 10 m squares: room 0 subrooms 0 and 1, room 1 subroom 0.
        const struct { int room, subroom; double x0, y0; } squares[] = {
            {0, 0, 0.0, 0.0}, {0, 1, 10.0, 0.0}, {1, 0, 0.0, 10.0}};
        for (const auto& sq : squares) {
            for (double x = 0.5; x < 9.6; x += spacing) {
                for (double y = 0.5; y < 9.6; y += spacing) {
                    const Point pos(sq.x0 + x + 0.1 * random.Next(), sq.y0 + y + 0.1 * random.Next());
                    const Point v(2.0 * random.Next() - 1.0, 2.0 * random.Next() - 1.0);
                    Pedestrian* ped = AddPedestrian(building.get(), population, &router, id++, sq.room,
                                                    sq.subroom, pos, v * 0.3,
                                                    1.0 + 0.5 * random.Next());
                    ped->SetTau(0.4 + 0.2 * random.Next());
                }
            }
        }
        testing::internal::CaptureStdout();
        StartPedestrians(*building, population, 0.01);
        population.InitGrid(*building, cellSize);
        population.RebuildGrid();
        testing::internal::GetCapturedStdout();
    }

    // Steps, building updates and grid rebuilds as in a run.
    void Run(GCFMModel& model, int steps)
    {
        testing::internal::CaptureStdout();
        for (int n = 1; n <= steps; ++n) {
            clock.Advance();
            model.Step(clock, *building, population);
            UpdatePedestrians(*building, population);
            population.RebuildGrid();
        }
        testing::internal::GetCapturedStdout();
    }

    // The pedestrians in simulation order.
    std::vector<Pedestrian*> Peds() const
    {
        std::vector<Pedestrian*> peds;
        for (const std::unique_ptr<Pedestrian>& p : population.GetAll())
            peds.push_back(p.get());
        return peds;
    }

    Clock clock{0.01}; // advanced at the start of each step

    // Every pedestrian's id, position, velocity, orientation and desired direction as bytes.
    std::string State() const
    {
        std::string bytes;
        for (const std::unique_ptr<Pedestrian>& p : population.GetAll()) {
            const double values[] = {p->GetPos().GetX(), p->GetPos().GetY(), p->GetV().GetX(),
                                     p->GetV().GetY(), p->GetEllipse().GetCosPhi(),
                                     p->GetEllipse().GetSinPhi(), p->GetV0().GetX(),
                                     p->GetV0().GetY(), p->GetTimeInJam()};
            const int ids[] = {p->GetID(), p->GetRoomID(), p->GetSubRoomID()};
            bytes.append(reinterpret_cast<const char*>(ids), sizeof ids);
            bytes.append(reinterpret_cast<const char*>(values), sizeof values);
        }
        return bytes;
    }
};

GCFMModel DefaultModel(DirectionStrategy* dir, int threads)
{
    GCFMModel model(TestContext(), dir, 0.4, 0.2, 2.0, 2.0, 0.1, 0.1, 3.0, 3.0);
    model.SetNumberOfThreads(threads);
    return model;
}

struct ThreadCase {
    const char* name;
    int threads;
};

// The parameter as ctest shows it beside the test name: stable text, not the bytes.
void PrintTo(const ThreadCase& c, std::ostream* os) { *os << c.name; }

class ParallelStep : public testing::TestWithParam<ThreadCase> {};

} // namespace

// 0 or less: one thread per CPU of the affinity mask, whatever the load; a count is taken as given.
TEST(ParallelStep, ThreadCountZeroOrLessMeansTheAllowedCpus)
{
    DirectionMiddlePoint middle;
    cpu_set_t mask;
    CPU_ZERO(&mask);
    ASSERT_EQ(sched_getaffinity(0, sizeof(mask), &mask), 0);
    EXPECT_EQ(CrowdStep::AllowedCpuCount(), CPU_COUNT(&mask));
    for (const int p : {0, -3}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(DefaultModel(&middle, p).GetNumberOfThreads(), CPU_COUNT(&mask));
    }
    EXPECT_EQ(DefaultModel(&middle, 3).GetNumberOfThreads(), 3);
    EXPECT_EQ(DefaultModel(&middle, 64).GetNumberOfThreads(), 64);
}

// About 770 pedestrians (enough for several threads) in three subrooms, two doors between
// them: 40 steps on threads give the bits of one thread, step after step.
TEST_P(ParallelStep, EveryThreadCountGivesTheBitsOfOneThread)
{
    DirectionMiddlePoint middle;
    GCFMModel single = DefaultModel(&middle, 1);
    GCFMModel parallel = DefaultModel(&middle, GetParam().threads);
    Crowd reference(0.6, 11);
    Crowd crowd(0.6, 11);
    // The population's passes (the subroom test after every step) on threads too.
    crowd.population.SetThreads(parallel.GetNumberOfThreads());
    ASSERT_GT(crowd.population.GetAll().size(), 700u);
    ASSERT_EQ(reference.State(), crowd.State());
    for (int round = 0; round < 4; ++round) {
        reference.Run(single, 10);
        crowd.Run(parallel, 10);
        ASSERT_EQ(reference.State(), crowd.State()) << "after " << 10 * (round + 1) << " steps";
    }
    // The crowd did move: the comparison is not one of untouched starting states.
    EXPECT_NE(Crowd(0.6, 11).State(), crowd.State());
}

INSTANTIATE_TEST_SUITE_P(Threads, ParallelStep,
                         testing::Values(ThreadCase{"two", 2}, ThreadCase{"four", 4},
                                         ThreadCase{"seven", 7}, ThreadCase{"everyCore", 0}),
                         [](const testing::TestParamInfo<ThreadCase>& info) {
                             return std::string(info.param.name);
                         });

// The pair forces four at a time give the bits of one pair at a time, step after step: in the
// crowd, in a dense one (deep overlaps, the inner band) and with coinciding centres.
TEST(ParallelStep, FourPairsAtATimeGiveTheBitsOfOnePairAtATime)
{
    DirectionMiddlePoint middle;
    GCFMModel onePair = DefaultModel(&middle, 1);
    onePair.SetPairLanes(false);
    GCFMModel lanes = DefaultModel(&middle, 3);
    for (const double spacing : {0.6, 0.38}) {
        SCOPED_TRACE(spacing);
        Crowd reference(spacing, 12);
        Crowd crowd(spacing, 12);
        for (Crowd* c : {&reference, &crowd}) {
            std::vector<Pedestrian*> peds = c->Peds();
            peds[41]->SetPos(peds[40]->GetPos());
            peds[40]->SetV(Point(0.5, 0.0));
            testing::internal::CaptureStdout();
            c->population.RebuildGrid();
            testing::internal::GetCapturedStdout();
        }
        for (int round = 0; round < 3; ++round) {
            reference.Run(onePair, 10);
            crowd.Run(lanes, 10);
            ASSERT_EQ(reference.State(), crowd.State()) << "after " << 10 * (round + 1) << " steps";
        }
        EXPECT_NE(Crowd(spacing, 12).State(), crowd.State());
    }
}

// Of several pedestrians that end the run, the first in the building's list is the one
// reported, whatever thread met it first.
TEST(ParallelStepFatal, TheFirstPedestrianWithoutExitLineInListOrderEndsTheRun)
{
    DirectionMiddlePoint middle;
    GCFMModel model = DefaultModel(&middle, 4);
    Crowd crowd(0.6, 5);
    std::vector<Pedestrian*> peds = crowd.Peds();
    ASSERT_GT(peds.size(), 700u);
    // first: the northernmost, late in the snapshot's cell order (rows run south to north);
    // second: after it in the list but far south of it, so earlier in the cell order and on
    // another thread.
    size_t first = 0;
    for (size_t i = 0; i < peds.size(); ++i)
        if (peds[i]->GetPos().GetY() > peds[first]->GetPos().GetY())
            first = i;
    size_t second = peds.size() - 1;
    while (second > first && peds[second]->GetPos().GetY() > peds[first]->GetPos().GetY() - 8.0)
        --second;
    ASSERT_GT(second, first);
    peds[first]->SetExitLine(nullptr);
    peds[second]->SetExitLine(nullptr);
    const std::string expected =
        "GCFMModel: pedestrian " + std::to_string(peds[first]->GetID()) + " has no exit line";
    crowd.clock.Advance();
    EXPECT_FATAL(model.Step(crowd.clock, *crowd.building, crowd.population), expected);
}

// Pedestrians on top of each other are pushed apart along the fixed axis, on threads as on one.
TEST(ParallelStep, CoincidingCentresGiveTheBitsOfOneThread)
{
    DirectionMiddlePoint middle;
    GCFMModel single = DefaultModel(&middle, 1);
    GCFMModel parallel = DefaultModel(&middle, 4);
    Crowd reference(0.6, 6);
    Crowd crowd(0.6, 6);
    for (Crowd* c : {&reference, &crowd}) {
        std::vector<Pedestrian*> peds = c->Peds();
        peds[31]->SetPos(peds[30]->GetPos());
        peds[30]->SetV(Point(0.5, 0.0));
        peds[600]->SetPos(peds[601]->GetPos());
        peds[600]->SetV(Point(0.0, -0.5));
        testing::internal::CaptureStdout();
        c->population.RebuildGrid();
        testing::internal::GetCapturedStdout();
    }
    ASSERT_EQ(reference.State(), crowd.State());
    const Point before = crowd.population.GetAll()[30]->GetPos();
    reference.Run(single, 5);
    crowd.Run(parallel, 5);
    EXPECT_EQ(reference.State(), crowd.State());
    // The pair did come apart.
    EXPECT_NE(crowd.population.GetAll()[30]->GetPos().GetX(), before.GetX());
}

// The snapshot's scan, with every neighbour kept, lists the grid's neighbours in the grid's
// order, for the linked cells and for the one-cell brute-force layout.
TEST(StepSnapshot, NeighboursComeInTheOrderOfTheGrid)
{
    for (const double cellSize : {2.2, 0.7, -1.0}) {
        SCOPED_TRACE(cellSize);
        Crowd crowd(0.6, 3, cellSize);
        SubRoomTable table;
        table.Build(crowd.building.get());
        const std::vector<std::unique_ptr<Pedestrian>>& peds = crowd.population.GetAll();
        StepSnapshot snapshot;
        snapshot.Build(peds, *crowd.population.GetGrid(), table);
        ASSERT_EQ(snapshot.Size(), peds.size());
        std::vector<unsigned> found;
        size_t pairs = 0;
        for (size_t k = 0; k < snapshot.Size(); ++k) {
            Pedestrian* p = peds[snapshot.GetOwnerIndex(k)].get();
            ASSERT_EQ(snapshot.GetBody(k).id, p->GetID());
            std::vector<Pedestrian*> expected;
            crowd.population.GetGrid()->GetNeighbourhood(p, expected);
            const size_t count =
                snapshot.CollectNeighbours(k, [](size_t, double, double) { return true; }, found);
            ASSERT_EQ(count, expected.size()) << "pedestrian " << p->GetID();
            ASSERT_GE(found.size(), count);
            for (size_t n = 0; n < count; ++n)
                ASSERT_EQ(snapshot.GetBody(found[n]).id, expected[n]->GetID())
                    << "pedestrian " << p->GetID() << ", neighbour " << n;
            pairs += count;
        }
        EXPECT_GT(pairs, snapshot.Size());  // a crowd, not isolated pedestrians
    }
}

TEST(StepSnapshot, KeepSeesTheOffsetOfEachNeighbour)
{
    Crowd crowd(0.6, 4);
    SubRoomTable table;
    table.Build(crowd.building.get());
    const std::vector<std::unique_ptr<Pedestrian>>& peds = crowd.population.GetAll();
    StepSnapshot snapshot;
    snapshot.Build(peds, *crowd.population.GetGrid(), table);
    const size_t k = snapshot.Size() / 2;
    const Point own = snapshot.GetBody(k).ellipse.GetCenter();
    std::vector<unsigned> east;
    // Only the neighbours east of k, with the offsets the callback was given.
    const size_t count = snapshot.CollectNeighbours(
        k,
        [&](size_t j, double dx, double dy) {
            const Point other = snapshot.GetBody(j).ellipse.GetCenter();
            EXPECT_EQ(dx, other.GetX() - own.GetX());
            EXPECT_EQ(dy, other.GetY() - own.GetY());
            return dx > 0.0;
        },
        east);
    ASSERT_GT(count, 0u);
    for (size_t n = 0; n < count; ++n)
        EXPECT_GT(snapshot.GetBody(east[n]).ellipse.GetCenter().GetX(), own.GetX());
}

// The copies on threads fill every entry as one thread does.
TEST(StepSnapshot, BuildOnThreadsGivesTheSameEntries)
{
    Crowd crowd(0.6, 8);
    SubRoomTable table;
    table.Build(crowd.building.get());
    const std::vector<std::unique_ptr<Pedestrian>>& peds = crowd.population.GetAll();
    StepSnapshot one;
    StepSnapshot four;
    one.Build(peds, *crowd.population.GetGrid(), table, 1);
    four.Build(peds, *crowd.population.GetGrid(), table, 4);
    ASSERT_EQ(one.Size(), four.Size());
    for (size_t k = 0; k < one.Size(); ++k) {
        EXPECT_EQ(one.GetOwnerIndex(k), four.GetOwnerIndex(k));
        EXPECT_EQ(one.GetBody(k).id, four.GetBody(k).id);
        EXPECT_EQ(one.GetBody(k).subroom, four.GetBody(k).subroom);
        EXPECT_EQ(one.GetSubRoomOf(one.GetOwnerIndex(k)), one.GetBody(k).subroom);
        EXPECT_EQ(four.GetSubRoomOf(four.GetOwnerIndex(k)), four.GetBody(k).subroom);
    }
}

// The snapshot takes the grid's entries: a grid binned from another list is refused, and once
// rebuilt from the list the entries are the grid's.
TEST(StepSnapshot, TakesTheEntriesOfAGridBinnedFromItsList)
{
    Crowd crowd(0.6, 9);
    SubRoomTable table;
    table.Build(crowd.building.get());
    const std::vector<std::unique_ptr<Pedestrian>>& peds = crowd.population.GetAll();
    const LCGrid& grid = *crowd.population.GetGrid();
    const std::vector<std::unique_ptr<Pedestrian>> none;
    StepSnapshot snapshot;
    EXPECT_FATAL(snapshot.Sort(none, grid),
                 "ERROR: \tStepSnapshot: the grid holds " + std::to_string(peds.size())
                     + " pedestrians, the list 0");
    snapshot.Build(peds, grid, table, 2);
    ASSERT_EQ(snapshot.Size(), peds.size());
    for (size_t i = 0; i < peds.size(); ++i) {
        const size_t k = snapshot.GetEntryOf(i);
        EXPECT_EQ(k, grid.Entries()[i]);
        EXPECT_EQ(snapshot.GetOwnerIndex(k), i);
        EXPECT_EQ(snapshot.GetBody(k).id, peds[i]->GetID());
    }
}

// The scan two candidates at a time lists the entries of the one-at-a-time scan with the same
// filter, in the same order, for every velocity direction and both reference-point layouts.
TEST(StepSnapshot, CollectApproachedEqualsTheScanWithItsFilter)
{
    for (const double cellSize : {2.2, 0.7, -1.0}) {
        SCOPED_TRACE(cellSize);
        Crowd crowd(0.6, 9, cellSize);
        SubRoomTable table;
        table.Build(crowd.building.get());
        StepSnapshot snapshot;
        snapshot.Build(crowd.population.GetAll(), *crowd.population.GetGrid(), table);
        std::vector<unsigned> fast, plain;
        size_t kept = 0;
        for (size_t k = 0; k < snapshot.Size(); ++k) {
            const Point& v = snapshot.GetBody(k).ellipse.GetV();
            for (const bool centred : {true, false}) {
                const auto keep = [&](size_t, double dx, double dy) {
                    const bool near = dx * dx + dy * dy < 1e-6;
                    const bool away = centred & (v.GetX() * dx + v.GetY() * dy <= 0.0);
                    return near | !away;
                };
                const size_t expected = snapshot.CollectNeighbours(k, keep, plain);
                const size_t count =
                    snapshot.CollectApproached(k, v.GetX(), v.GetY(), centred, fast);
                ASSERT_EQ(count, expected) << "entry " << k;
                for (size_t n = 0; n < count; ++n)
                    ASSERT_EQ(fast[n], plain[n]) << "entry " << k << ", neighbour " << n;
                kept += count;
            }
        }
        EXPECT_GT(kept, snapshot.Size());
    }
}
