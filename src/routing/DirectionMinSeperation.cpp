/*
 * Leaves the search to the exit line, so the target shifts as the pedestrian moves.
 */
#include "routing/DirectionMinSeperation.h"

#include "geometry/NavLine.h"
#include "pedestrian/Pedestrian.h"

Point DirectionMinSeperation::GetTarget(Room* /*room*/, Pedestrian* ped) const
{
    return ped->GetExitLine()->ShortestPoint(ped->GetPos());
}
