#ifndef ZEN_MODEL_GCFMMODEL_H
#define ZEN_MODEL_GCFMMODEL_H

#include <algorithm>
#include <string>
#include <vector>

#include "geometry/JEllipse.h"
#include "geometry/Point.h"
#include "building/SubRoomTable.h"
#include "geometry/Wall.h"
#include "model/PairKernel.h"
#include "model/CrowdStep.h"
#include "model/StepSnapshot.h"
#include "model/WallCollision.h"
#include "model/OperationalModel.h"

class RunContext;
class Building;
class Clock;
class DirectionStrategy;
class Line;
class NavLine;
class Pedestrian;
class Population;
class SubRoom;
class Transition;

// Generalized centrifugal force model: velocity-dependent ellipses driven towards their target
// and repelled by nearby pedestrians, walls, obstacle walls and closed or foreign transitions.
class GCFMModel : public OperationalModel {
public:
    // context: the run's log (not owned, must outlive the model);
    // dir: target-point strategy (not owned, must outlive the model); nuPed, nuWall: repulsion
    // strengths (>= 0); distEffMaxPed, distEffMaxWall: interaction cut-offs of the effective
    // distance (metres, > 0); intpWidthPed, intpWidthWall: half-widths of the interpolation bands
    // (metres, > 0); maxFPed: cap factor of the pedestrian repulsion; maxFWall: cap of the wall
    // repulsion.
    GCFMModel(RunContext& context, DirectionStrategy* dir, double nuPed, double nuWall, double distEffMaxPed,
              double distEffMaxWall, double intpWidthPed, double intpWidthWall, double maxFPed,
              double maxFWall);
    ~GCFMModel() override;

    // Mends of the written model, each off by default (the default is the written model, bit
    // for bit).
    struct Options {
        // The end points of wall segments repel as well: a body whose centre is beyond the end
        // of a segment (at a door's jamb) is pushed off it instead of getting nothing from it.
        bool wallEnds = false;
        // Hard-core contact (1/s^2, >= 0; 0 off): overlapping bodies, and a body reaching beyond
        // a wall, obstacle wall or closed door, are pushed apart with the acceleration
        // contactStiffness times the overlap depth, whatever their velocities, and their
        // closing speed is taken out within the step (an inelastic contact: the overlap stops
        // deepening, without the bounce a stiff spring alone gives).
        double contactStiffness = 0.0;
        bool Any() const { return wallEnds || contactStiffness > 0.0; }
    };
    void SetOptions(const Options& options) { _options = options; }
    const Options& GetOptions() const { return _options; }

    DirectionStrategy* GetDirection() const { return _direction; }
    double GetNuPed() const { return _nuPed; }
    double GetNuWall() const { return _nuWall; }
    double GetIntpWidthPed() const { return _intpWidthPed; }
    double GetIntpWidthWall() const { return _intpWidthWall; }
    double GetMaxFPed() const { return _maxFPed; }
    double GetMaxFWall() const { return _maxFWall; }
    double GetDistEffMaxPed() const { return _distEffMaxPed; }
    double GetDistEffMaxWall() const { return _distEffMaxWall; }

    std::string writeParameter() const override;
    // One step: forces from the state at the step's start for all pedestrians, then the
    // semi-implicit Euler update.
    void Step(const Clock& clock, const Building& building, Population& population) override;

    using Body = StepSnapshot::Body;
    // How a pair force came out.
    enum class PairOutcome {
        Force,            // the returned force (possibly zero)
        NotANumber        // a component was NaN: zero is returned, the NaN force in rejected
    };

