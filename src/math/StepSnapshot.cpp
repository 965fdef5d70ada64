/*
 * Copies the pedestrians' state into arrays ordered by grid cell, so that the bodies of one cell
 * lie side by side. Build numbers each pedestrian's cell, turns the counts per cell into start
 * offsets, then gives each pedestrian a slot k. _cellOf and _subroomOf keep the list index i; the
 * other per-pedestrian arrays use k, and _owner[k] leads back to i.
 */
#include "math/StepSnapshot.h"

#include "geometry/LCGrid.h"
#include "geometry/SubRoomTable.h"
#include "pedestrian/Pedestrian.h"

StepSnapshot::Body StepSnapshot::BodyOf(const Pedestrian& ped, int subroom)
{
    const JEllipse& ellipse = ped.GetEllipse();
    return Body{ellipse, ellipse.GetShape(), ped.GetMass(), ped.GetID(), ped.GetUniqueRoomID(),
                subroom, ped.GetExitLine()};
}

void StepSnapshot::Build(const std::vector<Pedestrian*>& peds, const LCGrid& grid,
                         const SubRoomTable& table)
{
    const size_t n = peds.size();
    _columns = grid.GetGridColumns();
    _rows = grid.GetGridRows();
    _radius2 = grid.GetCellSize() * grid.GetCellSize();
    const size_t cells = static_cast<size_t>(_columns) * static_cast<size_t>(_rows);

    // Counting sort by cell: count, prefix sums, then fill.
    _cellStart.assign(cells + 1, 0);
    _cellOf.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Point& pos = peds[i]->GetPos();
        const size_t cell = static_cast<size_t>(grid.GetRow(pos.GetY()))
                                * static_cast<size_t>(_columns)
                            + static_cast<size_t>(grid.GetColumn(pos.GetX()));
        _cellOf[i] = cell;
        // Counted one place ahead, so that the sums leave cell c's range in [c] and [c + 1]:
        // counts 2, 0, 1 become 0, 2, 2, 3.
        ++_cellStart[cell + 1];
    }
    for (size_t c = 0; c < cells; ++c)
        _cellStart[c + 1] += _cellStart[c];

    _bodies.resize(n);
    _owner.resize(n);
    _subroomOf.resize(n);
    _x.resize(n);
    _y.resize(n);
    _column.resize(n);
    _row.resize(n);
    // A cell's list starts with the last pedestrian inserted: filling each cell from its end
    // backwards, in list order, gives the same order.
    _fill.assign(_cellStart.begin() + 1, _cellStart.end());
    _allCentred = true;
    for (size_t i = 0; i < n; ++i) {
        const Pedestrian* ped = peds[i];
        // _fill holds one past the cell's last free slot, hence the decrement first: a range 0 to
        // 2 hands out 1, then 0.
        const size_t k = --_fill[_cellOf[i]];
        const int subroom = table.IndexOf(ped->GetRoomID(), ped->GetSubRoomID());
        _subroomOf[i] = subroom;
        _bodies[k] = BodyOf(*ped, subroom);
        // A single nonzero Xp clears the flag; an empty list leaves it true.
        _allCentred = _allCentred && _bodies[k].ellipse.GetXp() == 0.0;
        _owner[k] = i;
        const Point& pos = ped->GetPos();
        _x[k] = pos.GetX();
        _y[k] = pos.GetY();
        _column[k] = grid.GetColumn(pos.GetX());
        _row[k] = grid.GetRow(pos.GetY());
    }
}
