/*
 * Gives the fuzz targets what the loaders need: a shared context, the input bytes as a file, and
 * an example scene. FuzzInit has to come first, since it creates the folder that FuzzInputFile
 * writes to. One context serves every input of the process, while FuzzBuilding makes a new scene
 * on each call.
 */
#include "FuzzSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "base/OutputHandler.h"
#include "base/RunContext.h"
#include "building/Building.h"
#include "routing/GlobalRouter.h"
#include "agent/RoutingEngine.h"

namespace {

// Takes every message and keeps none.
class SilentLog : public OutputHandler {
public:
    void Write(std::string) override {}
    void Write(const char*, ...) override {}
};

} // namespace

RunContext& FuzzContext()
{
    // Never deleted, so it outlives static destruction and the exit handlers.
    static RunContext* context = new RunContext();
    return *context;
}

// This process's scratch folder: the input files go there, next to a valid persons file, so an
// initialisation file that names persons.xml reaches its routers section.
std::string ScratchFolder()
{
    // With TMPDIR unset, process 4321 gets /tmp/zen_fuzz_4321; the process id keeps parallel runs
    // out of each other's files.
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr ? tmp : "/tmp") + "/zen_fuzz_" + std::to_string(getpid());
}

// The scratch folder goes when the process ends normally (libFuzzer ends with exit()).
void RemoveScratchFolder()
{
    const std::string folder = ScratchFolder();
    // rmdir removes only an empty folder, so a new name passed to FuzzInputFile must be listed
    // here too.
    for (const char* name : {"/persons.xml", "/input.xml", "/ini.xml"})
        std::remove((folder + name).c_str());
    rmdir(folder.c_str());
}

void FuzzInit()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    FuzzContext().SetLog(std::make_unique<SilentLog>());
    FuzzContext().SetStepLogEnabled(false);
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    const std::string folder = ScratchFolder();
    mkdir(folder.c_str(), 0700);
    std::atexit(RemoveScratchFolder);
    std::ifstream persons(ZEN_FUZZ_PERSONS, std::ios::binary);
    std::ofstream copy(folder + "/persons.xml", std::ios::binary | std::ios::trunc);
    copy << persons.rdbuf();
}

std::string FuzzInputFile(const uint8_t* data, size_t size, const char* name)
{
    const std::string path = ScratchFolder() + "/" + name;
    // Truncating drops the rest of a longer earlier input; the stream closes on return, before the
    // caller opens the path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

FuzzScene FuzzBuilding()
{
    FuzzScene scene;
    scene.engine = std::make_unique<RoutingEngine>(FuzzContext());
    auto router = std::make_unique<GlobalRouter>(FuzzContext());
    router->SetID(1);
    router->SetStrategy(ROUTING_LOCAL_SHORTEST);
    scene.engine->AddRouter(std::move(router));
    scene.building = std::make_unique<Building>(FuzzContext());
    // The targets call this outside their try block, so a FatalError here does not pass for a
    // refused input.
    scene.building->LoadBuilding(ZEN_FUZZ_GEOMETRY);
    scene.building->AddSurroundingRoom();
    scene.building->InitGeometry();
    scene.population = std::make_unique<Population>(FuzzContext());
    return scene;
}
