#ifndef ZEN_ROUTING_CORNERWAYPOINTS_H
#define ZEN_ROUTING_CORNERWAYPOINTS_H

#include <functional>
#include <memory>
#include <vector>

#include "geometry/Point.h"

class Building;
class Hline;
class SubRoom;

// Way points around the corners of one subroom, for pedestrians that see none of its doors:
// one point in front of every corner that can hide something (every corner of a closed
// obstacle, every inward corner of the outline), a clearance off the corner along its bisector,
// joined where they see each other. A pedestrian heads for the first way point of the shortest
// path from its position over the way points to a point that sees a door; as soon as it sees a
// door itself, its router sends it there as usual. Each way point carries a short help line,
// not part of the building, for the direction strategies to aim at.
class CornerWayPoints {
public:
    // Distance (metres) of a way point from its corner, along the corner's bisector.
    static constexpr double kClearance = 0.5;
    // Length (metres) of the help line through a way point, across the bisector.
    static constexpr double kLineLength = 0.5;

    // subroom: not owned, must outlive this; building: numbers the help lines (its subroom's).
    CornerWayPoints(SubRoom* subroom, Building* building);
    ~CornerWayPoints();
    CornerWayPoints(const CornerWayPoints&) = delete;
    CornerWayPoints& operator=(const CornerWayPoints&) = delete;

    const std::vector<Point>& GetPoints() const { return _points; }
    // The help line of way point i.
    Hline* GetLine(size_t i) const { return _lines[i].get(); }
    // True when the line with this unique id is one of the way points' help lines.
    bool HasLine(int uniqueID) const;

    // The first way point (index) of the cheapest path from `from` over the way points to a
    // point that sees a door, or -1 when no such path exists. leave(p) is the cost (metres) of
    // leaving from point p straight to the best door it sees, or a negative value when it sees
    // none; every way point is asked once.
    int FirstTowards(const Point& from, const std::function<double(const Point&)>& leave) const;

private:
    SubRoom* _subroom;                          // not owned
    std::vector<Point> _points;                 // metres
    std::vector<std::unique_ptr<Hline>> _lines; // owned; one per point
    std::vector<std::vector<double>> _edges;    // distance between visible points, < 0: hidden
};

#endif
