#ifndef ZEN_BUILDING_BUILDING_H
#define ZEN_BUILDING_BUILDING_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "agent/Clock.h"

class Room;
class Crossing;
class Transition;
class Hline;
class Pedestrian;
class RoutingEngine;
class LCGrid;
class Population;
class CheckReport;

// Root of the building model: owns the rooms, all doors and help lines and the routing engine,
// and answers the lookups. The pedestrians, their per-step relocation, the pathway file and the
// linked-cell grid belong to its population, to which the pedestrian methods delegate.
class Building {
public:
    Building();
    // Deletes the population (pedestrians, grid, pathway stream), the rooms (with subrooms and
    // obstacles), the routing engine and every crossing, transition and help line.
    virtual ~Building();
    Building(const Building&) = delete;
    Building& operator=(const Building&) = delete;

    // Takes ownership of the engine.
    void SetRoutingEngine(RoutingEngine* engine);
    RoutingEngine* GetRoutingEngine() const { return _routingEngine.get(); }

    // Loading and initialisation, in this order.
    // Reads the geometry file; every file error is fatal (throws FatalError) (status 1).
    void LoadBuilding(const std::string& filename);
    // Appends the room "outside": a box 10 m beyond all subroom walls.
    void AddSurroundingRoom();
    // Builds every subroom and closed obstacle outline and the subroom areas. An outline that
    // does not close is reported with the door or the gap that keeps it open (named by its id
    // and caption); fatal, unless report collects (zensim --check): then every such problem is
    // reported and the subroom keeps no outline.
    void InitGeometry(CheckReport* report = nullptr);
    // Reads the traffic file (door and room states); an empty name means no file.
    void LoadTrafficInfo(const std::string& filename);
    // Reads the routing file (help lines, trips); an empty name means no file.
    void LoadRoutingInfo(const std::string& filename);

    // Simulated time of the run (s); the time loop advances it, pedestrians read it.
    Clock& GetClock() { return _clock; }
    const Clock& GetClock() const { return _clock; }

    // The next unique line id of this building, for a segment added after loading (the way
    // points' help lines of a router).
    int TakeLineID() { return _nextLineID++; }

    std::string GetCaption() const { return _caption; }
    // The geometry file it was loaded from ("" before LoadBuilding).
    const std::string& GetGeometryFile() const { return _geometryFile; }
    // Line of an element in the geometry file, for messages that name it (0 when unknown). key:
    // "room <position>", "subroom <room position> <position>", "crossing <id>", "transition <id>".
    int GetSourceLine(const std::string& key) const;
    void SetSourceLine(const std::string& key, int line) { _sourceLines[key] = line; }
    int GetNumberOfRooms() const;
    const std::vector<Room*>& GetAllRooms() const { return _rooms; }
    // index: position in the room list; out of range is fatal (throws FatalError).
    Room* GetRoom(int index) const;
    // First room with that caption; none is fatal (throws FatalError).
    Room* GetRoom(const std::string& caption) const;
    // id: transition file id; -1 gives null, an unknown id is fatal (throws FatalError).
    Transition* GetTransition(int id) const;
    // First transition (in id order) with that caption; none is fatal (throws FatalError).
    Transition* GetTransition(const std::string& caption) const;
    // The transition, else the crossing with that file id; -1 gives null, anything else ends
    // the process.
    Crossing* GetGoal(int id) const;
    // Transitions + help lines + crossings.
    int GetNumberOfGoals() const;
    const std::map<int, Crossing*>& GetAllCrossings() const { return _crossings; }
    const std::map<int, Transition*>& GetAllTransitions() const { return _transitions; }
    const std::map<int, Hline*>& GetAllHlines() const { return _hlines; }
    // Insert under the element's file id and take ownership; a duplicate id is fatal (throws FatalError).
    // An element without a unique line id gets the next one of the building.
    void AddCrossing(Crossing* crossing);
    void AddTransition(Transition* transition);
    void AddHline(Hline* hline);

    // The pedestrian with that id in any subroom, or null.
    Pedestrian* GetPedestrian(int id) const;
    // Sum over the rooms.
    int GetNumberOfPedestrians() const;
    // Every pedestrian still in the simulation, in simulation order.
    const std::vector<Pedestrian*>& GetAllPedestrians() const;
    // Takes ownership of the pedestrian and appends it to the simulation order. It is put into no
    // subroom: whoever places it lists it in its subroom (SubRoom::AddPedestrian).
    void AddPedestrian(Pedestrian* ped);

    // Building update.
    // dt: time step in seconds (> 0). Gives every pedestrian its time step, first route and
    // orientation towards its first door.
    void InitPhiAllPeds(double dt);
    // After every step: relocate pedestrians that crossed a door, remove those that left,
    // reroute everybody.
    void Update();
    // Removes a pedestrian (already out of its subroom) from the simulation, writes its doors
    // to the pathway file and deletes it. A pedestrian the building does not own is only
    // reported (" Ped not found").
    void DeletePedestrian(Pedestrian* ped);
    // Takes a pedestrian out of its subroom, then DeletePedestrian.
    void DeletePedFromSim(Pedestrian* ped);
    // Removes the pedestrian at the end of the next Update (after its loop over the pedestrians),
    // safe to call while that loop runs: out of its subroom and the simulation, deleted, counted
    // among the pedestrians not evacuated and not written to the pathway file.
    void ScheduleRemoval(Pedestrian* ped);
    // Pedestrians removed by ScheduleRemoval so far.
    int GetNumberRemovedWithoutExit() const;
    // Population::GetLastExitTime and GetLongestTravelTime.
    double GetLastExitTime() const;
    double GetLongestTravelTime() const;
    // Opens the pathway file and writes its header.
    void InitSavePedPathway(const std::string& filename);

    // Linked-cell grid.
    // cellSize: metres (> 0), or -1 for one cell over the whole building (brute force).
    void InitGrid(double cellSize);
    // Refills the grid from the pedestrians still in the simulation.
    void UpdateGrid();
    LCGrid* GetGrid() const;

private:
    friend class BuildingLoader; // fills the rooms, doors and help lines and numbers them

    std::string _caption;                   // building name
    std::string _geometryFile;              // the file LoadBuilding read
    std::map<std::string, int> _sourceLines; // element key -> line in the geometry file
    std::unique_ptr<RoutingEngine> _routingEngine; // owned
    std::unique_ptr<Population> _population; // owned; the pedestrians and the grid
    std::vector<Room*> _rooms;              // owned; file order, then "outside"
    Clock _clock;            // simulated time of the run
    int _nextLineID = 0;     // next unique id of a wall, door or help line of this building
    int _nextSubRoomUID = 0; // next subroom uid of this building
    std::map<int, Crossing*> _crossings;    // owned, by file id
    std::map<int, Transition*> _transitions; // owned, by file id
    std::map<int, Hline*> _hlines;          // owned, by file id
};

#endif
