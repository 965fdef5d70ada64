#ifndef ZEN_POPULATION_LCGRID_H
#define ZEN_POPULATION_LCGRID_H

#include <cstddef>
#include <memory>
#include <vector>

class Pedestrian;

// Linked-cell grid: a uniform grid of square cells over the building, so a neighbourhood query
// visits 9 cells instead of every pedestrian. Update bins the pedestrians by a counting sort into
// entries ordered by cell; within a cell the entries run in reverse list order (the last in the
// list first), whatever the thread count. A ring of empty border cells surrounds the covered
// area. With one cell as large as the whole area every query is a brute-force scan.
class LCGrid {
public:
    // bounds: xmin, xmax, ymin, ymax (metres); cellSize: cell side and neighbourhood radius
    // (metres, > 0); nPeds: the largest pedestrian id the grid accepts (>= 0).
    LCGrid(const double* bounds, double cellSize, int nPeds);
    ~LCGrid() = default;
    LCGrid(const LCGrid&) = delete;
    LCGrid& operator=(const LCGrid&) = delete;

    // Bins the given pedestrians (not owned) at their current positions, replacing the previous
    // binning; counts and scatters on up to threads threads (the result is the same for any
    // count). Is fatal (throws FatalError) for an id outside 1..nPeds.
    void Update(const std::vector<std::unique_ptr<Pedestrian>>& peds, int threads = 1);
    // Appends to neighbours (not cleared) every pedestrian of the 3 x 3 cells around ped that is
    // strictly closer than one cell size and is not ped itself.
    void GetNeighbourhood(const Pedestrian* ped, std::vector<Pedestrian*>& neighbours) const;

    double GetCellSize() const { return _cellSize; }
    int GetGridColumns() const { return _gridColumns; }
    int GetGridRows() const { return _gridRows; }
    int GetNPeds() const { return _nPeds; }
    // Number of pedestrians of the last Update, and so of entries.
    size_t Size() const { return _byEntry.size(); }
    // First entry of every cell (row-major), and Size() after the last one: cell c holds the
    // entries CellStarts()[c] to CellStarts()[c + 1] - 1.
    const unsigned* CellStarts() const { return _cellStart.data(); }
    // Per entry: its cell; its pedestrian's index in the list of the last Update.
    const unsigned* CellOfEntries() const { return _cellOfEntry.data(); }
    const unsigned* Owners() const { return _owner.data(); }
    // Per index in the list of the last Update: the pedestrian's entry.
    const unsigned* Entries() const { return _entryOf.data(); }
    // Column and row of the cell holding a position, clamped to the border ring.
    int GetColumn(double x) const;
    int GetRow(double y) const;

private:
    // Truncated cell coordinate plus the border offset, clamped to 0..count-1.
    int CellCoordinate(double value, double minimum, int count) const;

    std::vector<unsigned> _cellStart;   // gridRows x gridColumns + 1, row-major: first entry
    std::vector<unsigned> _cellOfEntry; // per entry: its cell
    std::vector<unsigned> _owner;       // per entry: index in the list
    std::vector<unsigned> _entryOf;     // per list index: entry (its cell during the count)
    std::vector<Pedestrian*> _byEntry;  // per entry: the pedestrian; not owned
    std::vector<unsigned> _fill;        // chunks x cells: counts, then the next entry to fill
    int _gridColumns;              // int((xmax - xmin) / cellSize) + 3
    int _gridRows;                 // int((ymax - ymin) / cellSize) + 3
    double _cellSize;              // metres
    double _xmin;                  // metres
    double _xmax;                  // metres
    double _ymin;                  // metres
    double _ymax;                  // metres
    int _nPeds;                    // largest accepted id
};

#endif
