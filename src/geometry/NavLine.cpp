#include "geometry/NavLine.h"

NavLine::NavLine() : Line() {}

NavLine::NavLine(const Point& p1, const Point& p2) : Line(p1, p2) {}

NavLine::NavLine(const NavLine& orig) : Line(orig) {}

NavLine::~NavLine() = default;
