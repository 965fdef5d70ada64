#ifndef ZEN_GEOMETRY_POLYGONTOOLS_H
#define ZEN_GEOMETRY_POLYGONTOOLS_H

#include <vector>

#include "geometry/Point.h"

class Line;

// Outline helpers shared by subrooms and obstacles.

// Largest gap between the end points of two pieces of an outline that still join them (metres).
const double kChainTolerance = 0.03;

// Chains unordered segments end to end: starts with the first candidate's point1, then
// repeatedly takes the first remaining candidate with an end point closer than 0.03 to the
// running end (point1 tested before point2), appending that end point. Stops when none matches.
// polygon receives one vertex per chained segment; returns the running end.
// candidates must not be empty.
Point ChainSegments(std::vector<const Line*> candidates, std::vector<Point>& polygon);

// Quadrant winding count: p is inside when the count is +4 or -4. An empty polygon contains
// nothing.
bool IsInPolygon(const std::vector<Point>& polygon, const Point& p);

#endif