    // The forces, pure functions of the model's parameters and the bodies of a step's snapshot
    // (StepSnapshot::BodyOf).
    // The pair kernel: repulsion on b1 from b2 (N, carries b1's mass).
    Point ForceRepPed(const Body& b1, const Body& b2, PairOutcome& outcome, Point& rejected) const;
    // Wall forces on the body from the walls begin..end (walls, then obstacle walls) and from
    // the repelling transitions (closed ones, and open ones other than exitLine, which may be
    // null).
    Point ForceRepRoom(const JEllipse& E, const JEllipse::Shape& ownShape, const Wall* begin,
                       const Wall* end, const std::vector<Transition*>& transitions,
                       const NavLine* exitLine) const;
    // Repulsion on the body from one wall segment; reach: RadiusBound of the body.
    Point ForceRepWall(const JEllipse& E, const JEllipse::Shape& ownShape, double reach,
                       const Line& l) const;
    // Repulsion on the body from the fixed point x; l: boundary correction of the ellipse
    // (metres); vn: velocity component across the wall (m/s, >= 0).
    Point ForceRepStatPoint(const JEllipse& E, const JEllipse::Shape& ownShape, const Point& x,
                            double l, double vn) const;
    // Magnitude law of the wall repulsion along the unit vector e. v0: desired speed (m/s);
    // K: cosine of the angle between velocity and e (0..1); vn: normal speed (m/s); d: distance
    // centre to wall point (metres); r: ellipse radius towards the point (metres); l: boundary
    // correction (metres).
    Point ForceInterpolation(double v0, double K, const Point& e, double vn, double d, double r,
                             double l) const;
    // An upper bound (metres) of every radius r that StatPointGeometry computes for E, rounding
    // included; NaN or infinite when the ellipse is not finite.
    static double RadiusBound(const JEllipse& E, const JEllipse::Shape& ownShape);

    // Threads of the force step (>= 1; 0 or less: one per CPU of this process's affinity mask).
    // Any count gives the same results: every pedestrian's sums are computed by one thread in a
    // fixed order.
    void SetNumberOfThreads(int threads);
    int GetNumberOfThreads() const { return _step.GetThreads(); }
    // The most threads a step of this model ran on so far (at least 1).
    int GetThreadsUsed() const override { return _step.GetThreadsUsed(); }
    // One line for the log: the thread count, where it came from and whether threads are pinned.
    std::string ThreadReport() const;
    // Pair forces four at a time (true, the default) or one pair at a time (false); both give
    // the same bits.
    void SetPairLanes(bool lanes) { _pairLanes = lanes; }

private:
    // What phase 1 found for a pedestrian that must be reported in pedestrian order after it.
    enum class StepIssue : unsigned char {
        None,
        UnknownSubRoom, // the pedestrian's room and subroom name no subroom
        PairEvent,      // a pair event ended its pair forces
        NoExitLine      // it has no exit line
    };
    enum class PairEventKind : unsigned char {
        NotANumber,        // a NaN pair force, reported and counted as zero
        UnknownSubRoom     // the neighbour stands in no known subroom: the run ends
    };
    // What phase 1 met in a pair, reported after it in pedestrian order.
    struct PairEvent {
        size_t ped;         // index in the population
        int otherEntry;     // snapshot entry of the other pedestrian
        Point rejected;     // the NaN force
        PairEventKind kind;
    };

