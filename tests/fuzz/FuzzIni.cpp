// Fuzz target: the initialisation file (and the routers section of the persons file it names).
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/FatalError.h"
#include "driver/ArgumentParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInit();
    const std::string file = FuzzInputFile(data, size, "ini.xml");
    try {
        ArgumentParser parser(FuzzContext());
        parser.ParseIniFile(file);
    } catch (const FatalError&) {
        // Refused with a message: the expected end of a broken file.
    }
    return 0;
}
