#ifndef ZEN_BUILDING_POPULATION_H
#define ZEN_BUILDING_POPULATION_H

#include <fstream>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class Building;
class LCGrid;
class Pedestrian;

// The pedestrians of a building: owns every one of them from distribution on, keeps them in
// simulation order, moves them between subrooms after every step, removes them, writes the
// pathway file and keeps the linked-cell grid over them. Subrooms only list them.
class Population {
public:
    // building: the building whose rooms the pedestrians stand in (not owned).
    explicit Population(Building* building);
    ~Population();
    Population(const Population&) = delete;
    Population& operator=(const Population&) = delete;

    // Takes ownership and appends the pedestrian to the simulation order; it is not put into a
    // subroom. A pedestrian already owned is left as it is.
    void Add(Pedestrian* ped);
    bool Owns(const Pedestrian* ped) const { return _owned.count(ped) != 0; }
    // Every pedestrian still in the simulation, in simulation order (not owning).
    const std::vector<Pedestrian*>& GetAll() const { return _all; }
    // Pedestrians removed through ScheduleRemoval, which did not leave by an exit.
    int GetNumberRemovedWithoutExit() const { return _removedWithoutExit; }
    // Of the pedestrians who left by an exit: the simulated time (s) the last one left, and the
    // longest time (s) one walked from the end of its pre-movement time to its exit.
    double GetLastExitTime() const { return _lastExitTime; }
    double GetLongestTravelTime() const { return _longestTravelTime; }

    // The per-step operations of Building (see there).
    void InitPhiAllPeds(double dt);
    void Update();
    void DeletePedestrian(Pedestrian* ped);
    void DeletePedFromSim(Pedestrian* ped);
    void ScheduleRemoval(Pedestrian* ped);
    void InitSavePedPathway(const std::string& filename);

    // wallBox: xmin, xmax, ymin, ymax of all walls (metres).
    void InitGrid(const double* wallBox, double cellSize);
    void UpdateGrid();
    LCGrid* GetGrid() const { return _grid.get(); }

private:
    // Writes the doors the pedestrian passed to the pathway file, when one is written.
    void WritePathway(const Pedestrian* ped);
    // A failed write of the pathway file is fatal (OutputFailure::WriteFailed).
    void CheckPathwayWrite();
    // Takes the pedestrian out of the subroom that lists it, if any.
    void RemoveFromSubRoom(const Pedestrian* ped);
    bool IsScheduled(const Pedestrian* ped) const;
    // Removes and destroys the pedestrians scheduled for removal.
    void RemoveScheduled();

    Building* _building;                            // not owned
    std::vector<std::unique_ptr<Pedestrian>> _peds;  // owned; simulation order
    std::vector<Pedestrian*> _all;                   // the same pedestrians, not owning
    std::unordered_set<const Pedestrian*> _owned;    // the same pedestrians, for lookups
    std::vector<Pedestrian*> _scheduled;             // not owned; removed at the end of Update
    int _removedWithoutExit = 0;
    double _lastExitTime = 0.0;      // s
    double _longestTravelTime = 0.0; // s
    std::unique_ptr<LCGrid> _grid;                   // owned; created by InitGrid
    bool _savePedPath = false;                       // whether the pathway file is written
    std::ofstream _pathwayStream;                    // the pathway file
    std::string _pathwayFile;                        // its name, for the report of a failed write
};

#endif
