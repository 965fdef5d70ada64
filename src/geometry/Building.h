#ifndef ZEN_GEOMETRY_BUILDING_H
#define ZEN_GEOMETRY_BUILDING_H

#include <fstream>
#include <map>
#include <string>
#include <vector>

class Room;
class Crossing;
class Transition;
class Hline;
class Pedestrian;
class RoutingEngine;
class LCGrid;

// Root of the building model: owns the rooms, all doors and help lines, the routing engine and
// the linked-cell grid, keeps the pedestrians still in the simulation and answers the lookups.
class Building {
public:
    Building();
    // Deletes rooms (with subrooms, obstacles and pedestrians), the routing engine, the grid and
    // every crossing, transition and help line; closes the pathway stream.
    virtual ~Building();
    Building(const Building&) = delete;
    Building& operator=(const Building&) = delete;

    // Takes ownership of the engine.
    void SetRoutingEngine(RoutingEngine* engine);
    RoutingEngine* GetRoutingEngine() const { return _routingEngine; }

    // Loading and initialisation, in this order.
    // Reads the geometry file; every file error ends the process (status 1).
    void LoadBuilding(const std::string& filename);
    // Appends the room "outside": a box 10 m beyond all subroom walls.
    void AddSurroundingRoom();
    // Builds every subroom and closed obstacle outline and the subroom areas.
    void InitGeometry();
    // Reads the traffic file (door and room states); an empty name means no file.
    void LoadTrafficInfo(const std::string& filename);
    // Reads the routing file (help lines, trips); an empty name means no file.
    void LoadRoutingInfo(const std::string& filename);

    std::string GetCaption() const { return _caption; }
    int GetNumberOfRooms() const;
    const std::vector<Room*>& GetAllRooms() const { return _rooms; }
    // index: position in the room list; out of range ends the process.
    Room* GetRoom(int index) const;
    // First room with that caption; none ends the process.
    Room* GetRoom(const std::string& caption) const;
    // id: transition file id; -1 gives null, an unknown id ends the process.
    Transition* GetTransition(int id) const;
    // First transition (in id order) with that caption; none ends the process.
    Transition* GetTransition(const std::string& caption) const;
    // The transition, else the crossing with that file id; -1 gives null, anything else ends
    // the process.
    Crossing* GetGoal(int id) const;
    // Transitions + help lines + crossings.
    int GetNumberOfGoals() const;
    const std::map<int, Crossing*>& GetAllCrossings() const { return _crossings; }
    const std::map<int, Transition*>& GetAllTransitions() const { return _transitions; }
    const std::map<int, Hline*>& GetAllHlines() const { return _hlines; }
    // Insert under the element's file id and take ownership; a duplicate id ends the process.
    void AddCrossing(Crossing* crossing);
    void AddTransition(Transition* transition);
    void AddHline(Hline* hline);

    // The pedestrian with that id in any subroom, or null.
    Pedestrian* GetPedestrian(int id) const;
    // Sum over the rooms.
    int GetNumberOfPedestrians() const;
    const std::vector<Pedestrian*>& GetAllPedestrians() const { return _allPedestrians; }

    // Building update.
    // dt: time step in seconds (> 0). Gives every pedestrian its time step, first route and
    // orientation towards its first door.
    void InitPhiAllPeds(double dt);
    // After every step: relocate pedestrians that crossed a door, remove those that left,
    // reroute everybody.
    void Update();
    // Removes a pedestrian (already out of its subroom) from the simulation and deletes it.
    void DeletePedestrian(Pedestrian* ped);
    // Takes a pedestrian out of its subroom, then DeletePedestrian.
    void DeletePedFromSim(Pedestrian* ped);
    // Opens the pathway file and writes its header.
    void InitSavePedPathway(const std::string& filename);

    // Deferred removal: the pedestrian is taken out with DeletePedFromSim at the end of Update(),
    // after the loop over all pedestrians, and counts as not evacuated.
    void ScheduleRemoval(Pedestrian* ped);
    // Pedestrians removed that way so far.
    int GetRemovedNotEvacuated() const { return _removedNotEvacuated; }

    // Linked-cell grid.
    // cellSize: metres (> 0), or -1 for one cell over the whole building (brute force).
    void InitGrid(double cellSize);
    // Refills the grid from the pedestrians still in the simulation.
    void UpdateGrid();
    LCGrid* GetGrid() const { return _linkedCellGrid; }

private:
    std::string _caption;                   // building name
    RoutingEngine* _routingEngine;          // owned
    LCGrid* _linkedCellGrid;                // owned; created by InitGrid
    std::vector<Room*> _rooms;              // owned; file order, then "outside"
    std::vector<Pedestrian*> _allPedestrians; // not owned (subrooms own pedestrians)
    bool _savePedPath;                      // whether the pathway file is written
    std::ofstream _pathwayStream;           // the pathway file
    std::map<int, Crossing*> _crossings;    // owned, by file id
    std::map<int, Transition*> _transitions; // owned, by file id
    std::map<int, Hline*> _hlines;          // owned, by file id
    std::vector<Pedestrian*> _pendingRemoval; // not owned; taken out at the end of Update()
    int _removedNotEvacuated = 0;
};

#endif
