#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/ExpectFatal.h"
#include "common/Stream.h"
#include "common/DynamicsWorld.h"
#include "common/TestLog.h"
#include "population/LCGrid.h"

namespace {

// Pedestrians owned by the test, ids 1..n.
class GridCrowd {
public:
    Pedestrian* Add(double x, double y)
    {
        _peds.push_back(std::make_unique<Pedestrian>());
        Pedestrian* ped = _peds.back().get();
        ped->SetID(static_cast<int>(_peds.size() + _left.size()));
        ped->SetPos(Point(x, y));
        return ped;
    }
    const std::vector<std::unique_ptr<Pedestrian>>& Peds() const { return _peds; }
    // Takes the pedestrian at index i out of the list; it stays alive.
    void Leave(size_t i)
    {
        _left.push_back(std::move(_peds[i]));
        _peds.erase(_peds.begin() + static_cast<long>(i));
    }

private:
    std::vector<std::unique_ptr<Pedestrian>> _peds;
    std::vector<std::unique_ptr<Pedestrian>> _left;
};

std::vector<int> SortedIDs(const std::vector<Pedestrian*>& peds)
{
    std::vector<int> ids;
    for (const Pedestrian* p : peds)
        ids.push_back(p->GetID());
    std::sort(ids.begin(), ids.end());
    return ids;
}

const double kBox10[4] = {0.0, 10.0, 0.0, 10.0};

} // namespace

TEST(LCGrid, CellOfAPositionHasABorderRingAndClampsOutsidePositions)
{
    const LCGrid grid(kBox10, 2.0, 0);
    EXPECT_EQ(grid.GetGridColumns(), 8);
    EXPECT_EQ(grid.GetGridRows(), 8);
    struct Case {
        double coordinate;
        int cell;
    };
    const Case cases[] = {
        {0.0, 1},  {1.99, 1}, {2.0, 2},  {9.99, 5},   {10.0, 6},  {11.9, 6},
        {-0.5, 1}, // truncation toward zero: within one cell below the minimum
        {-2.5, 0}, {13.0, 7}, {1e300, 7}, {-1e300, 0}, {NAN, 0}, // clamped to the border ring
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid.GetColumn(c.coordinate), c.cell) << c.coordinate;
        EXPECT_EQ(grid.GetRow(c.coordinate), c.cell) << c.coordinate;
    }
}

TEST(LCGrid, NeighboursAreStrictlyCloserThanOneCellSizeAndNeverOneself)
{
    GridCrowd crowd;
    Pedestrian* a = crowd.Add(1.5, 1.0);
    Pedestrian* b = crowd.Add(3.5, 1.0);   // exactly one cell size from a
    Pedestrian* c = crowd.Add(3.498, 1.0); // 0.999 of it, in the next cell
    LCGrid grid(kBox10, 2.0, 3);
    grid.Update(crowd.Peds());

    std::vector<Pedestrian*> ofA;
    grid.GetNeighbourhood(a, ofA);
    EXPECT_EQ(SortedIDs(ofA), std::vector<int>({c->GetID()}));

    std::vector<Pedestrian*> ofB;
    grid.GetNeighbourhood(b, ofB);
    EXPECT_EQ(SortedIDs(ofB), std::vector<int>({c->GetID()}));

    // The list is not cleared: a second query appends the neighbours again.
    std::vector<Pedestrian*> ofC;
    grid.GetNeighbourhood(c, ofC);
    grid.GetNeighbourhood(c, ofC);
    EXPECT_EQ(SortedIDs(ofC), std::vector<int>({1, 1, 2, 2}));
}

TEST(LCGrid, OrderIsColumnByColumnThenRowThenReverseInsertion)
{
    GridCrowd crowd;
    Pedestrian* centre = crowd.Add(5.0, 5.0);
    crowd.Add(5.2, 5.1);  // same cell as centre, inserted first
    crowd.Add(5.3, 5.2);  // same cell, inserted later: listed first
    crowd.Add(3.9, 5.5);  // column to the left
    crowd.Add(5.1, 6.1);  // row above, same column
    LCGrid grid(kBox10, 2.0, 5);
    grid.Update(crowd.Peds());
    std::vector<Pedestrian*> found;
    grid.GetNeighbourhood(centre, found);
    std::vector<int> ids;
    for (const Pedestrian* p : found)
        ids.push_back(p->GetID());
    EXPECT_EQ(ids, std::vector<int>({4, 3, 2, 5}));
}

