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
    // A door no longer than twice the margin has nothing left once shortened: its middle.
    if ((p1 - p2).Norm() <= 2 * shorten)
        return (p1 + p2) * 0.5;
    const Point u = (p1 - p2).Normalized();
    return Line::ShortestPoint(p1 - u * shorten, p2 + u * shorten, ped->GetPos());
}
