// Fuzz target: the geometry file, loaded and turned into outlines.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "base/FatalError.h"
#include "building/Building.h"
#include "building/BuildingCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    const std::string file = FuzzInputFile(data, size);
    auto owned = std::make_unique<Building>(FuzzContext());
    Building* building = owned.get();
    try {
        building->LoadBuilding(file);
        building->AddSurroundingRoom();
        building->InitGeometry();
        BuildingCheck::CheckGeometry(FuzzContext(), *building, file);
    } catch (const FatalError&) {
        // Refused with a message: the expected end of a broken file.
    }
    return 0;
}
