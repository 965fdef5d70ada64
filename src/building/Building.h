#ifndef ZEN_BUILDING_BUILDING_H
#define ZEN_BUILDING_BUILDING_H

#include <map>
#include <memory>
#include <string>
#include <vector>

class Room;
class Crossing;
class Transition;
class Hline;
class CheckReport;
class RunContext;

// Root of the building model, the static geometry: owns the rooms, all doors and help lines,
// and answers the lookups. The pedestrians are the population's (Population), which stands beside
// it in the simulation.
class Building {
public:
    // context: the run's log (not owned, must outlive this).
    explicit Building(RunContext& context);
    // Deletes the rooms (with subrooms and obstacles) and every crossing, transition and help
    // line.
    virtual ~Building();
    Building(const Building&) = delete;
    Building& operator=(const Building&) = delete;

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
    // The traffic file (door and room states) and the routing file (help lines, AddHline) are
    // read by the routing side (RoutingLoader), after InitGeometry.

    // The next unique line id of this building, for a segment added after loading (the help
    // lines of the routing file, the way points' help lines of a router).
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
    void AddCrossing(std::unique_ptr<Crossing> crossing);
    void AddTransition(std::unique_ptr<Transition> transition);
    void AddHline(std::unique_ptr<Hline> hline);

    // Bounding box of the end points of every subroom wall (obstacles not included), metres.
    struct Bounds {
        double xmin;
        double xmax;
        double ymin;
        double ymax;
    };
    Bounds GetWallBounds() const;

private:
    RunContext& _context; // not owned
    // Appends a room and takes ownership (the loader's rooms, then "outside").
    void AddRoom(std::unique_ptr<Room> room);

    friend class BuildingLoader; // fills the rooms and doors and numbers them

    std::string _caption;                   // building name
    std::string _geometryFile;              // the file LoadBuilding read
    std::map<std::string, int> _sourceLines; // element key -> line in the geometry file
    // Owned, then the same elements by position or file id, not owning.
    std::vector<std::unique_ptr<Room>> _ownedRooms;
    std::vector<std::unique_ptr<Crossing>> _ownedCrossings;
    std::vector<std::unique_ptr<Transition>> _ownedTransitions;
    std::vector<std::unique_ptr<Hline>> _ownedHlines;
    std::vector<Room*> _rooms;              // file order, then "outside"
    int _nextLineID = 0;     // next unique id of a wall, door or help line of this building
    int _nextSubRoomUID = 0; // next subroom uid of this building
    std::map<int, Crossing*> _crossings;    // by file id
    std::map<int, Transition*> _transitions; // by file id
    std::map<int, Hline*> _hlines;          // by file id
};

#endif
