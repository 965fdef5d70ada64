/*
 * Takes the mean of the exit line's end points, whatever the pedestrian's own position.
 */
#include "model/DirectionMiddlePoint.h"

#include "geometry/NavLine.h"
#include "agent/Pedestrian.h"

Point DirectionMiddlePoint::GetTarget(Room* /*room*/, Pedestrian* ped) const
{
    const NavLine* const line = ped->GetExitLine();
    return (line->GetPoint1() + line->GetPoint2()) * 0.5;
}