TEST(LCGrid, LongNeighbourListsKeepTheirOrderAndAppend)
{
    // 200 pedestrians in one cell, every third one too far away: far more neighbours than fit
    // in one block of the query.
    GridCrowd crowd;
    std::vector<int> expected;
    for (int i = 1; i <= 200; ++i) {
        const bool far = i % 3 == 0;
        crowd.Add(far ? 7.9 : 1.0 + 0.001 * i, far ? 7.9 : 1.0); // all in one cell
        if (i != 1 && !far)
            expected.insert(expected.begin(), i); // reverse insertion order
    }
    LCGrid grid(kBox10, 8.0, 200);
    grid.Update(crowd.Peds());
    std::vector<Pedestrian*> found = {crowd.Peds()[2].get()}; // kept in front
    grid.GetNeighbourhood(crowd.Peds()[0].get(), found);
    std::vector<int> ids;
    for (const Pedestrian* p : found)
        ids.push_back(p->GetID());
    expected.insert(expected.begin(), 3);
    EXPECT_EQ(ids, expected);
}

TEST(LCGrid, RemovedPedestriansAreGoneAfterTheNextUpdate)
{
    GridCrowd crowd;
    Pedestrian* a = crowd.Add(5.0, 5.0);
    crowd.Add(5.5, 5.0);
    crowd.Add(4.5, 5.0);
    LCGrid grid(kBox10, 2.0, 3);
    grid.Update(crowd.Peds());
    std::vector<Pedestrian*> before;
    grid.GetNeighbourhood(a, before);
    EXPECT_EQ(SortedIDs(before), std::vector<int>({2, 3}));

    crowd.Leave(1);
    grid.Update(crowd.Peds());
    std::vector<Pedestrian*> after;
    grid.GetNeighbourhood(a, after);
    EXPECT_EQ(SortedIDs(after), std::vector<int>({3}));
}

TEST(LCGrid, PositionsOutsideTheAreaStayInsideTheCellArrays)
{
    GridCrowd crowd;
    Pedestrian* far = crowd.Add(500.0, -400.0);
    Pedestrian* near = crowd.Add(500.5, -400.0);
    crowd.Add(5.0, 5.0);
    LCGrid grid(kBox10, 2.0, 3);
    grid.Update(crowd.Peds());
    std::vector<Pedestrian*> found;
    grid.GetNeighbourhood(far, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], near);
}

TEST(LCGrid, LinkedCellsFindTheSameNeighboursAsTheBruteForceLayout)
{
    // A dense random crowd: 400 pedestrians on 14 m x 14 m (about 2 persons/m^2).
    srand(4711);
    GridCrowd crowd;
    for (int i = 0; i < 400; ++i)
        crowd.Add(14.0 * rand() / 2147483647.0, 14.0 * rand() / 2147483647.0);
    const double bounds[4] = {-1.0, 15.0, -1.0, 15.0};
    const double cellSize = 2.2;
    LCGrid linked(bounds, cellSize, 400);
    LCGrid brute(bounds, 16.0, 400); // one cell covers the whole area
    EXPECT_EQ(brute.GetGridColumns(), 4);
    linked.Update(crowd.Peds());
    brute.Update(crowd.Peds());

    size_t pairs = 0;
    for (const std::unique_ptr<Pedestrian>& owned : crowd.Peds()) {
        Pedestrian* p = owned.get();
        std::vector<Pedestrian*> fromLinked;
        linked.GetNeighbourhood(p, fromLinked);
        std::vector<Pedestrian*> fromBrute;
        brute.GetNeighbourhood(p, fromBrute);
        // The brute-force layout returns everybody closer than its cell size (16 m) ...
        std::vector<Pedestrian*> direct;
        for (const std::unique_ptr<Pedestrian>& q : crowd.Peds())
            if (q.get() != p && (q->GetPos() - p->GetPos()).NormSquare() < 16.0 * 16.0)
                direct.push_back(q.get());
        ASSERT_EQ(SortedIDs(fromBrute), SortedIDs(direct)) << "pedestrian " << p->GetID();
        // ... and within the linked-cell radius both layouts give the same set.
        std::vector<Pedestrian*> withinRadius;
        for (Pedestrian* q : fromBrute)
            if ((q->GetPos() - p->GetPos()).NormSquare() < cellSize * cellSize)
                withinRadius.push_back(q);
        ASSERT_EQ(SortedIDs(fromLinked), SortedIDs(withinRadius)) << "pedestrian " << p->GetID();
        pairs += fromLinked.size();
    }
    EXPECT_GT(pairs, 400u * 20u); // the crowd is really dense
}

