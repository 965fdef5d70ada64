// Fuzz target: the geometry file, loaded and turned into outlines.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "IO/FatalError.h"
#include "geometry/Building.h"
#include "geometry/BuildingCheck.h"
#include "routing/RoutingEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    const std::string file = FuzzInputFile(data, size);
    Building* building = new Building();
    try {
        building->SetRoutingEngine(new RoutingEngine());
        building->LoadBuilding(file);
        building->AddSurroundingRoom();
        building->InitGeometry();
        BuildingCheck::CheckGeometry(*building, file);
    } catch (const FatalError&) {
        // Refused with a message: the expected end of a broken file.
    }
    delete building;
    return 0;
}
