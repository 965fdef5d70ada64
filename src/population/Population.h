#ifndef ZEN_POPULATION_POPULATION_H
#define ZEN_POPULATION_POPULATION_H

#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "population/SubRoomIndex.h"

class Building;
class Clock;
class LCGrid;
class Pedestrian;
class RunContext;
class Room;
class SubRoom;

// The pedestrians of a run: owns every one of them from the distribution on, in simulation
// order, with an index by id; moves them between the subrooms of the building after every step,
// removes them, writes the pathway file and keeps the linked-cell grid and the subroom listing
// (which pedestrians stand in which subroom) over them. Stands beside the building in the
// simulation: the building is only read.
class Population {
public:
    // context: the run's log, step lines and outputs (not owned, must outlive the population);
    // clock: the run's simulated time, read by every pedestrian added (not owned, must outlive
    // the population; null: the pedestrians read time 0).
    explicit Population(RunContext& context, const Clock* clock = nullptr);
    // Closes the pathway file and destroys the grid and the pedestrians.
    ~Population();
    Population(const Population&) = delete;
    Population& operator=(const Population&) = delete;

    // Takes ownership and appends the pedestrian to the simulation order; it stands in the subroom
    // it entered before (Enter), or in none. Null is ignored.
    void Add(std::unique_ptr<Pedestrian> ped);
    // The pedestrian enters the subroom its room and subroom ids name, behind those already
    // there: it gets the next entry stamp. Also for a pedestrian not added yet (the distributor's).
    void Enter(Pedestrian& ped);
    // The pedestrian stands in no subroom any more.
    void Leave(Pedestrian& ped);
    // Rebuilds the subroom listing when a pedestrian entered, left, came or went since the last.
    void ListMembers(const Building& building);
    // The subroom listing; read before ListMembers caught up with a change is fatal (its
    // entries could name pedestrians destroyed since).
    const SubRoomIndex& Members() const;
    bool Owns(const Pedestrian* ped) const;
    // The pedestrian with that id, or null.
    Pedestrian* Find(int id) const;
    // Every pedestrian still in the simulation, in simulation order.
    const std::vector<std::unique_ptr<Pedestrian>>& GetAll() const { return _peds; }
    int Size() const { return static_cast<int>(_peds.size()); }
    // Pedestrians removed through RemoveScheduled or without a first route, which did not leave
    // by an exit.
    int GetNumberRemovedWithoutExit() const { return _removedWithoutExit; }
    // Of the pedestrians who left by an exit: the simulated time (s) the last one left, and the
    // longest time (s) one walked from the end of its pre-movement time to its exit.
    double GetLastExitTime() const { return _lastExitTime; }
    double GetLongestTravelTime() const { return _longestTravelTime; }

    // Before the run: every pedestrian's time step. dt: seconds (> 0).
    void SetTimeStep(double dt);
    // Before the run, after the first route (Rerouting::FirstRoutes): a pedestrian without a
    // route leaves, not evacuated: reported, taken out of its subroom and the simulation, and the
    // members are listed anew. False when it stands in no subroom: then it stays.
    bool RemoveWithoutRoute(const Building& building, Pedestrian* ped);
    // Before the run, after the first route: turns the pedestrian towards the centre of its
    // exit line and names its room, the one it stands in. Without an exit line the
    // run ends (Fatal).
    void FaceExitLine(Pedestrian* ped, const Room& room);
    // After every step: moves the pedestrians that crossed a door into the subroom behind it,
    // deletes those that left the building; those that left their subroom elsewhere are taken
    // out of it and wait for the routing phase (TakePushedOut). The subrooms are scanned in
    // listing order, each one's members in the order they entered, then those that came in from
    // a subroom scanned before. Lists the members anew.
    void CrossDoors(const Building& building);
    // The pedestrians CrossDoors took out of their subroom away from every door since the last
    // call, in the order it found them; the list is emptied.
    std::vector<Pedestrian*> TakePushedOut();
    // A pedestrian pushed out of its subroom: moved (logged, its ids changed) into the subroom of
    // its own room that holds its position, which is returned; it does not stand there yet, its
    // router is asked first on the listing as it is (Place lists it). Null when no subroom of
    // its room holds it: then it is marked for removal, not evacuated.
    SubRoom* Relocate(const Building& building, Pedestrian* ped);
    // A relocated pedestrian enters the subroom its ids name, behind those there; the members
    // are listed anew.
    void Place(const Building& building, Pedestrian* ped);
    // Removes and destroys the pedestrians marked for removal (Pedestrian::ScheduleRemoval):
    // out of their subroom and the simulation, counted among the pedestrians not evacuated, not
    // written to the pathway file. Lists the members anew.
    void RemoveScheduled(const Building& building);
    // Removes a pedestrian (already out of its subroom) from the simulation, writes its doors
    // to the pathway file and deletes it. A pedestrian not owned is only reported
    // (" Ped not found").
    void DeletePedestrian(const Building& building, Pedestrian* ped);
    // Takes a pedestrian out of its subroom, then DeletePedestrian. False (nothing done) when
    // it stands in no subroom.
    bool DeletePedFromSim(const Building& building, Pedestrian* ped);
    // Opens the pathway file and writes its header.
    void InitSavePedPathway(const std::string& filename);

