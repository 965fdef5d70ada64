#include "driver/Simulation.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/CheckReport.h"
#include "base/FatalError.h"
#include "base/FileHandler.h"
#include "io/GlanceHandler.h"
#include "io/IODispatcher.h"
#include "base/OutputHandler.h"
#include "base/ProgressLine.h"
#include "base/STDIOHandler.h"
#include "base/StopRequest.h"
#include "io/TrajectoriesFLAT.h"
#include "io/TrajectoriesVTK.h"
#include "driver/ArgumentParser.h"
#include "base/Macros.h"
#include "base/RoutingStrategies.h"
#include "driver/SetupChecks.h"
#include "building/Building.h"
#include "building/BuildingCheck.h"
#include "building/Floors.h"
#include "model/CollisionFreeSpeedModel.h"
#include "model/GCFMModel.h"
#include "population/PedDistributor.h"
#include "population/Population.h"
#include "population/StairSpeeds.h"
#include "agent/Pedestrian.h"
#include "model/DirectionInRangeBottleneck.h"
#include "model/DirectionMiddlePoint.h"
#include "model/DirectionMinSeperation.h"
#include "model/DirectionMinSeperationShorterLine.h"
#include "routing/DummyRouter.h"
#include "routing/GlobalRouter.h"
#include "routing/GraphRouter.h"
#include "routing/NavMesh.h"
#include "routing/QuickestPathRouter.h"
#include "routing/Rerouting.h"
#include "routing/RoutingLoader.h"
#include "agent/RoutingEngine.h"

Simulation::Simulation(RunContext& context)
    : _population(std::make_unique<Population>(context, &_clock)),
      _iod(std::make_unique<IODispatcher>()),
      _context(context)
{
}


Simulation::~Simulation()
{
    // The pedestrians first: they refer to the routers and the rooms; then the routers, which
    // refer to the building.
    _population.reset();
    _routing.reset();
    _building.reset();
    _distribution.reset();
    _direction.reset();
    _model.reset();
    _iod.reset();
}

int Simulation::GetPedsNumber() const
{
    return _nPeds;
}

int Simulation::GetNotEvacuated() const
{
    return _nPeds + _population->GetNumberRemovedWithoutExit();
}

void Simulation::SetPedsNumber(int n)
{
    _nPeds = n;
}

Building* Simulation::GetBuilding() const
{
    return _building.get();
}

Population* Simulation::GetPopulation() const
{
    return _population.get();
}

RoutingEngine* Simulation::GetRoutingEngine() const
{
    return _routing.get();
}

int Simulation::GetThreadsUsed() const
{
    return _model != nullptr ? _model->GetThreadsUsed() : 1;
}

