#include "population/LCGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "geometry/Point.h"
#include "agent/Pedestrian.h"

namespace {
// Largest number of pedestrian slots (ids 1..kMaxPedestrianSlots).
const int kMaxPedestrianSlots = 10000000;
}

LCGrid::LCGrid(const double* bounds, double cellSize, int nPeds)
    : _cellSize(cellSize),
      _xmin(bounds[0]),
      _xmax(bounds[1]),
      _ymin(bounds[2]),
      _ymax(bounds[3]),
      _nPeds(std::max(0, nPeds))
{
    if (!(cellSize > 0.0) || !std::isfinite(cellSize) || !(_xmax >= _xmin) || !(_ymax >= _ymin)) {
        Fatal("ERROR: \tLCGrid: invalid cell size %f or area [%f, %f] x [%f, %f]", cellSize,
              _xmin, _xmax, _ymin, _ymax);
    }
    // The cell count is checked in floating point first, so no conversion overflows.
    const double columns = std::floor((_xmax - _xmin) / _cellSize) + 3.0;
    const double rows = std::floor((_ymax - _ymin) / _cellSize) + 3.0;
    if (!(columns * rows <= 1e8)) {
        Fatal("ERROR: \tLCGrid: %.0f x %.0f cells of size %f are too many", columns, rows,
              cellSize);
    }
    // One slot per id up to the largest: a single huge id in a persons file must not exhaust
    // the memory.
    if (_nPeds > kMaxPedestrianSlots) {
        Fatal("ERROR: \tLCGrid: pedestrian id %d is too large (at most %d)", _nPeds,
              kMaxPedestrianSlots);
    }
    _gridColumns = static_cast<int>(columns);
    _gridRows = static_cast<int>(rows);
    _cellHead.assign(static_cast<size_t>(_gridRows) * static_cast<size_t>(_gridColumns), -1);
    _nextInCell.assign(static_cast<size_t>(_nPeds), 0);
    _localPeds.assign(static_cast<size_t>(_nPeds), nullptr);
}

int LCGrid::IndexOf(const Pedestrian* ped) const
{
    const int id = ped->GetID();
    if (id < 1 || id > _nPeds) {
        Fatal("ERROR: \tLCGrid: pedestrian id %d outside 1..%d", id, _nPeds);
    }
    return id - 1;
}

int LCGrid::CellCoordinate(double value, double minimum, int count) const
{
    const double q = (value - minimum) / _cellSize;
    // Positions outside the covered area (and NaN) fall into the border ring.
    if (!(q > -1.0))
        return 0;
    if (q >= static_cast<double>(count))
        return count - 1;
    return std::min(static_cast<int>(q) + 1, count - 1);
}

int LCGrid::GetColumn(double x) const
{
    return CellCoordinate(x, _xmin, _gridColumns);
}

int LCGrid::GetRow(double y) const
{
    return CellCoordinate(y, _ymin, _gridRows);
}

void LCGrid::ShallowCopy(const std::vector<std::unique_ptr<Pedestrian>>& peds)
{
    for (const std::unique_ptr<Pedestrian>& ped : peds)
        _localPeds[static_cast<size_t>(IndexOf(ped.get()))] = ped.get();
}

void LCGrid::Update(const std::vector<std::unique_ptr<Pedestrian>>& owned)
{
    std::fill(_cellHead.begin(), _cellHead.end(), -1);
    std::fill(_nextInCell.begin(), _nextInCell.end(), -1);

    for (const std::unique_ptr<Pedestrian>& entry : owned) {
        Pedestrian* ped = entry.get();
        const int k = IndexOf(ped);
        const Point& pos = ped->GetPos();
        const size_t cell = static_cast<size_t>(GetRow(pos.GetY())) * _gridColumns
                            + static_cast<size_t>(GetColumn(pos.GetX()));
        _nextInCell[static_cast<size_t>(k)] = _cellHead[cell];
        _cellHead[cell] = k;
        _localPeds[static_cast<size_t>(k)] = ped;
    }
}

void LCGrid::GetNeighbourhood(const Pedestrian* ped, std::vector<Pedestrian*>& neighbours) const
{
    const Point& pos = ped->GetPos();
    const double x = pos.GetX();
    const double y = pos.GetY();
    const int ownIndex = ped->GetID() - 1;
    const int column = GetColumn(x);
    const int row = GetRow(y);
    const double radius2 = _cellSize * _cellSize;

    // Column by column, row by row within a column; within a cell in list order. In a crowd the
    // distance test is unpredictable, so every candidate is written to a local block and
    // kept by advancing the block's count with the test's outcome; the block goes to the list
    // whenever it is full and at the end.
    constexpr int kBlock = 64;
    Pedestrian* block[kBlock];
    int kept = 0;
    for (int c = column - 1; c <= column + 1; ++c) {
        if (c < 0 || c >= _gridColumns)
            continue;
        for (int r = row - 1; r <= row + 1; ++r) {
            if (r < 0 || r >= _gridRows)
                continue;
            int k = _cellHead[static_cast<size_t>(r) * _gridColumns + static_cast<size_t>(c)];
            while (k != -1) {
                Pedestrian* other = _localPeds[static_cast<size_t>(k)];
                const Point& q = other->GetPos();
                const double dx = q.GetX() - x;
                const double dy = q.GetY() - y;
                block[kept] = other;
                kept += static_cast<int>((radius2 > dx * dx + dy * dy) & (k != ownIndex));
                if (kept == kBlock) {
                    neighbours.insert(neighbours.end(), block, block + kept);
                    kept = 0;
                }
                k = _nextInCell[static_cast<size_t>(k)];
            }
        }
    }
    neighbours.insert(neighbours.end(), block, block + kept);
}
