#ifndef ZEN_POPULATION_LCGRID_H
#define ZEN_POPULATION_LCGRID_H

#include <memory>
#include <vector>

class Pedestrian;

// Linked-cell grid: a uniform grid of square cells over the building, one singly linked list of
// pedestrians per cell, so a neighbourhood query visits 9 cells instead of every pedestrian.
// A pedestrian's index is its id minus 1. A ring of empty border cells surrounds the covered area.
// With one cell as large as the whole area every query is a brute-force scan.
class LCGrid {
public:
    // bounds: xmin, xmax, ymin, ymax (metres); cellSize: cell side and neighbourhood radius
    // (metres, > 0); nPeds: number of pedestrian slots, at least the largest id (>= 0).
    LCGrid(const double* bounds, double cellSize, int nPeds);
    ~LCGrid() = default;
    LCGrid(const LCGrid&) = delete;
    LCGrid& operator=(const LCGrid&) = delete;

    // Registers every pedestrian under its index (not owning).
    void ShallowCopy(const std::vector<std::unique_ptr<Pedestrian>>& peds);
    // Empties every cell and inserts the given pedestrians at their current positions.
    void Update(const std::vector<std::unique_ptr<Pedestrian>>& peds);
    // Appends to neighbours (not cleared) every pedestrian of the 3 x 3 cells around ped that is
    // strictly closer than one cell size and is not ped itself.
    void GetNeighbourhood(const Pedestrian* ped, std::vector<Pedestrian*>& neighbours) const;

    double GetCellSize() const { return _cellSize; }
    int GetGridColumns() const { return _gridColumns; }
    int GetGridRows() const { return _gridRows; }
    int GetNPeds() const { return _nPeds; }
    // Column and row of the cell holding a position, clamped to the border ring.
    int GetColumn(double x) const;
    int GetRow(double y) const;

private:
    // Index of the pedestrian slot for ped; is fatal (throws FatalError) for an id outside 1..nPeds.
    int IndexOf(const Pedestrian* ped) const;
    // Truncated cell coordinate plus the border offset, clamped to 0..count-1.
    int CellCoordinate(double value, double minimum, int count) const;

    std::vector<int> _cellHead;    // gridRows x gridColumns, row-major; first index per cell, -1 empty
    std::vector<int> _nextInCell;  // per pedestrian index: next index in the same cell, -1 at the end
    int _gridColumns;              // int((xmax - xmin) / cellSize) + 3
    int _gridRows;                 // int((ymax - ymin) / cellSize) + 3
    double _cellSize;              // metres
    double _xmin;                  // metres
    double _xmax;                  // metres
    double _ymin;                  // metres
    double _ymax;                  // metres
    std::vector<Pedestrian*> _localPeds;  // pedestrian by index; not owned
    int _nPeds;                    // number of pedestrian slots
};

#endif