int Simulation::FrameInterval(double fps, double dt)
{
    const double steps = 1.0 / fps / dt + 0.5;
    // Not positive (or not a number): every step is a frame; beyond int: no frame after frame 0.
    if (!(steps >= 1.0))
        return 1;
    if (steps >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(steps);
}

double Simulation::WrittenFrameRate(double fps, double dt)
{
    return 1.0 / (FrameInterval(fps, dt) * dt);
}

namespace {

// Name of a trajectory format in the messages of the set-up.
const char* FormatName(FileFormat format)
{
    switch (format) {
    case FORMAT_XML_PLAIN:
        return "xml-plain";
    case FORMAT_XML_BIN:
        return "xml-bin";
    case FORMAT_PLAIN:
        return "plain";
    case FORMAT_VTK:
        return "vtk";
    }
    return "unknown";
}

// The pedestrians standing in the subrooms, subroom by subroom in the listing's order.
std::vector<const Pedestrian*> ListedPedestrians(const Population& population)
{
    const SubRoomIndex::Members listed = population.Members().All();
    return std::vector<const Pedestrian*>(listed.begin(), listed.end());
}

} // namespace

void Simulation::InitArgs(ArgumentParser* args)
{
    std::string report = "Parameter:\n";
    // Nothing is read or written before the configuration is known to fit together and no
    // output would replace an input or another output.
    SetupChecks::CheckParameters(*args);
    const OutputGuard files = SetupChecks::RunFiles(*args);
    files.Check();
    // Before any draw: every run starts the stream of its seed afresh.
    _context.GetRandom().Seed(static_cast<unsigned>(args->GetSeed()));

    InitLog(args);
    _context.Log().Write("INFO: \tOptionen an Simulation geben\n");
    InitTrajectoryOutput(args, report);
    InitDynamics(args, report);
    InitRouters(args, report);
    InitBuilding(args, report);
    InitRoutingFiles(args);

    // Navigation mesh: written instead of a run (main then ends with status 0).
    if (!args->GetNavigationMesh().empty()) {
        const std::string& name = args->GetNavigationMesh();
        _context.Log().Write("INFO: \tWriting the navigation mesh to: " + name);
        NavMesh mesh(_context, _building.get());
        mesh.BuildNavMesh();
        mesh.WriteToFile(name + ".nav");
        mesh.WriteToFileGlance(name);
        return;
    }

    // A run needs every door where its two floors meet; the mesh above is geometry only.
    Floors::CheckDoors(*_building, args->GetGeometryFilename());
    // Pedestrians, routes, orientations, grid.
    _distribution->SetThreads(_population->GetThreads());
    _nPeds = _distribution->Distribute(_building.get(), _routing.get(), *_population);
    BuildingCheck::CheckGoals(*_building, ListedPedestrians(*_population), args->GetPersonsFilename());
    _hasPremovement = _distribution->ApplyPreMovement(*_population) > 0;
    _stairsSlow = _distribution->ApplyStairSpeeds(_building.get(), *_population);
    std::set<std::pair<int, int>> occupied;
    for (const std::unique_ptr<Pedestrian>& ped : _population->GetAll())
        occupied.insert({ped->GetRoomID(), ped->GetSubRoomID()});
    BuildingCheck::CheckExits(_context, *_building, args->GetGeometryFilename(), occupied);
    _routing->Init(_building.get());
    _population->SetTimeStep(_deltaT);
    Rerouting::FirstRoutes(*_population, *_building);
    if (_speedModel != nullptr)
        _speedModel->InitBodies(*_population);
    _population->InitGrid(*_building, args->GetLinkedCells() ? args->GetLinkedCellSize() : -1.0);

    OpenOutputs(*args, files);

    _seed = args->GetSeed();

    // A live progress line replaces the per-step lines on standard output.
    _progress = args->GetProgress();
    _context.SetStepLogEnabled(!_progress);
}

int Simulation::CheckSetup(ArgumentParser* args)
{
    CheckReport report(_context, true);
    const std::string& geometry = args->GetGeometryFilename();
    const std::string& persons = args->GetPersonsFilename();
    // Runs one stage; a fatal error in it is one problem, logged as it is caught.
    const auto stage = [this, &report](const std::string& file, const auto& body) {
        try {
            body();
            return true;
        } catch (FatalError& error) {
            _context.Report(error);
            report.AddFatal(file, error.what());
            return false;
        }
    };
    _context.Log().Write("INFO: \tChecking the set-up (nothing is run or written)");
    stage("", [&] { SetupChecks::CheckParameters(*args); });
    stage("", [&] { SetupChecks::RunFiles(*args).Check(); });
    std::string text;
    const bool dynamics = stage(persons, [&] { InitDynamics(args, text); });
    // A router that cannot be made leaves no routing engine, as in a run that stops there.
    if (!stage("", [&] { InitRouters(args, text); }))
        _routing.reset();

    _building = std::make_unique<Building>(_context);
    bool loaded = stage(geometry, [&] {
        _building->LoadBuilding(geometry);
        _building->AddSurroundingRoom();
    });
    const size_t before = report.Count();
    if (loaded) {
        _building->InitGeometry(&report);
        BuildingCheck::CheckGeometry(_context, *_building, geometry, &report);
        RoutingLoader routingFiles(_context, *_building, _routing.get());
        loaded = stage(args->GetTrafficFile(), [&] { routingFiles.LoadTraffic(args->GetTrafficFile()); }) &&
                 stage(args->GetRoutingFile(), [&] { routingFiles.LoadRouting(args->GetRoutingFile()); });
    }
    const bool soundGeometry = loaded && report.Count() == before;
    if (soundGeometry)
        stage(args->GetRoutingFile(), [&] { BuildingCheck::CheckHelpLines(*_building, args->GetRoutingFile()); });
    if (loaded && dynamics)
        _distribution->CheckRequests(*_building, report);

    if (soundGeometry && report.Count() == 0) {
        // The mesh builder's checks, on a building of its own (the mesh sets plane equations).
        stage(geometry, [&] {
            Building meshBuilding(_context);
            meshBuilding.LoadBuilding(geometry);
            meshBuilding.AddSurroundingRoom();
            meshBuilding.InitGeometry();
            NavMesh mesh(_context, &meshBuilding);
            mesh.BuildNavMesh();
        });
        // The pedestrians and their routes, as a run would start (whatever the mesh builder said:
        // the routers work on the building itself).
        const size_t beforeRun = report.Count();
        stage(geometry, [&] { Floors::CheckDoors(*_building, geometry); });
        const bool placed = report.Count() == beforeRun && stage(persons, [&] {
            _distribution->SetThreads(_population->GetThreads());
            _nPeds = _distribution->Distribute(_building.get(), _routing.get(), *_population);
            BuildingCheck::CheckGoals(*_building, ListedPedestrians(*_population), persons);
        });
        if (placed) {
            std::set<std::pair<int, int>> occupied;
            for (const std::unique_ptr<Pedestrian>& ped : _population->GetAll())
                occupied.insert({ped->GetRoomID(), ped->GetSubRoomID()});
            BuildingCheck::CheckExits(_context, *_building, geometry, occupied, &report);
            // The pre-movement times and stair speeds of the persons file, as a run reads them.
            stage(persons, [&] {
                _distribution->ApplyPreMovement(*_population);
                _distribution->ApplyStairSpeeds(_building.get(), *_population);
            });
        }
        if (report.Count() == beforeRun && _routing != nullptr)
            stage(geometry, [&] { _routing->Init(_building.get()); });
    }

    if (report.Count() == 0) {
        _context.Log().Write("INFO: \tcheck: no problem found: the scenario would run");
    } else {
        _context.Log().Write("ERROR: \tcheck: %zu problem%s found: the scenario would not run", report.Count(),
                   report.Count() == 1 ? "" : "s");
        // Once more, one line each, for a reader of the whole list (zengeo check).
        for (size_t i = 0; i < report.Count(); i++)
            _context.Log().Write("ERROR: \tproblem %zu: %s", i + 1, report.Problems()[i].Describe().c_str());
    }
    return static_cast<int>(report.Count());
}

void Simulation::InitLog(ArgumentParser* args)
{
    // Log sink.
    switch (args->GetLog()) {
    case 0:
        break;
    case 1:
        _context.SetLog(std::make_unique<STDIOHandler>(_context));
        break;
    case 2: {
        const std::string name = args->GetErrorLogFile() + ".P0.dat";
        // Opened before it replaces the old sink: a file that cannot be opened leaves that in place.
        _context.SetLog(std::make_unique<FileHandler>(_context, name.c_str()));
        break;
    }
    default:
        _context.Print("%s\n", "Wrong option for Logfile!\n");
        Fatal("ERROR: \tthe log option <%d> has to be 0, 1 (standard output) or 2 (file)", args->GetLog());
    }
}

void Simulation::InitTrajectoryOutput(ArgumentParser* args, std::string& report)
{
    // Streaming to a viewer.
    const FileFormat format = args->GetFileFormat();
    if (args->GetPort() != -1) {
        switch (format) {
        case FORMAT_XML_PLAIN:
            _iod->AddIO(std::make_unique<GlanceHandler>(_context, args->GetHostname(), args->GetPort()));
            report += "\tonline streaming enabled \n";
            break;
        case FORMAT_XML_BIN:
        case FORMAT_PLAIN:
        case FORMAT_VTK:
            _context.Log().Write("INFO: \tFormat %s not yet supported\n", FormatName(format));
            Fatal("ERROR: \tstreaming needs the trajectory format xml-plain, not %s", FormatName(format));
        }
    }
}

void Simulation::OpenOutputs(const ArgumentParser& args, const OutputGuard& files)
{
    const FileFormat format = args.GetFileFormat();
    // Formats that cannot be written stop the run before any output is touched.
    if (!args.GetTrajectoriesFile().empty() && format == FORMAT_XML_BIN) {
        _context.Log().Write("INFO: \tFormat %s not yet supported\n", FormatName(format));
        Fatal("ERROR: \tthe trajectory format %s cannot be written: use xml-plain or vtk", FormatName(format));
    }
    // Every output can be opened: none is emptied before all are known to open.
    files.Probe();

    // Trajectory file.
    if (!args.GetTrajectoriesFile().empty()) {
        const std::string& name = args.GetTrajectoriesFile();
        if (format == FORMAT_XML_PLAIN) {
            _iod->AddIO(std::make_unique<FileHandler>(_context, name.c_str()));
        } else if (format == FORMAT_PLAIN) {
            // One line "id frame x y" (metres) per pedestrian and frame.
            auto flat = std::make_unique<TrajectoriesFLAT>();
            flat->AddIO(std::make_unique<FileHandler>(_context, name.c_str()));
            _iod = std::move(flat);
        } else if (format == FORMAT_VTK) {
            _context.Log().Write("INFO: \tFormat vtk not yet supported\n");
            auto vtk = std::make_unique<TrajectoriesVTK>(_context);
            vtk->AddIO(std::make_unique<FileHandler>(_context, (name + ".vtk").c_str()));
            _iod = std::move(vtk);
        }
    }

    if (!args.GetPathwayFile().empty())
        _population->InitSavePedPathway(args.GetPathwayFile() + "_p0");
}

void Simulation::InitDynamics(ArgumentParser* args, std::string& report)
{
    // Pedestrians.
    _distribution = std::make_unique<PedDistributor>(
        args->GetV0Mu(), args->GetV0Sigma(), args->GetBmaxMu(), args->GetBmaxSigma(), args->GetBminMu(),
        args->GetBminSigma(), args->GetAtauMu(), args->GetAtauSigma(), args->GetAminMu(),
        args->GetAminSigma(), args->GetTauMu(), args->GetTauSigma(), _context);
    if (args->GetModel() == ArgumentParser::Model::CollisionFreeSpeed)
        _distribution->SetMinimalSpacing(args->GetCollisionFreeSpeed().diameter);
    report += _distribution->writeParameter();
    _distribution->InitDistributor(args->GetPersonsFilename());

    // Direction strategy.
    const int exitStrategy = args->GetExitStrategy();
    report += StringFormat("\tRichtung zum Ausgang: %d\n", exitStrategy);
    switch (exitStrategy) {
    case 1:
        _direction = std::make_unique<DirectionMiddlePoint>();
        break;
    case 2:
        _direction = std::make_unique<DirectionMinSeperation>();
        break;
    case 3:
        _direction = std::make_unique<DirectionMinSeperationShorterLine>();
        break;
    case 4:
        _direction = std::make_unique<DirectionInRangeBottleneck>();
        break;
    default:
        Fatal("ERROR: \tin Simulation::InitArgs() wrong value for exit strategy [%d]!!!",
              exitStrategy);
    }

    std::string threads;
    // Operational model.
    if (args->GetModel() == ArgumentParser::Model::CollisionFreeSpeed) {
        auto model = std::make_unique<CollisionFreeSpeedModel>(_direction.get(),
                                                               args->GetCollisionFreeSpeed());
        // -p: threads of the step, 0 for one per CPU this process may run on.
        model->SetNumberOfThreads(args->GetMaxOpenMPThreads());
        _population->SetThreads(model->GetNumberOfThreads());
        threads = model->ThreadReport();
        _speedModel = model.get();
        _model = std::move(model);
        report += "\tModel: CollisionFreeSpeedModel\n";
    } else {
        auto model = std::make_unique<GCFMModel>(_context, _direction.get(), args->GetNuPed(), args->GetNuWall(),
                                                 args->GetDistEffMaxPed(), args->GetDistEffMaxWall(),
                                                 args->GetIntPWidthPed(), args->GetIntPWidthWall(),
                                                 args->GetMaxFPed(), args->GetMaxFWall());
        model->SetOptions(args->GetForceOptions());
        // -p: threads of the force step, 0 for one per CPU this process may run on.
        model->SetNumberOfThreads(args->GetMaxOpenMPThreads());
        _population->SetThreads(model->GetNumberOfThreads());
        threads = model->ThreadReport();
        _model = std::move(model);
        report += "\tModel: GCFMModel\n";
        if (SetupChecks::BuiltInForceParameters(*args))
            _context.Log().Write("WARNING: \tthe force model runs with the built-in desired speed and body parameters, "
                       "which are far from the empirical data (flows and crowd speeds far below the measured "
                       "ones); the recommended set is validation/calibrated.xml (README, Validation)");
    }
    report += _model->writeParameter();
    report += threads;

    // Solver: the model integrates its own step (semi-implicit Euler); the set-up checks refuse
    // every other solver.
    const int solver = args->GetSolver();
    report += StringFormat("\tODE Loeser: %d\n", solver);
    if (solver != 1)
        Fatal("ERROR: \tin Simulation::InitArgs() wrong value for solver type [%d]!!!", solver);

    // Time; the options refuse a time step that is not positive and finite.
    _tmax = args->GetTmax();
    _deltaT = args->Getdt();
    _fps = args->Getfps();
    report += StringFormat("\tt_max: %f\n", _tmax);
    report += StringFormat("\tdt: %f\n", _deltaT);
    report += StringFormat("\tfps: %f\n", _fps);
    _clock = Clock(_deltaT);
    // Frames are written every k-th step: the rate written is 1 / (k dt), which may differ.
    const int frameInterval = FrameInterval(_fps, _deltaT);
    const double written = WrittenFrameRate(_fps, _deltaT);
    if (_fps > 1.0 / _deltaT)
        _context.Log().Write("WARNING: \tthe frame rate %g is above one frame per time step of %g s: a frame is written "
                   "every step, %g frames per second",
                   _fps, _deltaT, written);
    else if (std::fabs(written - _fps) > 1e-9 * _fps)
        _context.Log().Write("INFO: \ta frame every %d steps of %g s: %g frames per second (%g asked for)", frameInterval,
                   _deltaT, written, _fps);
}

void Simulation::InitRouters(ArgumentParser* args, std::string& report)
{
    _routing = std::make_unique<RoutingEngine>(_context);
    for (const auto& entry : args->GetRoutingStrategy()) {
        const int id = entry.first;
        const RoutingStrategy strategy = entry.second;
        const RoutingStrategyEntry* names = RoutingStrategyOf(strategy);
        std::unique_ptr<Router> router;
        switch (strategy) {
        case ROUTING_LOCAL_SHORTEST:
        case ROUTING_GLOBAL_SHORTEST:
            router = std::make_unique<GlobalRouter>(_context);
            break;
        case ROUTING_QUICKEST:
            router = std::make_unique<QuickestPathRouter>(_context, *_population);
            break;
        case ROUTING_DYNAMIC:
            router = std::make_unique<GraphRouter>(_context, *_population);
            break;
        case ROUTING_DUMMY:
            router = std::make_unique<DummyRouter>(_context);
            break;
        }
        if (router == nullptr) {
            _context.Print("%s\n", "router not available");
            throw FatalError("router not available", true);
        }
        report += StringFormat("\tRouting Strategy %s added\n", names->name);
        router->SetID(id);
        router->SetStrategy(strategy);
        _routing->AddRouter(std::move(router));
    }
}

void Simulation::InitBuilding(ArgumentParser* args, std::string& report)
{
    report += "\n";
    _building = std::make_unique<Building>(_context);
    report += StringFormat("\tGeometrie: [%s]\n", args->GetGeometryFilename().c_str());
    _context.Log().Write("INFO: \t" + report);

    _building->LoadBuilding(args->GetGeometryFilename());
    _building->AddSurroundingRoom();
    _building->InitGeometry();
    BuildingCheck::CheckGeometry(_context, *_building, args->GetGeometryFilename());
}

void Simulation::InitRoutingFiles(ArgumentParser* args)
{
    RoutingLoader routingFiles(_context, *_building, _routing.get());
    routingFiles.LoadTraffic(args->GetTrafficFile());
    routingFiles.LoadRouting(args->GetRoutingFile());
    BuildingCheck::CheckHelpLines(*_building, args->GetRoutingFile());
}

int Simulation::RunSimulation()
{
    const int frameInterval = FrameInterval(_fps, _deltaT);

    // The header states the rate of the frames written, with the step and the interval.
    _iod->SetTiming(_deltaT, frameInterval);
    _iod->SetThreads(_population->GetThreads());
    _iod->WriteHeader(static_cast<int>(_population->Members().Size()), WrittenFrameRate(_fps, _deltaT), _building.get(),
                      _seed);
    _iod->WriteGeometry(_building.get());
    _iod->WriteFrame(0, _building.get(), _population->Members());

    Update();

    std::unique_ptr<ProgressLine> progress;
    if (_progress)
        progress = ProgressLine::OnStandardError(_context, _tmax, _deltaT, _nPeds);
    int frames = 1;

    double t = 0.0;
    double end = 0.0; // s, end of the last step simulated
    _runEnd = RunEnd::Evacuated;
    if (_tmax > 0 && _nPeds > 0) {
        int step = 1;
        do {
            t = _clock.StepStart();
            Step(true);
            end = step * _deltaT;
            // A position that is not a number ended the run inside the step (see Step).
            if (_runEnd == RunEnd::Failed)
                break;
            if (step % frameInterval == 0) {
                _iod->WriteFrame(step / frameInterval, _building.get(), _population->Members());
                frames++;
            }
            _context.PrintStep(">> Frames : %d\n", step);
            if (progress)
                progress->Step(t, _nPeds, frames);
            step++;
            // A stop signal ends the run after the step it came in.
            if (StopRequest::Signal() != 0 && _nPeds > 0) {
                _stopSignal = StopRequest::Signal();
                _context.Log().Write("ERROR: \tstopped by %s at t=%.2f s with %d pedestrians inside: the run ends after "
                           "this step",
                           StopRequest::Name(_stopSignal), t, _nPeds);
                _runEnd = RunEnd::Stopped;
                break;
            }
        } while (t < _tmax && _nPeds > 0);
    }
    if (progress)
        progress->Finish(_nPeds, frames);
    if (_runEnd == RunEnd::Evacuated && _nPeds > 0) {
        _runEnd = RunEnd::Tmax;
        _context.Log().Write("WARNING: \ttmax %g s reached with %d pedestrians inside: the evacuation did not finish", _tmax,
                   _nPeds);
    }
    _endTime = t;

    // The end of the last step: everybody gone by then, also those who left after the last frame.
    _iod->SetRunEnd(end, _nPeds);
    _iod->WriteFooter();
    return static_cast<int>(t);
}

void Simulation::Step(bool move)
{
    if (move) {
        // Desired speeds for where everybody stands: slower on stairs that slow walkers.
        if (_stairsSlow)
            StairSpeeds::Apply(*_building, *_population);
        _model->Step(_clock, *_building, *_population);
        // A position that is not a number would be taken for a pedestrian gone through no exit:
        // the run ends here, before the doors are crossed, with what was written so far.
        if (const Pedestrian* lost = FirstWithoutFinitePosition()) {
            _context.Log().Write("ERROR: \tpedestrian [%d] has no finite position (%f, %f) after the step at t=%.2f s: the "
                       "run ends",
                       lost->GetID(), lost->GetPos().GetX(), lost->GetPos().GetY(), _clock.StepStart());
            _runEnd = RunEnd::Failed;
            return;
        }
        _context.PrintStep("t=%f\n", _clock.StepStart());
    }
    _context.PrintStep("update building\n");
    _context.PrintStep("enter Building::update\n");
    _population->CrossDoors(*_building);
    Rerouting::Reroute(*_population, *_building, _context.Log());
    _population->RemoveScheduled(*_building);
    _context.FlushOutput();
    _context.PrintStep("update building. OK\n");
    _nPeds = _population->Size();
    _clock.Advance();
    _standStill.Check(_context.Log(), *_building, *_population, _clock.Now());
}

const Pedestrian* Simulation::FirstWithoutFinitePosition() const
{
    for (const auto& ped : _population->GetAll()) {
        if (!std::isfinite(ped->GetPos().GetX()) || !std::isfinite(ped->GetPos().GetY()))
            return ped.get();
    }
    return nullptr;
}

Simulation::RunEnd Simulation::GetRunEnd() const
{
    return _runEnd;
}

int Simulation::GetStopSignal() const
{
    return _stopSignal;
}

double Simulation::GetEndTime() const
{
    return _endTime;
}

std::string Simulation::UnfinishedSummary() const
{
    switch (_runEnd) {
    case RunEnd::Evacuated:
        break;
    case RunEnd::Tmax:
        return StringFormat("Evacuation not finished: tmax %g s reached with %d pedestrians inside", _tmax, _nPeds);
    case RunEnd::Stopped:
        return StringFormat("Evacuation not finished: stopped by %s at t=%.2f s with %d pedestrians inside",
                            StopRequest::Name(_stopSignal), _endTime, _nPeds);
    case RunEnd::Failed:
        return StringFormat("Evacuation not finished: ended by an error at t=%.2f s", _endTime);
    }
    return std::string();
}

void Simulation::Update()
{
    Step(false);
}
