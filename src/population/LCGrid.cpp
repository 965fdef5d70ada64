#include "population/LCGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/FatalError.h"
#include "base/ThreadHandOver.h"
#include "base/OutputHandler.h"
#include "geometry/Point.h"
#include "agent/Pedestrian.h"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {
// Largest accepted pedestrian id (ids 1..kMaxPedestrianSlots).
const int kMaxPedestrianSlots = 10000000;

// First index of chunk c of n indices cut into chunks equal parts.
size_t ChunkStart(size_t n, size_t chunks, size_t c)
{
    return n / chunks * c + std::min(c, n % chunks);
}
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
    // An id beyond the largest a run can have is a broken persons file.
    if (_nPeds > kMaxPedestrianSlots) {
        Fatal("ERROR: \tLCGrid: pedestrian id %d is too large (at most %d)", _nPeds,
              kMaxPedestrianSlots);
    }
    _gridColumns = static_cast<int>(columns);
    _gridRows = static_cast<int>(rows);
    _cellStart.assign(static_cast<size_t>(_gridRows) * static_cast<size_t>(_gridColumns) + 1, 0);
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

void LCGrid::Update(const std::vector<std::unique_ptr<Pedestrian>>& peds, int threads)
{
    const size_t n = peds.size();
    if (n >= static_cast<size_t>(std::numeric_limits<unsigned>::max())) {
        Fatal("ERROR: \tLCGrid: %zu pedestrians are too many", n);
    }
    const size_t cells = _cellStart.size() - 1;
    // The list is cut into chunks, each counted and scattered by one thread; the entries depend
    // on the chunks' counts only through sums, so any number of chunks gives the same entries.
    const size_t chunks = std::max<size_t>(1, std::min(static_cast<size_t>(std::max(1, threads)),
                                                       n));
    _fill.assign(chunks * cells, 0);
    _entryOf.resize(n);
    _owner.resize(n);
    _cellOfEntry.resize(n);
    _byEntry.resize(n);
    std::vector<size_t> firstBad(chunks, n); // per chunk: first list index with a bad id
    const long chunkCount = static_cast<long>(chunks);
    const long cellCount = static_cast<long>(cells);
    HandOver(&_fill);
#pragma omp parallel num_threads(static_cast<int>(chunks))
    {
        TakeOver(&_fill);
        // Each pedestrian's cell, and per chunk how many fall into each cell.
#pragma omp for schedule(static, 1)
        for (long lc = 0; lc < chunkCount; ++lc) {
            const size_t c = static_cast<size_t>(lc);
            unsigned* count = _fill.data() + c * cells;
            for (size_t i = ChunkStart(n, chunks, c); i < ChunkStart(n, chunks, c + 1); ++i) {
                const Pedestrian* ped = peds[i].get();
                const int id = ped->GetID();
                if ((id < 1 || id > _nPeds) && firstBad[c] == n)
                    firstBad[c] = i;
                const Point& pos = ped->GetPos();
                const size_t cell = static_cast<size_t>(GetRow(pos.GetY())) * _gridColumns
                                    + static_cast<size_t>(GetColumn(pos.GetX()));
                _entryOf[i] = static_cast<unsigned>(cell);
                ++count[cell];
            }
        }
        HandOver(&_fill);
        TakeOver(&_fill);
        // The size of every cell, then its first entry.
#pragma omp for schedule(static)
        for (long lcell = 0; lcell < cellCount; ++lcell) {
            const size_t cell = static_cast<size_t>(lcell);
            unsigned total = 0;
            for (size_t c = 0; c < chunks; ++c)
                total += _fill[c * cells + cell];
            _cellStart[cell + 1] = total;
        }
        HandOver(&_cellStart);
#pragma omp single
        {
            TakeOver(&_cellStart);
            _cellStart[0] = 0;
            for (size_t cell = 0; cell < cells; ++cell)
                _cellStart[cell + 1] += _cellStart[cell];
            HandOver(&_cellStart);
        }
        TakeOver(&_cellStart);
        // Within a cell the last chunk comes first, and each chunk fills its part from the end,
        // so that the list runs backwards through the cell.
#pragma omp for schedule(static)
        for (long lcell = 0; lcell < cellCount; ++lcell) {
            const size_t cell = static_cast<size_t>(lcell);
            unsigned end = _cellStart[cell];
            for (size_t c = chunks; c-- > 0;) {
                end += _fill[c * cells + cell];
                _fill[c * cells + cell] = end;
            }
        }
        HandOver(&_fill);
        TakeOver(&_fill);
#pragma omp for schedule(static, 1)
        for (long lc = 0; lc < chunkCount; ++lc) {
            const size_t c = static_cast<size_t>(lc);
            unsigned* fill = _fill.data() + c * cells;
            for (size_t i = ChunkStart(n, chunks, c); i < ChunkStart(n, chunks, c + 1); ++i) {
                const unsigned cell = _entryOf[i];
                const unsigned k = --fill[cell];
                _entryOf[i] = k;
                _owner[k] = static_cast<unsigned>(i);
                _cellOfEntry[k] = cell;
                _byEntry[k] = peds[i].get();
            }
        }
        HandOver(&_owner);
    }
    TakeOver(&_owner);
    for (size_t c = 0; c < chunks; ++c) {
        if (firstBad[c] != n) {
            Fatal("ERROR: \tLCGrid: pedestrian id %d outside 1..%d", peds[firstBad[c]]->GetID(),
                  _nPeds);
        }
    }
}

void LCGrid::GetNeighbourhood(const Pedestrian* ped, std::vector<Pedestrian*>& neighbours) const
{
    const Point& pos = ped->GetPos();
    const double x = pos.GetX();
    const double y = pos.GetY();
    const int column = GetColumn(x);
    const int row = GetRow(y);
    const double radius2 = _cellSize * _cellSize;

    // Column by column, row by row within a column; within a cell in entry order. In a crowd the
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
            const size_t cell = static_cast<size_t>(r) * _gridColumns + static_cast<size_t>(c);
            for (unsigned k = _cellStart[cell]; k < _cellStart[cell + 1]; ++k) {
                Pedestrian* other = _byEntry[k];
                const Point& q = other->GetPos();
                const double dx = q.GetX() - x;
                const double dy = q.GetY() - y;
                block[kept] = other;
                kept += static_cast<int>((radius2 > dx * dx + dy * dy) & (other != ped));
                if (kept == kBlock) {
                    neighbours.insert(neighbours.end(), block, block + kept);
                    kept = 0;
                }
            }
        }
    }
    neighbours.insert(neighbours.end(), block, block + kept);
}
