// Fuzz target: the persons file, distributed in the example building.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "base/FatalError.h"
#include "building/Building.h"
#include "building/BuildingCheck.h"
#include "population/PedDistributor.h"
#include "population/Population.h"
#include "agent/Pedestrian.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    const std::string file = FuzzInputFile(data, size);
    FuzzScene scene = FuzzBuilding();
    Building* building = scene.building.get();
    PedDistributor distributor(FuzzContext());
    try {
        distributor.InitDistributor(file);
        distributor.Distribute(building, scene.engine.get(), *scene.population);
        const SubRoomIndex::Members listed = scene.population->Members().All();
        BuildingCheck::CheckGoals(*building, std::vector<const Pedestrian*>(listed.begin(), listed.end()), file);
    } catch (const FatalError&) {
        // Refused with a message: the expected end of a broken file.
    }
    return 0;
}
