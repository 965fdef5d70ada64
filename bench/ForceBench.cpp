// One complete force step (GCFMModel::Step) for crowds of 100, 1,000 and 10,000 pedestrians at
// about 2 persons/m^2 in a square room, with linked cells of 2.2 m and with the brute-force
// layout (one cell over the whole building, up to 1,000 pedestrians). The counter "per_ped" is
// the cost of one step per pedestrian.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/OutputHandler.h"
#include "base/RunContext.h"
#include "agent/Clock.h"
#include "building/Building.h"
#include "population/Population.h"
#include "geometry/NavLine.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "model/GCFMModel.h"
#include "agent/Pedestrian.h"
#include "model/DirectionMinSeperation.h"
#include "agent/Router.h"
#include "routing/Rerouting.h"

namespace {

// Discards the log of the set-up.
class QuietLog : public OutputHandler {
public:
    void Write(std::string) override {}
    void Write(const char*, ...) override {}
};

// Sends everybody to the one exit.
class ExitRouter : public Router {
public:
    ExitRouter(RunContext& context, NavLine* exit) : Router(context), _exit(exit) {}
    int FindExit(Pedestrian* p) override
    {
        p->SetExitIndex(_exit->GetUniqueID());
        p->SetExitLine(_exit);
        return _exit->GetUniqueID();
    }
    void Init(Building*) override {}

private:
    NavLine* _exit; // not owned
};

// A square room of the given side (metres) with a 2 m exit in the middle of its east wall.
std::string WriteRoom(double side)
{
    const std::string file = "/tmp/zen_force_bench_" + std::to_string(static_cast<int>(side)) + ".xml";
    const double mid = side / 2.0;
    std::ofstream out(file);
    out << "<?xml version=\"1.0\"?>\n<geometry version=\"0.5\" caption=\"bench\"><rooms>"
        << "<room id=\"0\" caption=\"hall\"><subroom id=\"0\" class=\"subroom\"><polygon>"
        << "<vertex px=\"" << side << "\" py=\"" << mid - 1.0 << "\"/>"
        << "<vertex px=\"" << side << "\" py=\"0\"/><vertex px=\"0\" py=\"0\"/>"
        << "<vertex px=\"0\" py=\"" << side << "\"/>"
        << "<vertex px=\"" << side << "\" py=\"" << side << "\"/>"
        << "<vertex px=\"" << side << "\" py=\"" << mid + 1.0 << "\"/>"
        << "</polygon></subroom></room></rooms><transitions>"
        << "<transition id=\"0\" caption=\"exit\" room1_id=\"0\" subroom1_id=\"0\" room2_id=\"-1\" "
        << "subroom2_id=\"-1\"><vertex px=\"" << side << "\" py=\"" << mid - 1.0 << "\"/>"
        << "<vertex px=\"" << side << "\" py=\"" << mid + 1.0 << "\"/></transition>"
        << "</transitions></geometry>\n";
    return file;
}

// A crowd of n walking pedestrians on a jittered lattice of 0.707 m (2 persons/m^2).
struct Scene {
    Scene(int n, double cellSize)
    {
        context.UseLog(&quiet);
        const int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
        const double spacing = std::sqrt(0.5);
        const double side = perRow * spacing + 1.0;
        building.reset(new Building(context));
        building->LoadBuilding(WriteRoom(side));
        building->AddSurroundingRoom();
        building->InitGeometry();
        router.reset(new ExitRouter(context, building->GetTransition(0)));
        srand(1234);
        for (int i = 0; i < n; ++i) {
            auto owned = std::make_unique<Pedestrian>();
            Pedestrian* ped = owned.get();
            ped->SetID(i + 1);
            ped->SetRoomID(0, "hall");
            ped->SetSubRoomID(0);
            const double jitterX = 0.1 * (rand() / 2147483647.0 - 0.5);
            const double jitterY = 0.1 * (rand() / 2147483647.0 - 0.5);
            ped->SetPos(Point(0.5 + (i % perRow) * spacing + jitterX,
                              0.5 + (i / perRow) * spacing + jitterY));
            const double angle = 6.283185307179586 * rand() / 2147483647.0;
            ped->SetV(Point(std::cos(angle), std::sin(angle)) * 0.5);
            ped->SetV0Norm(1.34);
            ped->SetRouter(router.get());
            population.Add(std::move(owned));
            population.Enter(*ped);
        }
        std::fflush(stdout);
        population.SetTimeStep(0.01);
        Rerouting::FirstRoutes(population, *building);
        population.InitGrid(*building, cellSize);
        population.RebuildGrid();
        for (const std::unique_ptr<Pedestrian>& p : population.GetAll()) {
            positions.push_back(p->GetPos());
            velocities.push_back(p->GetV());
        }
    }
    // Puts every pedestrian back to the starting state, so each step sees the same crowd.
    void Restore()
    {
        const std::vector<std::unique_ptr<Pedestrian>>& peds = population.GetAll();
        for (size_t i = 0; i < peds.size(); ++i) {
            peds[i]->SetPos(positions[i]);
            peds[i]->SetV(velocities[i]);
        }
    }

    RunContext context;
    QuietLog quiet;
    std::unique_ptr<ExitRouter> router;
    std::unique_ptr<Building> building; // destroyed before the router
    Population population{context};    // destroyed first
    Clock clock{0.01};                  // at the start of the first step
    std::vector<Point> positions;
    std::vector<Point> velocities;
};

void RunStep(benchmark::State& state, double cellSize)
{
    const int n = static_cast<int>(state.range(0));
    Scene scene(n, cellSize);
    DirectionMinSeperation direction;
    GCFMModel model(scene.context, &direction, 0.4, 0.2, 2.0, 2.0, 0.1, 0.1, 3.0, 3.0);
    scene.clock.Advance();
    for (auto _ : state) {
        model.Step(scene.clock, *scene.building, scene.population);
        state.PauseTiming();
        scene.Restore();
        state.ResumeTiming();
    }
    state.counters["per_ped"] = benchmark::Counter(static_cast<double>(n) * state.iterations(),
                                                   benchmark::Counter::kIsRate |
                                                       benchmark::Counter::kInvert);
}

void BM_ForceStepLinkedCells(benchmark::State& state)
{
    RunStep(state, 2.2);
}

void BM_ForceStepBruteForce(benchmark::State& state)
{
    RunStep(state, -1.0);
}

} // namespace

BENCHMARK(BM_ForceStepLinkedCells)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForceStepBruteForce)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
