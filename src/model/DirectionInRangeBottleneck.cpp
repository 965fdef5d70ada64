#include "model/DirectionInRangeBottleneck.h"

#include "geometry/Line.h"
#include "geometry/NavLine.h"
#include "agent/Pedestrian.h"

Point DirectionInRangeBottleneck::GetTarget(Room* /*room*/, Pedestrian* ped) const
{
    const double shorten = 0.05; // metres taken off each end
    const NavLine* const line = ped->GetExitLine();
    const Point& p1 = line->GetPoint1();
    const Point& p2 = line->GetPoint2();
    const Point lot = line->LotPoint(ped->GetPos());
    const Point middle = (p1 + p2) * 0.5;
    const Point u = (p1 - p2).Normalized();
    // In front of the door: walk straight at it; off to the side: aim at its middle.
    if (Line::IsInLineSegment(p1 - u * shorten, p2 + u * shorten, lot))
        return lot;
    return middle;
}
