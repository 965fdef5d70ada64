/*
 * Takes a pedestrian out of the run without counting it as evacuated: logs time, position and
 * reason, then schedules the removal with the building.
 */
#include "geometry/Removal.h"

#include "IO/OutputHandler.h"
#include "geometry/Building.h"
#include "pedestrian/Pedestrian.h"

void Removal::WithoutExit(Building* building, Pedestrian* ped, const char* reason)
{
    Log->Write("WARNING: \tpedestrian [%d] removed at t=%.2f s at (%f, %f), not evacuated: %s", ped->GetID(),
               Pedestrian::GetGlobalTime(), ped->GetPos().GetX(), ped->GetPos().GetY(), reason);
    building->ScheduleRemoval(ped);
}
