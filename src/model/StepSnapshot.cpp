#include "model/StepSnapshot.h"

#include "building/SubRoom.h"
#include "population/LCGrid.h"
#include "building/SubRoomTable.h"
#include "base/ThreadHandOver.h"
#include "agent/Pedestrian.h"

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
    _grid = &grid;
    _columns = grid.GetGridColumns();
    _rows = grid.GetGridRows();
    _radius2 = grid.GetCellSize() * grid.GetCellSize();
    const size_t cells = static_cast<size_t>(_columns) * static_cast<size_t>(_rows);

    // Counting sort by cell: count, prefix sums, then the entry of each pedestrian.
    _cellStart.assign(cells + 1, 0);
    _entryOf.resize(n);
    _allCentred = true;
    for (size_t i = 0; i < n; ++i) {
        const JEllipse& ellipse = peds[i]->GetEllipse();
        const Point& pos = ellipse.GetCenter();
        const size_t cell = static_cast<size_t>(grid.GetRow(pos.GetY()))
                                * static_cast<size_t>(_columns)
                            + static_cast<size_t>(grid.GetColumn(pos.GetX()));
        _entryOf[i] = cell;
        ++_cellStart[cell + 1];
        _allCentred = _allCentred && ellipse.GetXp() == 0.0;
    }
    for (size_t c = 0; c < cells; ++c)
        _cellStart[c + 1] += _cellStart[c];
    // A cell's list starts with the last pedestrian inserted: filling each cell from its end
    // backwards, in list order, gives the same order.
    _fill.assign(_cellStart.begin() + 1, _cellStart.end());
    for (size_t i = 0; i < n; ++i)
        _entryOf[i] = --_fill[_entryOf[i]];

    _bodies.resize(n);
    _hot.resize(n);
    _owner.resize(n);
    _subroomOf.resize(n);
    _x.resize(n);
    _y.resize(n);
    _column.resize(n);
    _row.resize(n);
}

void StepSnapshot::Copy(size_t i, const Pedestrian& ped, const SubRoomTable& table)
{
    const size_t k = _entryOf[i];
    const int subroom = table.IndexOf(ped.GetRoomID(), ped.GetSubRoomID());
    _subroomOf[i] = subroom;
    _bodies[k] = BodyOf(ped, subroom);
    if (subroom >= 0)
        _bodies[k].z = table.GetSubRoom(subroom)->GetFloorElevation(ped.GetPos());
    _hot[k] = HotOf(_bodies[k]);
    _owner[k] = i;
    const Point& pos = ped.GetPos();
    _x[k] = pos.GetX();
    _y[k] = pos.GetY();
    _column[k] = _grid->GetColumn(pos.GetX());
    _row[k] = _grid->GetRow(pos.GetY());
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
        for (long i = 0; i < count; ++i)
            Copy(static_cast<size_t>(i), *peds[static_cast<size_t>(i)], table);
        HandOver(&_owner);
    }
    TakeOver(&_owner);
}
