#ifndef ZEN_MODEL_COLLISIONFREESPEEDMODEL_H
#define ZEN_MODEL_COLLISIONFREESPEEDMODEL_H

#include <string>
#include <vector>

#include "geometry/Point.h"
#include "model/CrowdStep.h"
#include "model/OperationalModel.h"
#include "model/StepSnapshot.h"

class Building;
class Clock;
class Population;
class DirectionStrategy;
class NavLine;
class Pedestrian;
class Transition;
class Wall;

// The collision-free speed model (published 2016), a first-order model: every
// pedestrian is a disk of diameter l that moves each step with the velocity v_i e_i, where
//   e_i = normalised (e0_i + sum_j a exp((l - d_ij)/D) n_ji + sum_w a_w exp((l/2 - d_iw)/D_w) n_wi),
//   v_i = min(v0_i, max(0, (s_i - l)/T)),
// e0_i the unit vector towards the router's target point, n_ji the unit vector from j to i,
// d_ij the distance of the centres, d_iw the distance of the centre to a wall segment, and s_i
// the distance to the nearest pedestrian ahead (its centre in front of i along e_i and within l
// of i's line of motion). Walls, obstacle walls and closed doors bound the speed in the same
// way: v_i <= f_i / T, f_i the travel along e_i before the body touches one, so no body reaches
// beyond a wall for dt <= T. Nobody runs into the pedestrian ahead: the step covers at most
// (s_i - l) dt / T, which for dt <= T/2 leaves a gap of l to each pedestrian ahead even when that
// one walks towards i at the same bound. There is no inertia, so the time step need not resolve
// a relaxation time.
class CollisionFreeSpeedModel : public OperationalModel {
public:
    struct Parameters {
        double diameter = 0.3;     // l: body diameter (metres, above 0 and at most 1)
        double timeGap = 1.0;      // T: time gap to the pedestrian ahead (seconds, above 0, at most 10)
        double pedStrength = 5.0;  // a: strength of the neighbours' repulsion (0 to 100)
        double pedRange = 0.1;     // D: range of the neighbours' repulsion (metres, above 0, at most 1)
        double wallStrength = 5.0; // a_w: strength of the walls' repulsion (0 to 100)
        double wallRange = 0.02;   // D_w: range of the walls' repulsion (metres, above 0, at most 1)
        // Options, each off by default (the model is then the published one, bit for bit):
        // behindWeight lambda: a neighbour's repulsion is weighted by lambda + (1 - lambda)(1 + cos phi)/2,
        // phi the angle between the desired direction and the neighbour (1 ahead, lambda behind; 1: off).
        double behindWeight = 1.0;
        // directionTime tau (s): the direction turns towards the one of the law at the rate 1/tau
        // (e += dt/tau (e_law - e), normalised) instead of at once (0: off).
        double directionTime = 0.0;
        // bodyGap: the speed follows the gap between the bodies along the line of motion
        // (ahead - sqrt(l^2 - across^2)) instead of the centre distance less l.
        bool bodyGap = false;
        // steerAngle (degrees, 0 to 90): a pedestrian may step aside, taking of its desired direction turned
        // by up to this angle the one that gives it the most progress towards its target (0: off).
        double steerAngle = 0.0;
        // wallSlide: a direction into a wall, obstacle wall or closed door that the body touches
        // is turned along it (its part into the barrier is taken out), so that a body pressed
        // against a door's jamb slides round it instead of standing (false: off).
        bool wallSlide = false;
    };

    // dir: target-point strategy (not owned, must outlive the model).
    CollisionFreeSpeedModel(DirectionStrategy* dir, const Parameters& parameters);
    ~CollisionFreeSpeedModel() override;

    const Parameters& GetParameters() const { return _parameters; }
    // The longest time step (seconds) the model accepts: half the time gap (see above).
    double MaxTimeStep() const { return _parameters.timeGap / 2.0; }

    std::string writeParameter() const override;
    // One step of the clock for every pedestrian of the population: every velocity from the
    // state at the start of the step, then every move.
    void Step(const Clock& clock, const Building& building, Population& population) override;

    // Gives every pedestrian the model's body: a disk of diameter l (both semi-axes l/2
    // whatever the speed). Called once the pedestrians are placed.
    void InitBodies(Population& population) const;

