#ifndef ZEN_GEOMETRY_NAVLINE_H
#define ZEN_GEOMETRY_NAVLINE_H

#include <string>

#include "geometry/Line.h"

// A line a pedestrian can be routed to; base of crossings, transitions and help lines.
class NavLine : public Line {
public:
    NavLine();
    // p1, p2: end points in metres
    NavLine(const Point& p1, const Point& p2);
    NavLine(const NavLine& orig);
    NavLine& operator=(const NavLine& orig) = default;
    ~NavLine() override;

protected:
    // The trajectory door element of a crossing or help line with the given file id.
    std::string WriteDoorElement(int fileId) const;
};

#endif
