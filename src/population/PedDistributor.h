#ifndef ZEN_POPULATION_PEDDISTRIBUTOR_H
#define ZEN_POPULATION_PEDDISTRIBUTOR_H

#include <memory>
#include <string>
#include <vector>

#include "geometry/Point.h"
#include "population/CandidatePositions.h"
#include "agent/Distribution.h"
#include "population/StartDistributionRoom.h"
#include "population/StartDistributionSubroom.h"

class RandomSource;
class RunContext;

class Building;
class Population;
class RoutingEngine;
class CheckReport;
class Pedestrian;
class SubRoom;
namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}

// Creates the initial population: reads the placement requests of the persons file, places the
// pedestrians at random free positions, draws their parameters and applies the per-person and
// per-group settings of the file. The draws from its RandomSource happen in a fixed order, so a run is
// reproducible for a given seed.
class PedDistributor {
public:
    // Pedestrians placed in one subroom, in placing order; owned until Distribute hands them over.
    using PlacedList = std::vector<std::unique_ptr<Pedestrian>>;
    // The placed lists of the building: per room position, per subroom index.
    using Placed = std::vector<std::vector<PlacedList>>;

    // Default parameter distributions (all uniform). context: the run's log and the random
    // source every draw comes from (not owned, must outlive this).
    explicit PedDistributor(RunContext& context);
    // Mean and half-width of every parameter: desired speed (m/s), Bmax (m), Bmin (m), Av (s),
    // Amin (m), relaxation time (s).
    PedDistributor(double v0Mu, double v0Sigma, double bmaxMu, double bmaxSigma, double bminMu,
                   double bminSigma, double atauMu, double atauSigma, double aminMu, double aminSigma,
                   double tauMu, double tauSigma, RunContext& context);
    virtual ~PedDistributor();

    PedDistributor(const PedDistributor&) = delete;
    PedDistributor& operator=(const PedDistributor&) = delete;

    Distribution* GetV0() const { return _v0.get(); }
    Distribution* GetBmax() const { return _bmax.get(); }
    Distribution* GetBmin() const { return _bmin.get(); }
    Distribution* GetAtau() const { return _atau.get(); }
    Distribution* GetAmin() const { return _amin.get(); }
    Distribution* GetTau() const { return _tau.get(); }

    const std::vector<StartDistributionRoom>& GetRoomRequests() const { return _roomRequests; }
    const std::vector<StartDistributionSubroom>& GetSubroomRequests() const { return _subroomRequests; }

    // Report of the six distributions (mean and sigma each).
    std::string writeParameter() const;
    // Reads the placement requests of the persons file and keeps its path for Distribute.
    void InitDistributor(const std::string& file);
    // The start grid's step in x and y is at least spacing (metres, >= 0; 0 by default: the
    // steps follow from the ellipse sizes alone). A model whose bodies are disks of a given
    // diameter asks for that diameter, so that no two start positions overlap.
    void SetMinimalSpacing(double spacing) { _minimalSpacing = spacing; }
    // Threads that search a subroom's start positions (>= 1; the positions are the same for
    // any count).
    void SetThreads(int threads) { _threads = threads < 1 ? 1 : threads; }
    // Places all pedestrians in the loaded building, applies the file's settings with the routers
    // of the engine (not owned; null is fatal) and, when every check has passed, hands every
    // placed pedestrian to the population, where it enters its subroom, in the order of the
    // subrooms; returns the number of pedestrians distributed. A fatal error on the way leaves
    // the population as it was.
    int Distribute(Building* building, RoutingEngine* engine, Population& population) const;
    // For a check of the set-up: every 'dist' of the persons file names a room caption of the
    // building and one of its subrooms, and, where the outlines are built, asks for no more
    // pedestrians than its room or subroom has start positions. Each problem goes to report
    // with the element's line.
    void CheckRequests(const Building& building, CheckReport& report) const;

    // Candidate positions of a subroom: a grid at least 0.12 m from walls, doors and obstacles.
    std::vector<Point> PossiblePositions(SubRoom* subroom) const;
    // Candidates of a subroom narrower than 0.7 m in x: its vertical middle line from ymin in steps
    // of step (m); d1, d2: wall distances (m).
    std::vector<Point> PositionsOnFixX(double xmin, double xmax, double ymin, double ymax,
                                       SubRoom* subroom, double d1, double d2, double step) const;
    // The same for a subroom lower than 0.7 m in y: its horizontal middle line.
    std::vector<Point> PositionsOnFixY(double xmin, double xmax, double ymin, double ymax,
                                       SubRoom* subroom, double d1, double d2, double step) const;
    // Creates n pedestrians in the subroom at random entries of positions (taken entries are
    // removed), numbered from *nextID on (incremented per pedestrian), and appends them to into,
    // the subroom's placed list.
    void DistributeInSubRoom(SubRoom* subroom, int n, CandidatePositions& positions, int roomID,
                             int* nextID, PlacedList& into) const;
    // After Distribute: the pre-movement times of the persons file (PreMovement::Apply), drawn
    // after every other draw; returns how many pedestrians got one.
    int ApplyPreMovement(Population& population) const;
    // After Distribute: the stair speeds of the persons file (StairSpeeds::Read); true when some
    // stair or person slows walkers on stairs.
    bool ApplyStairSpeeds(Building* building, Population& population) const;

private:
    // Free candidate positions per room position and subroom index.
    using Candidates = std::vector<std::vector<CandidatePositions>>;
    // The two kinds of requests, placing into placed; each returns the number of pedestrians it
    // placed. nextID: the id of the next pedestrian, incremented per pedestrian.
    int DistributeSubroomRequests(Building* building, Candidates& positions, Placed& placed,
                                  int* nextID) const;
    int DistributeRoomRequests(Building* building, Candidates& positions, Placed& placed,
                               int* nextID) const;
    // A pedestrian with that id and freshly drawn parameters (six draws), in no subroom yet.
    std::unique_ptr<Pedestrian> NewPedestrian(int id) const;
    // Applies one "person" element to the placed pedestrians; true when it created a new one,
    // which then stands at its start position.
    bool ApplyPerson(Building* building, RoutingEngine* engine, const tinyxml2::XMLElement* person,
                     Placed& placed) const;
    // Ends the run when two placed pedestrians stand within 1 mm of each other on one floor.
    static void RefuseSharedStartPoints(const Building* building, const Placed& placed);
    // Applies one group "dist" element; expected: the header's total, for the messages.
    void ApplyGroup(const Placed& placed, RoutingEngine* engine, const tinyxml2::XMLElement* group,
                    int expected) const;

    RunContext& _context;  // not owned
    RandomSource* _random; // not owned: the context's
    double _minimalSpacing = 0.0; // metres
    int _threads = 1;             // threads searching the start positions
    std::unique_ptr<Distribution> _v0;   // owned; desired speed (m/s)
    std::unique_ptr<Distribution> _bmax; // owned; ellipse Bmax (m)
    std::unique_ptr<Distribution> _bmin; // owned; ellipse Bmin (m)
    std::unique_ptr<Distribution> _atau; // owned; ellipse Av (s)
    std::unique_ptr<Distribution> _amin; // owned; ellipse Amin (m)
    std::unique_ptr<Distribution> _tau;  // owned; relaxation time (s)
    std::vector<StartDistributionRoom> _roomRequests;       // in file order
    std::vector<StartDistributionSubroom> _subroomRequests; // in file order
    std::string _personsFile; // the persons file named to InitDistributor
    // Owned: that file as InitDistributor parsed it, for Distribute; the file is read once.
    std::unique_ptr<tinyxml2::XMLDocument> _persons;
};

#endif
