#ifndef ZEN_BUILDING_BUILDINGCHECK_H
#define ZEN_BUILDING_BUILDINGCHECK_H

#include <string>

class Building;
class Point;
class SubRoom;

// Consistency checks of a loaded scenario that the file formats cannot express: each failure
// is fatal with an ERROR naming the element, its file and what it must satisfy.
class BuildingCheck {
public:
    // After InitGeometry: room captions and room ids are unique, so are subroom ids in a room;
    // every outline (subroom, closed obstacle) has no repeated vertex and does not cross
    // itself, and every subroom wall lies on the outline; no two doors of a subroom overlap;
    // room captions are unique (persons are placed by caption); every door
    // (crossing, transition) has a length and lies on the outline of each subroom it belongs
    // to; no two subrooms of the same floor (same room elevation; stairs excepted) overlap;
    // every obstacle lies inside its subroom. geometryFile names the file in the messages.
    static void CheckGeometry(const Building& building, const std::string& geometryFile);

    // After LoadRoutingInfo: every help line has a length, lies inside its subroom (its end
    // points may touch the outline) and has an id that no door has.
    static void CheckHelpLines(const Building& building, const std::string& routingFile);

    // After the distribution: every final destination of a pedestrian is an exit (a
    // transition to the outside).
    static void CheckGoals(const Building& building, const std::string& personsFile);

    // After LoadTrafficInfo: at least one exit exists and is open; otherwise nobody could leave.
    static void CheckOpenExit(const Building& building, const std::string& trafficFile);

    // A start position given in the persons file lies neither inside a closed obstacle of its
    // subroom nor on one of its walls (within 1 cm).
    static void CheckStartPoint(const SubRoom& subroom, const Point& p, int id, const std::string& personsFile);
};

#endif
