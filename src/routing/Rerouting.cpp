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
    population.ListMembers(building);
    // A copy: one without a route leaves the listing on the way, and the routers of those after
    // it see the listing without it.
    const SubRoomIndex::Members listed = population.Members().All();
    const std::vector<Pedestrian*> order(listed.begin(), listed.end());
    for (Pedestrian* ped : order) {
        if (ped->FindRoute() == -1) {
            population.RemoveWithoutRoute(building, ped);
            continue;
        }
        population.FaceExitLine(ped, *building.GetRoom(ped->GetRoomID()));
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
        population.Place(building, ped);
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
