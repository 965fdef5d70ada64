/*
 * Formats the position of each listed pedestrian as text and passes it to the base class's sinks;
 * only WriteFrame produces output.
 */
#include "io/TrajectoriesFLAT.h"

#include "base/OutputHandler.h"
#include "population/SubRoomIndex.h"
#include "agent/Pedestrian.h"

void TrajectoriesFLAT::WriteHeader(int, double, Building*, int) {}

void TrajectoriesFLAT::WriteGeometry(Building*) {}

void TrajectoriesFLAT::WriteFrame(int frameNr, Building*, const SubRoomIndex& members)
{
    for (const Pedestrian* ped : members.All()) {
        const Point& pos = ped->GetPos();
        // %f rounds to six decimals: 1.23456789 becomes 1.234568.
        Write(StringFormat("%d\t%d\t%f\t%f", ped->GetID(), frameNr, pos.GetX(), pos.GetY()));
    }
}

void TrajectoriesFLAT::WriteFooter() {}
