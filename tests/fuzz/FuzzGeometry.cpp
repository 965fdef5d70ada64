// Fuzz target: the geometry file, loaded and turned into outlines.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/FatalError.h"
#include "building/Building.h"
#include "building/BuildingCheck.h"
#include "agent/RoutingEngine.h"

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