// The cells' lists as singly linked lists filled in list order, each new pedestrian put in
// front: the order the grid has always given, against which the counting sort is checked.
std::vector<std::vector<const Pedestrian*>> LinkedListCells(
    const LCGrid& grid, const std::vector<std::unique_ptr<Pedestrian>>& peds)
{
    const size_t cells = static_cast<size_t>(grid.GetGridColumns()) * grid.GetGridRows();
    std::vector<int> head(cells, -1);
    std::vector<int> next(peds.size(), -1);
    for (size_t i = 0; i < peds.size(); ++i) {
        const Point& pos = peds[i]->GetPos();
        const size_t cell = static_cast<size_t>(grid.GetRow(pos.GetY())) * grid.GetGridColumns()
                            + static_cast<size_t>(grid.GetColumn(pos.GetX()));
        next[i] = head[cell];
        head[cell] = static_cast<int>(i);
    }
    std::vector<std::vector<const Pedestrian*>> lists(cells);
    for (size_t cell = 0; cell < cells; ++cell)
        for (int i = head[cell]; i != -1; i = next[static_cast<size_t>(i)])
            lists[cell].push_back(peds[static_cast<size_t>(i)].get());
    return lists;
}

TEST(LCGrid, CountingSortKeepsTheLinkedListOrderOnAnyThreadCount)
{
    // 90 pedestrians crowded into a few cells (several per cell from every chunk of the list),
    // some outside the area in the border ring; then the list loses some and is binned again.
    for (const int threads : {1, 2, 3, 4, 8, 200}) {
        SCOPED_TRACE(threads);
        Stream random(17);
        GridCrowd list;
        for (int i = 0; i < 90; ++i) {
            const double spread = i % 10 == 0 ? 30.0 : 4.5;
            list.Add(spread * random.Next() - (i % 10 == 0 ? 10.0 : 0.0), 3.0 + 2.5 * random.Next());
        }
        for (int round = 0; round < 2; ++round) {
            if (round == 1) {
                list.Leave(71);
                list.Leave(40);
                list.Leave(0);
            }
            const std::vector<std::unique_ptr<Pedestrian>>& peds = list.Peds();
            LCGrid grid(kBox10, 2.0, 90);
            grid.Update(peds, threads);
            ASSERT_EQ(grid.Size(), peds.size());
            const std::vector<std::vector<const Pedestrian*>> expected = LinkedListCells(grid, peds);
            size_t multiple = 0;
            for (size_t cell = 0; cell < expected.size(); ++cell) {
                std::vector<const Pedestrian*> binned;
                for (unsigned k = grid.CellStarts()[cell]; k < grid.CellStarts()[cell + 1]; ++k) {
                    const unsigned owner = grid.Owners()[k];
                    ASSERT_LT(owner, peds.size());
                    EXPECT_EQ(grid.Entries()[owner], k);
                    EXPECT_EQ(grid.CellOfEntries()[k], cell);
                    binned.push_back(peds[owner].get());
                }
                EXPECT_EQ(binned, expected[cell]) << "cell " << cell << ", round " << round;
                multiple += expected[cell].size() > 3 ? 1 : 0;
            }
            EXPECT_EQ(grid.CellStarts()[expected.size()], peds.size());
            EXPECT_GE(multiple, 4u); // a crowd, not one pedestrian per cell
        }
    }
}

