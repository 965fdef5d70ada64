/*
 * The target shifts with the pedestrian, since each call starts from its current position.
 */
#include "model/DirectionMinSeperation.h"

#include "geometry/NavLine.h"
#include "agent/Pedestrian.h"

Point DirectionMinSeperation::GetTarget(Room* /*room*/, Pedestrian* ped) const
{
    return ped->GetExitLine()->ShortestPoint(ped->GetPos());
}
