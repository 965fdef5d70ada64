#ifndef ZEN_DRIVER_SIMULATION_H
#define ZEN_DRIVER_SIMULATION_H

#include <memory>
#include <string>

#include "agent/Clock.h"
#include "base/RunContext.h"
#include "driver/StandStillWatch.h"

class ArgumentParser;
class CollisionFreeSpeedModel;
class Building;
class DirectionStrategy;
class IODispatcher;
class OperationalModel;
class OutputGuard;
class PedDistributor;
class Pedestrian;
class Population;
class RoutingEngine;

// Builds a scenario from the configuration and runs the fixed-step time loop.
class Simulation {
public:
    // context: the run's log, switches, outputs and random source (not owned, must outlive the
    // simulation).
    explicit Simulation(RunContext& context);
    virtual ~Simulation();

    // Full set-up; is fatal (throws FatalError) on a configuration that cannot be run.
    void InitArgs(ArgumentParser* args);
    // zensim --check: the set-up of InitArgs without running or writing anything (no log file,
    // no trajectory sink, no mesh files): every file is read, every check of the set-up and of
    // the mesh builder is run, and every problem found is logged, not only the first. Stages
    // that need a sound geometry are left out when it has problems. Returns the number of
    // problems (0: the scenario would run).
    int CheckSetup(ArgumentParser* args);
    // Runs the time loop; returns the evacuation time in whole seconds.
    int RunSimulation();

    // How the time loop ended: the building emptied, tmax was reached with people inside, a
    // stop signal ended it after a step, or a pedestrian without a finite position did.
    enum class RunEnd { Evacuated, Tmax, Stopped, Failed };
    RunEnd GetRunEnd() const;
    // The signal of a stopped run (0 otherwise) and the start time of the last step (seconds).
    int GetStopSignal() const;
    double GetEndTime() const;
    // The summary line of a run that did not finish, empty for an evacuated one.
    std::string UnfinishedSummary() const;
    // One step of the run: its phases, top to bottom. move: false for the update before the
    // first step, which runs every phase but the model's.
    void Step(bool move);
    // The update before the first step: Step(false).
    void Update();

    int GetPedsNumber() const;
    // Pedestrians still inside plus those removed without passing an exit.
    int GetNotEvacuated() const;
    void SetPedsNumber(int n);
    Building* GetBuilding() const;
    Population* GetPopulation() const;
    RoutingEngine* GetRoutingEngine() const;
    const Clock& GetClock() const { return _clock; }
    // True when the persons file gave some pedestrian a pre-movement time.
    bool HasPremovement() const { return _hasPremovement; }
    // Warnings of pedestrians standing still in sight of their target (StandStillWatch).
    int GetStandStillWarnings() const { return _standStill.GetWarnings(); }
    // The most threads a step of the run used (at least 1).
    int GetThreadsUsed() const;

    // Steps between two frames: round(1 / fps / dt), at least 1.
    // fps: frames per second (> 0); dt: seconds (> 0)
    static int FrameInterval(double fps, double dt);
    // The rate of the frames written: 1 / (FrameInterval(fps, dt) dt), frames per second.
    static double WrittenFrameRate(double fps, double dt);

private:
    // The phases of InitArgs, in order; report collects the parameter report that InitBuilding
    // writes to the log.
    void InitLog(ArgumentParser* args);
    void InitTrajectoryOutput(ArgumentParser* args, std::string& report);
    // Distributor, direction strategy, operational model and time step (the clock).
    void InitDynamics(ArgumentParser* args, std::string& report);
    // The routing engine with its routers.
    void InitRouters(ArgumentParser* args, std::string& report);
    // The building from its geometry file, with the checks of the geometry.
    void InitBuilding(ArgumentParser* args, std::string& report);
    // The traffic and routing files, read by the routing side: door and room states and help
    // lines into the building, trips into the routing engine; then the checks of the help lines.
    void InitRoutingFiles(ArgumentParser* args);
    // At the end of a successful set-up: probes every output, then opens the trajectory and
    // pathway files.
    void OpenOutputs(const ArgumentParser& args, const OutputGuard& files);
    // The first pedestrian whose position is not finite, or null.
    const Pedestrian* FirstWithoutFinitePosition() const;

    int _nPeds = 0;
    double _tmax = 0;   // seconds
    double _deltaT = 0; // seconds
    double _fps = 1.0;  // frames per second
    int _seed = 8091983;
    bool _progress = false; // a live progress line instead of the per-step lines
    bool _hasPremovement = false;
    bool _stairsSlow = false; // some stair or person slows walkers on stairs
    StandStillWatch _standStill; // warns of pedestrians standing still in sight of their target
    Clock _clock;                                  // the run's simulated time
    std::unique_ptr<Building> _building;           // owned; the static geometry
    std::unique_ptr<Population> _population;       // owned; the pedestrians, beside the building
    std::unique_ptr<RoutingEngine> _routing;       // owned; the routers
    std::unique_ptr<PedDistributor> _distribution; // owned
    std::unique_ptr<DirectionStrategy> _direction; // owned
    std::unique_ptr<OperationalModel> _model;      // owned
    CollisionFreeSpeedModel* _speedModel = nullptr; // _model when it is this model, else null
    std::unique_ptr<IODispatcher> _iod;            // owned
    RunContext& _context; // not owned; its random source is seeded by InitArgs
    RunEnd _runEnd = RunEnd::Evacuated;
    int _stopSignal = 0;
    double _endTime = 0; // seconds
};

#endif
