#ifndef ZEN_DRIVER_ARGUMENTPARSER_H
#define ZEN_DRIVER_ARGUMENTPARSER_H

#include <string>
#include <utility>
#include <vector>

#include "base/Macros.h"
#include "model/CollisionFreeSpeedModel.h"
#include "model/GCFMModel.h"

class RunContext;

namespace tinyxml2 {
class XMLElement;
}

// The complete run configuration: compiled-in defaults, overridden by the command line and by
// initialisation files in the order they are met. Every error in either throws FatalError
// (status 1 in main) after an "ERROR:" message on the log.
class ArgumentParser {
public:
    // The operational model that moves the pedestrians (<model> of the initialisation file).
    enum class Model { GeneralizedCentrifugalForce, CollisionFreeSpeed };

    // context: the run's log and standard streams (not owned, must outlive the parser).
    explicit ArgumentParser(RunContext& context);

    // Parses the command line in order, applying each option at once. With no arguments at all
    // the file ini.xml of the current folder is read; -q/--inifile reads a file at that point.
    // Returns false when -h/--help printed the help text or --version the version (on standard
    // output): the program then ends with status 0.
    // An option error writes its message and the help text and throws FatalError.
    bool ParseArgs(int argc, char** argv);

    // Reads an initialisation file (root element ZENgcfm) and then the routers section of the
    // persons file configured at that moment. Relative names in the file are taken relative to
    // the file's own folder.
    void ParseIniFile(std::string inifile);

    // Writes the help text to standard error.
    void Usage() const;

    const std::string& GetRoutingFile() const { return _routingFile; }
    const std::string& GetTrafficFile() const { return _trafficFile; }
    const std::string& GetPersonsFilename() const { return _personsFilename; }
    const std::string& GetGeometryFilename() const { return _geometryFilename; }
    const std::string& GetPathwayFile() const { return _pathwayFile; }
    const std::string& GetHostname() const { return _hostname; }
    void SetHostname(const std::string& hostname) { _hostname = hostname; }
    const std::string& GetTrajectoriesFile() const { return _trajectoriesFile; }
    void SetTrajectoriesFile(const std::string& file) { _trajectoriesFile = file; }
    const std::string& GetErrorLogFile() const { return _errorLogFile; }
    const std::string& GetNavigationMesh() const { return _navigationMesh; }
    // Every initialisation file read, in order (inputs a run must not overwrite).
    const std::vector<std::string>& GetIniFiles() const { return _iniFiles; }

    double GetTmax() const { return _tmax; }
    double Getdt() const { return _dt; }
    double Getfps() const { return _fps; }
    bool GetLinkedCells() const { return _linkedCells; }
    double GetLinkedCellSize() const { return _linkedCellSize; }

    double GetV0Mu() const { return _v0Mu; }
    double GetV0Sigma() const { return _v0Sigma; }
    double GetBmaxMu() const { return _bMaxMu; }
    double GetBmaxSigma() const { return _bMaxSigma; }
    double GetBminMu() const { return _bMinMu; }
    double GetBminSigma() const { return _bMinSigma; }
    double GetAtauMu() const { return _aTauMu; }
    double GetAtauSigma() const { return _aTauSigma; }
    double GetAminMu() const { return _aMinMu; }
    double GetAminSigma() const { return _aMinSigma; }
    double GetTauMu() const { return _tauMu; }
    double GetTauSigma() const { return _tauSigma; }

    double GetNuPed() const { return _nuPed; }
    double GetNuWall() const { return _nuWall; }
    double GetIntPWidthPed() const { return _intPWidthPed; }
    double GetIntPWidthWall() const { return _intPWidthWall; }
    double GetMaxFPed() const { return _maxFPed; }
    double GetMaxFWall() const { return _maxFWall; }
    double GetDistEffMaxPed() const { return _distEffMaxPed; }
    double GetDistEffMaxWall() const { return _distEffMaxWall; }

    Model GetModel() const { return _model; }
    // The mends of the force model (<force_options>), all off by default.
    const GCFMModel::Options& GetForceOptions() const { return _forceOptions; }
    // The name of the model as the initialisation file writes it.
    static const char* ModelName(Model model);
    const CollisionFreeSpeedModel::Parameters& GetCollisionFreeSpeed() const { return _collisionFreeSpeed; }

