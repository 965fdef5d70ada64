// Fuzz target: the persons file, distributed in the example building.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "IO/FatalError.h"
#include "geometry/Building.h"
#include "geometry/BuildingCheck.h"
#include "pedestrian/PedDistributor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    const std::string file = FuzzInputFile(data, size);
    Building* building = FuzzBuilding();
    PedDistributor distributor;
    try {
        distributor.InitDistributor(file);
        distributor.Distribute(building);
        BuildingCheck::CheckGoals(*building, file);
    } catch (const FatalError&) {
        // Refused with a message: the expected end of a broken file.
    }
    delete building;
    return 0;
}
