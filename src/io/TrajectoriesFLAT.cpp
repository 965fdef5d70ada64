#include "io/TrajectoriesFLAT.h"

#include "base/OutputHandler.h"
#include "building/Building.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "agent/Pedestrian.h"

void TrajectoriesFLAT::WriteHeader(int, double, Building*, int) {}

void TrajectoriesFLAT::WriteGeometry(Building*) {}

void TrajectoriesFLAT::WriteFrame(int frameNr, Building* building)
{
    for (const Room* room : building->GetAllRooms()) {
        for (const SubRoom* subroom : room->GetAllSubRooms()) {
            for (const Pedestrian* ped : subroom->GetAllPedestrians()) {
                const Point& pos = ped->GetPos();
                Write(StringFormat("%d\t%d\t%f\t%f", ped->GetID(), frameNr, pos.GetX(), pos.GetY()));
            }
        }
    }
}

void TrajectoriesFLAT::WriteFooter() {}
