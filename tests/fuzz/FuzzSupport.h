#ifndef ZEN_TESTS_FUZZ_FUZZSUPPORT_H
#define ZEN_TESTS_FUZZ_FUZZSUPPORT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "agent/RoutingEngine.h"
#include "building/Building.h"
#include "population/Population.h"

// Shared set-up of the fuzz targets: the loaders read files, so every input is written to a
// scratch file of this process first; the log and standard output are silenced, since a
// rejected input is expected to log its ERROR and throw FatalError, which the target catches.

class RunContext;

// Once per process: a silent log, standard output to /dev/null, no per-step lines.
void FuzzInit();
// The run context of the fuzz targets (its log is the silent one).
RunContext& FuzzContext();

// Writes the input to the file `name` of this process's scratch folder and returns its path.
std::string FuzzInputFile(const uint8_t* data, size_t size, const char* name = "input.xml");

// A fresh building loaded from the example geometry (two halls, two exits), beside a routing
// engine holding one local shortest-path router and an empty population.
struct FuzzScene {
    std::unique_ptr<Building> building;
    std::unique_ptr<RoutingEngine> engine;
    std::unique_ptr<Population> population; // destroyed first
};
FuzzScene FuzzBuilding();

#endif
