/*
 * Lays the pedestrians' state out in the grid's entry order. Sort borrows the grid's arrays and
 * sizes the snapshot's own, then Copy fills one pedestrian's slots through the borrowed index, and
 * Build runs both, spreading the copies over threads. Copy therefore needs a preceding Sort with
 * the same list.
 */
#include "model/StepSnapshot.h"

#include "building/SubRoom.h"
#include "population/LCGrid.h"
#include "building/SubRoomTable.h"
#include "base/ThreadHandOver.h"
#include "agent/Pedestrian.h"
#include "base/FatalError.h"

StepSnapshot::Body StepSnapshot::BodyOf(const Pedestrian& ped, int subroom)
{
    const JEllipse& ellipse = ped.GetEllipse();
    return Body{ellipse, ellipse.GetShape(), ped.GetMass(), ped.GetID(), ped.GetUniqueRoomID(),
                subroom, ped.GetExitLine()};
}

StepSnapshot::Hot StepSnapshot::HotOf(const Body& body)
{
    const JEllipse& e = body.ellipse;
    return Hot{e.GetCenter().GetX(), e.GetCenter().GetY(), e.GetV().GetX(), e.GetV().GetY(),
               e.GetCosPhi(), e.GetSinPhi(), body.shape.ref.GetX(), body.shape.ref.GetY(),
               body.shape.ea, body.shape.eb, static_cast<double>(body.id), body.z,
               body.uniqueRoomID, body.subroom};
}

void StepSnapshot::Sort(const std::vector<std::unique_ptr<Pedestrian>>& peds, const LCGrid& grid)
{
    const size_t n = peds.size();
    if (grid.Size() != n) {
        Fatal("ERROR: \tStepSnapshot: the grid holds %zu pedestrians, the list %zu", grid.Size(), n);
    }
    _columns = grid.GetGridColumns();
    _rows = grid.GetGridRows();
    _radius2 = grid.GetCellSize() * grid.GetCellSize();
    _cellStart = grid.CellStarts();
    _cellOfEntry = grid.CellOfEntries();
    _owner = grid.Owners();
    _entryOf = grid.Entries();
    // Cleared before any copy, because Copy only ever sets it: a single off-centre ellipse settles
    // the answer for the whole step.
    _offCentre.value.store(false, std::memory_order_relaxed);
    _bodies.resize(n);
    _hot.resize(n);
    _subroomOf.resize(n);
    _x.resize(n);
    _y.resize(n);
}

void StepSnapshot::Copy(size_t i, const Pedestrian& ped, const SubRoomTable& table)
{
    // i is the list index, k the cell-ordered entry: with _entryOf[5] = 2, the body lands in
    // _bodies[2] but the subroom in _subroomOf[5].
    const size_t k = _entryOf[i];
    const int subroom = table.IndexOf(ped.GetRoomID(), ped.GetSubRoomID());
    _subroomOf[i] = subroom;
    _bodies[k] = BodyOf(ped, subroom);
    // Must come before HotOf, which copies z; with an unknown subroom z stays 0.
    if (subroom >= 0)
        _bodies[k].z = table.GetSubRoom(subroom)->GetFloorElevation(ped.GetPos());
    _hot[k] = HotOf(_bodies[k]);
    const Point& pos = ped.GetPos();
    _x[k] = pos.GetX();
    _y[k] = pos.GetY();
    if (ped.GetEllipse().GetXp() != 0.0)
        _offCentre.value.store(true, std::memory_order_relaxed);
}

void StepSnapshot::Build(const std::vector<std::unique_ptr<Pedestrian>>& peds, const LCGrid& grid,
                         const SubRoomTable& table, int threads)
{
    Sort(peds, grid);
    const long count = static_cast<long>(peds.size());
    HandOver(&_bodies);
#pragma omp parallel num_threads(threads)
    {
        TakeOver(&_bodies);
#pragma omp for schedule(static)
        // Each iteration writes only its own pedestrian's slots, apart from the atomic flag, so
        // the split among threads does not affect the result.
        for (long i = 0; i < count; ++i)
            Copy(static_cast<size_t>(i), *peds[static_cast<size_t>(i)], table);
        HandOver(&_owner);
    }
    TakeOver(&_owner);
}