    // Threads of the step (>= 1; 0 or less: one per CPU of this process's affinity mask). Any
    // count gives the same results: every pedestrian's sums are made by one thread in a fixed
    // order.
    void SetNumberOfThreads(int threads);
    int GetNumberOfThreads() const { return _step.GetThreads(); }
    // The most threads a step of this model ran on so far (at least 1).
    int GetThreadsUsed() const override { return _step.GetThreadsUsed(); }
    // One line for the log: the thread count and where it came from.
    std::string ThreadReport() const;

    // The parts of the law, for one pedestrian; exposed for the tests.
    // Speed (m/s) for the spacing s (metres) to the pedestrian ahead and the desired speed v0.
    double Speed(double spacing, double v0) const;
    // The gap (metres) the speed law sees to a neighbour at the offset d from the centre, for the
    // unit direction of motion e: the centre distance less l, or with bodyGap the travel along e
    // before the bodies touch; infinity when the neighbour is not ahead within l of the line.
    double GapAhead(const Point& d, const Point& e) const;
    // Weight of the repulsion of a neighbour at the offset d (non-zero) for the desired direction e0.
    double NeighbourWeight(const Point& e0, const Point& d) const;
    // The direction after a step of dt from the previous one towards the one of the law (both unit).
    Point RelaxedDirection(const Point& previous, const Point& law, double dt) const;
    // Repulsion on a body at centre `at` (metres) from the segment (walls, obstacle walls,
    // repelling doors).
    Point WallRepulsion(const Point& at, const Point& a, const Point& b) const;
    // How far (metres) a disk of the given radius at `at` can move along the unit vector e
    // before it touches the segment from a to b: infinity when it never does (also when it
    // already touches it and moves away), 0 when it touches it and moves into it.
    static double FreeTravel(const Point& at, const Point& e, const Point& a, const Point& b,
                             double radius);
    // e with its part towards the segment from a to b taken out when the disk of the given
    // radius at `at` touches it (within 1 mm) and e points into it; e otherwise (not normalised).
    static Point SlideAlong(const Point& at, const Point& e, const Point& a, const Point& b, double radius);

private:
    enum class StepIssue : unsigned char {
        None,
        UnknownSubRoom, // the pedestrian's room and subroom name no subroom
        NeighbourUnknown, // a neighbour stands in no known subroom
        NoExitLine      // it has no exit line
    };

    // Makes the subroom table fit the building; sorts the snapshot.
    void PrepareStep(const Building& building, const Population& population);
    // Phase 1, per pedestrian in list order: snapshot entry and desired direction.
    void DesiredDirectionOf(size_t i, Pedestrian* p);
    // Phase 2, per snapshot entry: the new velocity from the snapshot.
    void VelocityOf(size_t k, std::vector<unsigned>& neighbours, double dt);
    // The shortest free travel (metres) along e of the body at pos before it touches a wall,
    // an obstacle wall or a closed door of subroom (dense index).
    double WallsFreeTravel(const Point& pos, const Point& e, int subroom) const;
    // Sum of the wall repulsions on the body at pos in subroom (dense index), exitLine (may be
    // null) being its exit.
    Point WallsRepulsion(const Point& pos, int subroom, const NavLine* exitLine) const;
    // The unit direction e with its part into every barrier of subroom (dense index) that the body
    // at pos touches taken out, normalised; e itself when it touches none it moves into.
    Point SlideAlongWalls(const Point& pos, const Point& e, int subroom) const;
    // Reports the first issue in pedestrian order; ends the run.
    void ReportIssues(const Population& population) const;
    // Phase 3, per pedestrian in list order: the move, stopped at walls.
    void Move(double dt, const Population& population);

    DirectionStrategy* _direction; // not owned
    Parameters _parameters;

    // Work space of the step, kept between steps (no state of the model, only its scratch).
    CrowdStep _step; // threads, subroom table, snapshot, phases
    std::vector<Point> _desired;    // e0 by index in the population
    std::vector<Point> _velocities; // new velocities by index in the population
    std::vector<Point> _directions; // with directionTime: the new directions by index in the population
    std::vector<StepIssue> _issues; // by index in the population
};

#endif