    // First phase of the step: the accelerations (m/s^2) of all pedestrians from the snapshot,
    // in parallel; then the issues found, in pedestrian order.
    void ComputeAccelerations(const Building& building, const Population& population);
    // The driving force of pedestrian p, at index i of the building's list (N); notes a missing
    // exit line instead of reporting it.
    void DriveOf(size_t i, Pedestrian* p);
    // The acceleration of snapshot entry k from its driving force and the snapshot; records
    // issues and events instead of reporting them. neighbours: the thread's scratch list.
    void AccelerationOf(size_t k, std::vector<PairEvent>& events,
                        std::vector<unsigned>& neighbours);
    // Reports what phase 1 recorded, pedestrian by pedestrian; ends the run at the first fatal
    // issue, as the sequential step would have.
    void ReportIssues(const Building& building, const Population& population) const;
    // The repulsion on b1 at deep overlaps (negative: away from the other), for the approach
    // factor K and the outer end smax (metres) of the inner band: maxFPed times the force at
    // smax without the relative speed.
    double DeepOverlapCap(const Body& b1, double K, double smax) const;
    // Unit vector from b1's centre towards b2's, distCentres (metres) apart; for centres closer
    // than a micrometre, the x axis from the lower id towards the higher one.
    static Point RepulsionDirection(const Body& b1, const Body& b2, double distCentres);
    // Sum of the pair forces on entry k from its neighbours in its own or a connected subroom;
    // events of pedestrian ped (its index in the population) are appended to events; stop
    // is set at an event that ends the run; neighbours: scratch list (its contents are replaced).
    Point ForceRepPeds(size_t k, std::vector<PairEvent>& events, size_t ped, bool& stop,
                       std::vector<unsigned>& neighbours) const;
    // ForceRepPeds for the count neighbours collected in neighbours when every reference point
    // is a centre: the pair kernel four pairs at a time.
    Point ForceRepPedsFour(size_t k, size_t count, std::vector<PairEvent>& events, size_t ped,
                           bool& stop, std::vector<unsigned>& neighbours) const;
    // The part of ForceRepStatPoint that does not depend on l and vn: false when the force is
    // zero (also when the point is beyond the cut-off even for the largest radius, reach);
    // otherwise e (unit vector towards x), K, d (metres) and r (metres) for ForceInterpolation.
    bool StatPointGeometry(const JEllipse& E, const JEllipse::Shape& ownShape, double reach,
                           const Point& x, Point& e, double& K, double& d, double& r) const;
    // Second phase: move every pedestrian with its acceleration over dt (s), in parallel.
    void Integrate(double dt, const Population& population);
    // The integration of one pedestrian standing in subroom.
    static void IntegrateOne(Pedestrian* p, const SubRoom& subroom, const Point& acceleration,
                             double dt, WallCollision::Scratch& scratch);
    // The end of p's move to `to` (metres) kept on the walkable side of its subroom's walls,
    // obstacle walls and closed transitions (WallCollision); v (m/s) loses its component into a
    // barrier that stopped the move. Reads only p and the geometry; scratch: the calling
    // thread's lists.
    static Point StopAtWalls(const Pedestrian* p, const SubRoom& subroom, const Point& to,
                             Point& v, WallCollision::Scratch& scratch);
    // Before the step: every pedestrian faster than its desired speed + 0.5 m/s is reported and
    // scheduled for removal (not evacuated); the run goes on. Before both phases: the tests on
    // threads, the reports and removals in list order.
    void RemoveTooFast(double t, const Population& population);
    // The contact acceleration (m/s^2) of entry k from the bodies it overlaps and from the
    // barriers (walls, obstacle walls, closed transitions) of its subroom it reaches beyond.
    Point ContactOf(size_t k, std::vector<unsigned>& neighbours) const;
    // Makes the subroom table fit the building, rebuilds the snapshot and sizes the buffers.
    void PrepareStep(const Building& building, const Population& population);

    RunContext& _context;           // not owned
    DirectionStrategy* _direction;  // not owned
    double _nuPed;
    double _nuWall;
    double _intpWidthPed;    // metres
    double _intpWidthWall;   // metres
    double _maxFPed;
    double _maxFWall;
    double _distEffMaxPed;   // metres
    double _distEffMaxWall;  // metres
    Options _options;        // all off: the written model
    double _dt = 0.0; // seconds: the length of the current step (for the contact)
    // The largest velocity change (m/s) the contact gives in one step.
    static constexpr double kMaxContactKick = 0.3;
    PairKernel _pairKernel;  // the pair force four at a time
    bool _pairLanes = true;  // use it (else the one-pair kernel)

    // Work space of the step, kept between steps so that a step allocates nothing once it has
    // seen its largest crowd; so a model runs one step at a time.
    CrowdStep _step;                       // threads, subroom table, snapshot, phases
    // By snapshot entry (cell order), as the force loop reads and writes them.
    std::vector<Point> _drive;             // driving forces (N)
    std::vector<Point> _accelerations;     // m/s^2
    std::vector<StepIssue> _issues;
    std::vector<unsigned char> _tooFast;   // by index in the population: 1 when too fast
    std::vector<std::vector<PairEvent>> _events; // per thread
};

#endif
