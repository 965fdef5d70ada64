#ifndef ZEN_BUILDING_SUBROOM_H
#define ZEN_BUILDING_SUBROOM_H

#include <memory>
#include <string>
#include <vector>

#include "geometry/Point.h"
#include "geometry/Wall.h"

class OutputHandler;

class Line;
class Obstacle;
class Crossing;
class Transition;
class Hline;
class Pedestrian;

// One connected walkable area of a room, bounded by walls: an ordinary area or a stair.
// Owns its obstacles and refers to its doors and help lines. Who stands in it is the population's
// to say (its subroom listing).
class SubRoom {
public:
    SubRoom();
    // Deletes the obstacles.
    virtual ~SubRoom();
    SubRoom(const SubRoom&) = delete;
    SubRoom& operator=(const SubRoom&) = delete;

    // Identity
    void SetSubRoomID(int id) { _subRoomID = id; }
    int GetSubRoomID() const { return _subRoomID; }
    void SetRoomID(int id) { _roomID = id; }
    int GetRoomID() const { return _roomID; }
    int GetUID() const { return _uid; }
    // Set by the building from its own counter; -1 until then.
    void SetUID(int uid) { _uid = uid; }

    // Geometry
    void AddWall(const Wall& wall);
    const std::vector<Wall>& GetAllWalls() const { return _walls; }
    int GetNumberOfWalls() const;
    // index: 0 <= index < number of walls, else the process ends.
    const Wall& GetWall(int index) const;
    const std::vector<Point>& GetPolygon() const { return _polygon; }
    // Area of the outline (square metres), stored and returned by GetArea().
    void CalculateArea();
    double GetArea() const { return _area; }
    // Centroid of the outline; an empty outline is fatal (throws FatalError).
    Point GetCentroid() const;
    // Floor plane z = a*x + b*y + c (metres).
    void SetPlanEquation(double a, double b, double c);
    const double* GetPlanEquation() const { return _planeEquation; }
    double GetElevation(const Point& p) const;
    // Elevation (metres) of the walkable floor at p: the room's floor for an ordinary subroom,
    // rising along a stair from its foot to its head. Set by Floors::Assign; 0 until then.
    void SetFloorElevation(double z) { _floorZ = z; }
    virtual double GetFloorElevation(const Point& p) const;

    // Obstacles and doors
    // Takes ownership.
    void AddObstacle(std::unique_ptr<Obstacle> obstacle);
    const std::vector<Obstacle*>& GetAllObstacles() const { return _obstacles; }
    // Each appends the element (not owned) and records its unique id among the goals.
    void AddCrossing(Crossing* crossing);
    void AddTransition(Transition* transition);
    void AddHline(Hline* hline);
    const std::vector<Crossing*>& GetAllCrossings() const { return _crossings; }
    const std::vector<Transition*>& GetAllTransitions() const { return _transitions; }
    const std::vector<Hline*>& GetAllHlines() const { return _hlines; }
    // index: position in the list; out of range is fatal (throws FatalError).
    Crossing* GetCrossing(int index) const;
    Transition* GetTransition(int index) const;
    Hline* GetHline(int index) const;
    const std::vector<int>& GetAllGoalIDs() const { return _goalIDs; }
    int GetNumberOfGoalIDs() const;

    // Tests
    // True when the two subrooms share a crossing or a transition.
    bool IsDirectlyConnectedWith(const SubRoom* other) const;
    // The segment p1-p2 crosses no wall, no obstacle wall and (if considerHlines) no help line.
    bool IsVisible(const Point& p1, const Point& p2, bool considerHlines) const;
    // At least one of five sight lines between the two lines is clear.
    bool IsVisible(Line* l1, Line* l2, bool considerHlines) const;

    // Trajectory geometry text of the subroom.
    virtual std::string WriteSubRoom() const = 0;
    // Diagnostic description on the log.
    virtual void WriteToErrorLog(OutputHandler& log) const = 0;
    // The outline as a closed polyline, for scene descriptions.
    virtual std::string WritePolyLine() const = 0;
    // Builds the outline from the walls and the given goals (the subroom's crossings followed by
    // its transitions); fatal when it does not close.
    virtual void ConvertLineToPoly(OutputHandler& log, const std::vector<Line*>& goals) = 0;
    virtual bool IsInSubRoom(const Point& p) const = 0;
    // Inside, or within 0.005 of the pedestrian's exit line.
    virtual bool IsInSubRoom(Pedestrian* ped) const;

protected:
    // For the outline builders of the derived kinds.
    void SetPolygon(const std::vector<Point>& polygon) { _polygon = polygon; }

private:
    int _subRoomID;                       // file id, expected equal to its position in the room
    int _uid;                             // building-wide subroom identity
    int _roomID;                          // id of the owning room
    std::vector<int> _goalIDs;            // unique ids of doors and help lines, in order added
    double _area;                         // square metres, set by CalculateArea
    double _planeEquation[3];             // a, b, c of the floor plane
    double _floorZ = 0.0;                 // metres, elevation of the floor
    std::vector<std::unique_ptr<Obstacle>> _ownedObstacles; // owned
    std::vector<Obstacle*> _obstacles;    // the same obstacles, not owning
    std::vector<Crossing*> _crossings;    // not owned
    std::vector<Transition*> _transitions; // not owned
    std::vector<Hline*> _hlines;          // not owned
    std::vector<Wall> _walls;             // in file order
    std::vector<Point> _polygon;          // outline
};

#endif