    // Linked-cell grid over the walls of the building. cellSize: metres (> 0), or -1 for one
    // cell over the whole building (brute force).
    void InitGrid(const Building& building, double cellSize);
    // Bins the pedestrians still in the simulation into the grid at their current positions, on
    // the threads of the pure passes. The operational model does it once at the start of each
    // step; whoever queries the grid at another time rebuilds it first.
    void RebuildGrid();
    LCGrid* GetGrid() const { return _grid.get(); }
    // Threads of the pure passes over the pedestrians (>= 1; the results do not depend on it).
    void SetThreads(int threads) { _threads = threads < 1 ? 1 : threads; }
    int GetThreads() const { return _threads; }

private:
    // Writes the doors the pedestrian passed to the pathway file, when one is written.
    void WritePathway(const Building& building, const Pedestrian* ped);
    // A failed write of the pathway file is fatal (OutputFailure::WriteFailed).
    void CheckPathwayWrite();
    // Takes the pedestrian out of the simulation order and the index and destroys it.
    void Erase(const Pedestrian* ped);
    // One pedestrian of CrossDoors' scan in the given subroom: stays, moves on or leaves.
    void CrossFrom(const Building& building, int room, int subroom, Pedestrian* ped, bool inside,
                   std::vector<Pedestrian*>& lost);

    RunContext& _context; // not owned

    const Clock* _clock;                            // not owned
    std::vector<std::unique_ptr<Pedestrian>> _peds;  // owned; simulation order
    std::unordered_map<int, Pedestrian*> _byID;      // the same pedestrians by id, not owning
    int _removedWithoutExit = 0;
    double _lastExitTime = 0.0;      // s
    double _longestTravelTime = 0.0; // s
    std::unique_ptr<LCGrid> _grid;                   // owned; created by InitGrid
    bool _savePedPath = false;                       // whether the pathway file is written
    std::ofstream _pathwayStream;                    // the pathway file
    std::string _pathwayFile;                        // its name, for the report of a failed write
    int _threads = 1;                                // threads of the pure passes
    SubRoomIndex _members;                           // who stands in which subroom
    unsigned long long _lastEntry = 0;               // the last entry stamp given out
    bool _membersStale = true;                       // changed since _members was built (or never built)
    // Scratch of CrossDoors: per entry of the listing, whether it is inside (1) its subroom; those
    // that came into a subroom during the scan (in order, chained per slot by _arrivalNext).
    std::vector<unsigned char> _inside;
    std::vector<Pedestrian*> _arrivals;
    std::vector<long> _arrivalNext;  // per arrival: the next into its slot, -1 for none
    std::vector<long> _arrivalFirst; // per slot: its first arrival, -1 for none
    std::vector<long> _arrivalLast;  // per slot: its last arrival, -1 for none
    std::vector<Pedestrian*> _pushedOut; // not owning; out of every subroom, for the routing phase
};

#endif
