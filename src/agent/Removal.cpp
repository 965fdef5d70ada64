/*
 * Logs why a pedestrian leaves the run and, for one of the two calls, schedules its removal.
 */
#include "agent/Removal.h"

#include "base/OutputHandler.h"
#include "agent/Pedestrian.h"

void Removal::WithoutExit(OutputHandler& log, Pedestrian* ped, const char* reason)
{
    // If this write throws, no removal gets scheduled.
    Report(log, ped, reason);
    ped->ScheduleRemoval();
}

void Removal::Report(OutputHandler& log, const Pedestrian* ped, const char* reason)
{
    log.Write("WARNING: \tpedestrian [%d] removed at t=%.2f s at (%f, %f), not evacuated: %s", ped->GetID(),
               ped->GetGlobalTime(), ped->GetPos().GetX(), ped->GetPos().GetY(), reason);
}
