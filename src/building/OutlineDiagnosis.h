#ifndef ZEN_BUILDING_OUTLINEDIAGNOSIS_H
#define ZEN_BUILDING_OUTLINEDIAGNOSIS_H

#include <string>
#include <vector>

#include "geometry/Point.h"

class Building;
class Crossing;
class Line;
class Room;
class SubRoom;

// Why the walls and doors of a subroom do not close into an outline, or why a door does not
// belong where it is, told in the user's terms: the door by its id and caption, the gap by its
// two ends. Plain geometry on the file's segments; nothing here changes the building.
class OutlineDiagnosis {
public:
    struct Finding {
        std::string element; // "transition 2", "subroom 0 of room 1"
        std::string caption; // the element's caption ("" for a crossing)
        std::string what;    // what is wrong, with the numbers
        std::string fix;     // how to fix it
        Point where;         // the spot on the plan
    };

    // "transition 2" or "crossing 1" (file ids).
    static std::string DoorName(const Crossing& door);
    // "subroom 0 of room 1".
    static std::string SubRoomName(const SubRoom& subroom);

    // End points of the subroom's walls and doors that meet no other end within the chaining
    // tolerance (the ends of the gaps of an open outline).
    static std::vector<Point> OpenEnds(const SubRoom& subroom);
    // Distance from p to the nearest wall of the subroom (metres; huge without walls).
    static double DistanceToWalls(const SubRoom& subroom, const Point& p);
    // Distance from p to the nearest end point of a wall of the subroom.
    static double DistanceToWallEnds(const SubRoom& subroom, const Point& p);
    // The door runs along a wall of the subroom instead of filling a gap between wall ends:
    // its middle lies on a wall.
    static bool AlongWall(const SubRoom& subroom, const Line& door);

    // Every reason the outline of the subroom of room does not close: each door whose ends
    // meet no wall end (with its distance to the nearest wall), else each gap (its two ends).
    // chainEnd: where the chaining stopped, used when neither explains it.
    static std::vector<Finding> OpenOutline(const Room& room, const SubRoom& subroom, const Point& chainEnd);
};

#endif