TEST(LCGridErrors, IdOutsideTheSlotsEndsTheRun)
{
    GridCrowd crowd;
    crowd.Add(1.0, 1.0);
    crowd.Add(2.0, 2.0);
    LCGrid grid(kBox10, 2.0, 1);
    EXPECT_FATAL(grid.Update(crowd.Peds()),
                "ERROR: \tLCGrid: pedestrian id 2 outside 1..1");
}

TEST(LCGridErrors, AHugePedestrianIdEndsTheRun)
{
    EXPECT_FATAL(LCGrid(kBox10, 2.0, 2147483647),
                "ERROR: \tLCGrid: pedestrian id 2147483647 is too large \\(at most 10000000\\)");
}

TEST(LCGridErrors, TooManyCellsEndTheRun)
{
    const double huge[4] = {0.0, 1e30, 0.0, 1e30};
    EXPECT_FATAL(LCGrid(huge, 2.2, 1), "ERROR: \tLCGrid: .* too many");
}

// --- The grid of a building ---

TEST(BuildingGrid, CellSizeMinusOneSelectsTheBruteForceLayout)
{
    // Walls span 0..20 x -5..5; with the room "outside" and the margin the box is 42 x 32.
    std::unique_ptr<Building> building = LoadDynamicsBuilding("corridor.xml");
    FixedRouter router;
    Population population{TestContext()};
    Pedestrian* a = AddPedestrian(building.get(), population, &router, 1, 0, 0, Point(1.0, -4.0));
    AddPedestrian(building.get(), population, &router, 2, 0, 0, Point(19.0, 4.0));
    AddPedestrian(building.get(), population, &router, 3, 0, 0, Point(10.0, 0.0));
    TheTestLog().Clear();
    population.InitGrid(*building, -1.0);
    EXPECT_NE(TheTestLog().Text().find("INFO: \tBrute Force will be used for neighborhoods query"),
              std::string::npos);
    EXPECT_NE(TheTestLog().Text().find("INFO: \tDone with Initializing the grid "),
              std::string::npos);
    const LCGrid* grid = population.GetGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_DOUBLE_EQ(grid->GetCellSize(), 42.0);
    EXPECT_EQ(grid->GetGridColumns(), 4);
    EXPECT_EQ(grid->GetGridRows(), 3);
    EXPECT_EQ(population.GetAll().size(), 3u);

    population.RebuildGrid();
    std::vector<Pedestrian*> found;
    grid->GetNeighbourhood(a, found);
    EXPECT_EQ(SortedIDs(found), std::vector<int>({2, 3}));
}

TEST(BuildingGrid, LinkedCellsAndSparseIds)
{
    std::unique_ptr<Building> building = LoadDynamicsBuilding("corridor.xml");
    FixedRouter router;
    Population population{TestContext()};
    // Ids need not be dense: a person element may create pedestrian 50 in a run of two.
    Pedestrian* a = AddPedestrian(building.get(), population, &router, 50, 0, 0, Point(10.0, 0.0));
    AddPedestrian(building.get(), population, &router, 3, 0, 0, Point(11.0, 0.5));
    TheTestLog().Clear();
    population.InitGrid(*building, 2.2);
    EXPECT_NE(TheTestLog().Text().find("INFO: \tInitializing the grid with cell size: 2.200000 "),
              std::string::npos);
    const LCGrid* grid = population.GetGrid();
    EXPECT_EQ(grid->GetNPeds(), 50);
    EXPECT_EQ(grid->GetGridColumns(), static_cast<int>(42.0 / 2.2) + 3);
    population.RebuildGrid();
    std::vector<Pedestrian*> found;
    grid->GetNeighbourhood(a, found);
    EXPECT_EQ(SortedIDs(found), std::vector<int>({3}));
}
