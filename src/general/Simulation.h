#ifndef ZEN_GENERAL_SIMULATION_H
#define ZEN_GENERAL_SIMULATION_H

class ArgumentParser;
class Building;
class DirectionStrategy;
class ForceModel;
class IODispatcher;
class ODESolver;
class OutputGuard;
class PedDistributor;

// Builds a scenario from the configuration and runs the fixed-step time loop.
class Simulation {
public:
    Simulation();
    virtual ~Simulation();

    // Full set-up; ends the process on a configuration that cannot be run.
    void InitArgs(ArgumentParser* args);
    // Runs the time loop; returns the evacuation time in whole seconds.
    int RunSimulation();
    // One building update after a step.
    void Update();

    int GetPedsNumber() const;
    void SetPedsNumber(int n);
    Building* GetBuilding() const;

    // Steps between two frames: round(1 / fps / dt), at least 1.
    // fps: frames per second (> 0); dt: seconds (> 0)
    static int FrameInterval(double fps, double dt);

private:
    // Opens the trajectory and pathway files at the end of a successful set-up, after every
    // output has been probed.
    void OpenOutputs(const ArgumentParser& args, const OutputGuard& files);

    int _nPeds = 0;
    double _tmax = 0;   // seconds
    double _deltaT = 0; // seconds
    double _fps = 1.0;  // frames per second
    int _seed = 8091983;
    bool _progress = false; // a live progress line instead of the per-step lines
    Building* _building = nullptr;          // owned
    PedDistributor* _distribution = nullptr; // owned
    DirectionStrategy* _direction = nullptr; // owned
    ForceModel* _model = nullptr;            // owned
    ODESolver* _solver = nullptr;            // owned
    IODispatcher* _iod = nullptr;            // owned
};

#endif
