#include "model/DirectionMinSeperationShorterLine.h"

#include "geometry/Line.h"
#include "geometry/NavLine.h"
#include "agent/Pedestrian.h"

Point DirectionMinSeperationShorterLine::GetTarget(Room* /*room*/, Pedestrian* ped) const
{
    const double shorten = 0.2; // metres taken off each end
    const NavLine* const line = ped->GetExitLine();
    const Point& p1 = line->GetPoint1();
    const Point& p2 = line->GetPoint2();
    // A line shorter than twice the margin turns over; a zero-length line stays a point.
    const Point u = (p1 - p2).Normalized();
    return Line::ShortestPoint(p1 - u * shorten, p2 + u * shorten, ped->GetPos());
}
