#include "routing/Rerouting.h"

#include <memory>
#include <vector>

#include "agent/Pedestrian.h"
#include "agent/Removal.h"
#include "base/OutputHandler.h"
#include "population/Population.h"

void Rerouting::Reroute(Population& population, OutputHandler& log)
{
    const std::vector<std::unique_ptr<Pedestrian>>& peds = population.GetAll();
    for (size_t i = 0; i < peds.size(); ++i) {
        Pedestrian* ped = peds[i].get();
        if (ped->IsScheduledForRemoval())
            continue;
        if (ped->FindRoute() == -1 && !ped->IsScheduledForRemoval()) {
            log.Write("Could not found a route for pedestrian");
            Removal::WithoutExit(log, ped, "no route");
        }
    }
}
