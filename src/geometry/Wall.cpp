/*
 * Builds walls as plain line segments and writes one as an element enclosing its two end points in
 * order.
 */
#include "geometry/Wall.h"

Wall::Wall() : Line() {}

Wall::Wall(const Point& p1, const Point& p2) : Line(p1, p2) {}

Wall::Wall(const Wall& orig) : Line(orig) {}

Wall::~Wall() = default;

std::string Wall::Write() const
{
    std::string geometry = "\t\t<wall>\n";
    geometry += WritePoint(GetPoint1());
    geometry += WritePoint(GetPoint2());
    geometry += "\t\t</wall>\n";
    return geometry;
}
