// Fuzz target: the routing file, applied to the example building.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/FatalError.h"
#include "building/Building.h"
#include "building/BuildingCheck.h"
#include "routing/RoutingLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    const std::string file = FuzzInputFile(data, size);
    FuzzScene scene = FuzzBuilding();
    Building* building = scene.building.get();
    try {
        RoutingLoader(FuzzContext(), *building, scene.engine.get()).LoadRouting(file);
        BuildingCheck::CheckHelpLines(*building, file);
    } catch (const FatalError&) {
        // Refused with a message: the expected end of a broken file.
    }
    return 0;
}