    int GetSeed() const { return _seed; }
    int GetSolver() const { return _solver; }
    int GetExitStrategy() const { return _exitStrategy; }
    int GetLog() const { return _log; }
    int GetPort() const { return _port; }
    void SetPort(int port) { _port = port; }
    int GetMaxOpenMPThreads() const { return _maxOpenMPThreads; }
    // A live progress line on standard error instead of the per-step lines on standard output.
    bool GetProgress() const { return _progress; }
    // --check: the set-up is checked (every file read, every problem reported) and nothing runs
    // or is written.
    bool GetCheckOnly() const { return _checkOnly; }
    const FileFormat& GetFileFormat() const { return _fileFormat; }
    // (router id, strategy) pairs in the order they were met.
    std::vector<std::pair<int, RoutingStrategy>> GetRoutingStrategy() const { return _routingStrategies; }

private:
    RunContext& _context; // not owned
    // Appends a router; an id already in the list is fatal. origin: "-R" or the persons file.
    void AddRouter(int id, RoutingStrategy strategy, const std::string& origin);

    // The parts of an initialisation file, in the order they are read (see ParseIniFile).
    // folder: the file's folder, against which relative names are resolved.
    void ReadIniFileNames(const tinyxml2::XMLElement* root, const std::string& inifile,
                          const std::string& folder);
    void ReadIniTrajectories(const tinyxml2::XMLElement* traj, const std::string& inifile,
                             const std::string& folder);
    void ReadIniProgress(const tinyxml2::XMLElement* root, const std::string& inifile);
    // Time, solver, exit strategy and linked cells.
    void ReadIniRun(const tinyxml2::XMLElement* params, const std::string& inifile);
    void ReadIniDistributions(const tinyxml2::XMLElement* params, const std::string& inifile);
    void ReadIniForces(const tinyxml2::XMLElement* params, const std::string& inifile);
    // <force_options>: the mends of the force model.
    void ReadIniForceOptions(const tinyxml2::XMLElement* params, const std::string& inifile);
    // <model> and the parameters of the collision-free speed model.
    void ReadIniModel(const tinyxml2::XMLElement* params, const std::string& inifile);
    // The routers section of the persons file configured at this moment.
    void ReadRouters();

    std::string _routingFile;               // empty: no routing file
    std::string _trafficFile;               // empty: no traffic file
    std::string _personsFilename;
    std::string _geometryFilename;
    std::string _pathwayFile;               // empty: no pathway file
    std::string _hostname;                  // streaming host
    std::string _trajectoriesFile;          // empty: no trajectory file
    std::string _errorLogFile;              // log file base name, ".P0.dat" is appended
    std::string _navigationMesh;            // empty: no mesh is generated
    std::vector<std::string> _iniFiles;     // initialisation files read
    double _tmax;                           // seconds
    double _dt;                             // seconds, > 0
    double _fps;                            // frames per second
    bool _linkedCells;
    double _linkedCellSize;                 // metres
    double _v0Mu;                           // m/s
    double _v0Sigma;
    double _bMaxMu;                         // metres
    double _bMaxSigma;
    double _bMinMu;                         // metres
    double _bMinSigma;
    double _aTauMu;
    double _aTauSigma;
    double _aMinMu;                         // metres
    double _aMinSigma;
    double _tauMu;                          // seconds
    double _tauSigma;
    double _nuPed;
    double _nuWall;
    double _intPWidthPed;
    double _intPWidthWall;
    double _maxFPed;
    double _maxFWall;
    double _distEffMaxPed;                  // metres
    double _distEffMaxWall;                 // metres
    Model _model = Model::GeneralizedCentrifugalForce;
    CollisionFreeSpeedModel::Parameters _collisionFreeSpeed;
    GCFMModel::Options _forceOptions;
    int _seed;
    int _solver;                            // 1 euler, 2 verlet, 3 leapfrog
    int _exitStrategy;                      // 1 to 4
    int _log;                               // 0, 1 standard output, 2 file
    int _port;                              // -1: no streaming
    int _maxOpenMPThreads;                  // only reported
    FileFormat _fileFormat;
    std::vector<std::pair<int, RoutingStrategy>> _routingStrategies;
    std::vector<std::string> _routerOrigins; // per router: "-R" or the persons file it came from
    bool _progress;                         // --progress or <progress>true</progress>
    bool _checkOnly = false;                // --check
};

#endif
