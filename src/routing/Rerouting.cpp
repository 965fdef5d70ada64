#include "routing/Rerouting.h"

#include <memory>
#include <vector>

#include "agent/Pedestrian.h"
#include "agent/Removal.h"
#include "base/OutputHandler.h"
#include "building/Building.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "population/Population.h"

void Rerouting::FirstRoutes(Population& population, const Building& building)
{
    for (Room* room : building.GetAllRooms()) {
        for (SubRoom* subroom : room->GetAllSubRooms()) {
            int j = 0;
            while (j < subroom->GetNumberOfPedestrians()) {
                Pedestrian* ped = subroom->GetPedestrian(j);
                if (ped->FindRoute() == -1) {
                    const int before = subroom->GetNumberOfPedestrians();
                    population.RemoveWithoutRoute(building, ped);
                    // The next pedestrian now stands at j, unless nothing was removed.
                    if (subroom->GetNumberOfPedestrians() == before)
                        ++j;
                    continue;
                }
                population.FaceExitLine(ped, *room);
                ++j;
            }
        }
    }
}

void Rerouting::RouteRelocated(Population& population, const Building& building)
{
    for (Pedestrian* ped : population.TakePushedOut()) {
        SubRoom* subroom = population.Relocate(building, ped);
        if (subroom == nullptr)
            continue;
        ped->ClearMentalMap();
        ped->FindRoute();
        population.Place(*subroom, ped);
    }
}

void Rerouting::Reroute(Population& population, const Building& building)
{
    RouteRelocated(population, building);
    const std::vector<std::unique_ptr<Pedestrian>>& peds = population.GetAll();
    for (size_t i = 0; i < peds.size(); ++i) {
        Pedestrian* ped = peds[i].get();
        if (ped->IsScheduledForRemoval())
            continue;
        if (ped->FindRoute() == -1 && !ped->IsScheduledForRemoval()) {
            Log->Write("Could not found a route for pedestrian");
            Removal::WithoutExit(ped, "no route");
        }
    }
}
