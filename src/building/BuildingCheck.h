#ifndef ZEN_BUILDING_BUILDINGCHECK_H
#define ZEN_BUILDING_BUILDINGCHECK_H

#include <set>
#include <string>
#include <utility>
#include <vector>

class Building;
class CheckReport;
class Pedestrian;
class RunContext;
class Point;
class SubRoom;

// Consistency checks of a loaded scenario that the file formats cannot express: each failure
// is fatal with an ERROR naming the element, its file and what it must satisfy.
class BuildingCheck {
public:
    // After InitGeometry: room ids are unique, so are subroom ids within a room; no outline
    // (subroom, closed obstacle) repeats a vertex or crosses itself; every subroom wall lies on
    // its outline; no two doors of a subroom overlap; room captions are unique (persons are
    // placed by caption); every door
    // (crossing, transition) has a length and lies on the outline of each subroom it belongs
    // to; no two subrooms of the same floor (same room elevation; stairs excepted) overlap;
    // every obstacle lies inside its subroom. geometryFile names the file in the messages. Each
    // problem names the element by id and caption, with its line; the first is fatal unless
    // report collects (then all are reported). context: the run's log. Subrooms without an outline are left out.
    static void CheckGeometry(RunContext& context, const Building& building, const std::string& geometryFile,
                              CheckReport* report = nullptr);

    // After the traffic file: an open exit can be reached, through crossings and open
    // transitions, from every subroom where pedestrians start (occupied: their room and
    // subroom ids); from an empty one a warning. A building without an open exit is a problem
    // when anybody starts in it.
    static void CheckExits(RunContext& context, const Building& building, const std::string& geometryFile,
                           const std::set<std::pair<int, int>>& occupied, CheckReport* report = nullptr);

    // After the routing file (RoutingLoader): every help line has a length, lies inside its
    // subroom (its end points may touch the outline) and has an id that no door has.
    static void CheckHelpLines(const Building& building, const std::string& routingFile);

    // After the distribution: every final destination of the pedestrians (not owned, in the
    // order given: the first wrong one is named) is an exit (a transition to the outside).
    static void CheckGoals(const Building& building, const std::vector<const Pedestrian*>& peds,
                           const std::string& personsFile);

    // A start position given in the persons file lies neither inside a closed obstacle of its
    // subroom nor on one of its walls (within 1 cm).
    static void CheckStartPoint(const SubRoom& subroom, const Point& p, int id, const std::string& personsFile);
};

#endif
