#include "model/CollisionFreeSpeedModel.h"

#include "building/Floors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "agent/Pedestrian.h"
#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "agent/Clock.h"
#include "building/Building.h"
#include "population/Population.h"
#include "population/LCGrid.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "geometry/JEllipse.h"
#include "geometry/Line.h"
#include "geometry/NavLine.h"
#include "geometry/Wall.h"
#include "model/DirectionStrategy.h"
#include "base/CrowdThreads.h"
#include "model/WallCollision.h"

namespace {
// exp(x) is below 1e-17 of its value at 0 for x < -40: such repulsions change no sum that has
// a unit vector in it, and are left out.
const double kNegligibleExponent = -40.0;

// Turned directions tried on either side of the desired one when stepping aside.
const int kSteerSteps = 6;
// A body this close to a barrier (metres) touches it, for sliding along it.
const double kTouching = 1e-3;
const double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
} // namespace

CollisionFreeSpeedModel::CollisionFreeSpeedModel(DirectionStrategy* dir,
                                                 const Parameters& parameters)
    : _direction(dir), _parameters(parameters)
{
}

CollisionFreeSpeedModel::~CollisionFreeSpeedModel() = default;

std::string CollisionFreeSpeedModel::writeParameter() const
{
    std::string text;
    text += StringFormat("\t\tDiameter l: \t%f m\n", _parameters.diameter);
    text += StringFormat("\t\tTime gap T: \t%f s\n", _parameters.timeGap);
    text += StringFormat("\t\tRepulsion a, D: \tPed: %f, %f m \tWall: %f, %f m\n",
                         _parameters.pedStrength, _parameters.pedRange, _parameters.wallStrength,
                         _parameters.wallRange);
    if (_parameters.behindWeight != 1.0)
        text += StringFormat("\t\tWeight of a neighbour behind: \t%f\n", _parameters.behindWeight);
    if (_parameters.directionTime > 0.0)
        text += StringFormat("\t\tDirection relaxation time: \t%f s\n", _parameters.directionTime);
    if (_parameters.bodyGap)
        text += "\t\tSpeed from the gap between the bodies\n";
    if (_parameters.steerAngle > 0.0)
        text += StringFormat("\t\tStepping aside by up to: \t%f degrees\n", _parameters.steerAngle);
    if (_parameters.wallSlide)
        text += "\t\tSliding along touched walls\n";
    return text;
}

void CollisionFreeSpeedModel::SetNumberOfThreads(int threads)
{
    _step.SetThreads(threads);
}

std::string CollisionFreeSpeedModel::ThreadReport() const
{
    return StringFormat("\tThreads of the model step: at most %d (%s); fewer for a crowd of less "
                        "than %d pedestrians per thread\n",
                        _step.GetThreads(), _step.Given().c_str(), static_cast<int>(kMinPedestriansPerThread));
}

void CollisionFreeSpeedModel::InitBodies(Population& population) const
{
    const double radius = _parameters.diameter / 2.0;
    for (const std::unique_ptr<Pedestrian>& p : population.GetAll()) {
        JEllipse body = p->GetEllipse();
        body.SetAmin(radius);
        body.SetAv(0.0);
        body.SetBmin(radius);
        body.SetBmax(radius);
        body.SetXp(0.0);
        p->SetEllipse(body);
    }
}

double CollisionFreeSpeedModel::Speed(double spacing, double v0) const
{
    return std::min(v0, std::max(0.0, (spacing - _parameters.diameter) / _parameters.timeGap));
}

double CollisionFreeSpeedModel::GapAhead(const Point& d, const Point& e) const
{
    const double l = _parameters.diameter;
    const double ahead = d.ScalarP(e);
    const double across = std::fabs(d.GetX() * e.GetY() - d.GetY() * e.GetX());
    if (!(ahead > 0.0 && across < l))
        return std::numeric_limits<double>::infinity();
    if (!_parameters.bodyGap)
        return d.Norm() - l;
    // Two disks of diameter l whose centres lie `across` apart sideways touch when the centres
    // are sqrt(l^2 - across^2) apart along the line.
    return ahead - std::sqrt(l * l - across * across);
}

double CollisionFreeSpeedModel::NeighbourWeight(const Point& e0, const Point& d) const
{
    const double lambda = _parameters.behindWeight;
    const double cosPhi = e0.ScalarP(d) / d.Norm();
    return lambda + (1.0 - lambda) * 0.5 * (1.0 + cosPhi);
}

Point CollisionFreeSpeedModel::RelaxedDirection(const Point& previous, const Point& law, double dt) const
{
    const double rate = std::min(1.0, dt / _parameters.directionTime);
    const Point e = previous + (law - previous) * rate;
    const double norm = e.Norm();
    // Turning straight round passes through no direction: take the law's at once.
    return norm > 1e-9 ? e / norm : law;
}

// The nearest point of the segment ab to at (an end point beyond its ends: a door's jamb repels).
static Point NearestOnSegment(const Point& at, const Point& a, const Point& b)
{
    const Point ab = b - a;
    const double length2 = ab.NormSquare();
    double u = length2 > 0.0 ? (at - a).ScalarP(ab) / length2 : 0.0;
    u = std::min(1.0, std::max(0.0, u));
    return a + ab * u;
}

Point CollisionFreeSpeedModel::WallRepulsion(const Point& at, const Point& a, const Point& b) const
{
    const Point away = at - NearestOnSegment(at, a, b);
    const double d = away.Norm();
    const double exponent = (_parameters.diameter / 2.0 - d) / _parameters.wallRange;
    if (exponent < kNegligibleExponent || d < 1e-9)
        return Point(0.0, 0.0);
    return away * (_parameters.wallStrength * std::exp(exponent) / d);
}

double CollisionFreeSpeedModel::FreeTravel(const Point& at, const Point& e, const Point& a,
                                           const Point& b, double radius)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const Point ab = b - a;
    const double length2 = ab.NormSquare();
    const Point fromWall = at - NearestOnSegment(at, a, b);
    if (fromWall.NormSquare() < radius * radius)
        return fromWall.ScalarP(e) < 0.0 ? 0.0 : infinity;
    double travel = infinity;
    // The side of the segment: the body meets the line at distance radius.
    if (length2 > 0.0) {
        const double length = std::sqrt(length2);
        Point normal(-ab.GetY() / length, ab.GetX() / length);
        double h = (at - a).ScalarP(normal);
        if (h < 0.0) {
            normal = normal * -1.0;
            h = -h;
        }
        const double towards = -e.ScalarP(normal);
        // Closer to the segment's line than the radius without touching the segment: the body
        // is beyond one of its ends, and meets it at that end first, if at all.
        if (towards > 0.0 && h >= radius) {
            const double t = (h - radius) / towards;
            const double v = (at + e * t - a).ScalarP(ab) / length2;
            if (v >= 0.0 && v <= 1.0)
                travel = t;
        }
    }
    // The ends of the segment: the body meets a circle of the radius around each.
    for (const Point& end : {a, b}) {
        const Point w = at - end;
        const double half = w.ScalarP(e);
        const double disc = half * half - (w.NormSquare() - radius * radius);
        if (disc < 0.0)
            continue;
        const double t = -half - std::sqrt(disc);
        if (t >= 0.0)
            travel = std::min(travel, t);
    }
    return travel;
}

Point CollisionFreeSpeedModel::SlideAlong(const Point& at, const Point& e, const Point& a, const Point& b,
                                          double radius)
{
    const Point fromWall = at - NearestOnSegment(at, a, b);
    const double d = fromWall.Norm();
    if (d > radius + kTouching || d < 1e-9)
        return e;
    const Point n = fromWall / d;
    const double into = e.ScalarP(n);
    return into < 0.0 ? e - n * into : e;
}

void CollisionFreeSpeedModel::Step(const Clock& clock, const Building& building,
                                   Population& population)
{
    // The step's length as the difference of its end and its start.
    const double t = clock.StepStart();
    const double dt = (t + clock.GetDt()) - t;
    // The one binning of the step: the snapshot takes its cell order from the grid.
    population.RebuildGrid();
    PrepareStep(building, population);
    const std::vector<std::unique_ptr<Pedestrian>>& peds = population.GetAll();
    if (peds.empty())
        return;
    StepSnapshot& snapshot = _step.Snapshot();
    _step.TwoPhases(
        peds.size(),
        // Phase 1, in list order: what depends on one pedestrian alone (its snapshot entry and
        // its desired direction). Writes only its own entry, direction and issue.
        [&](size_t i, int) {
            snapshot.Copy(i, *peds[i], _step.Table());
            DesiredDirectionOf(i, peds[i].get());
        },
        // Phase 2, in cell order, once every entry and desired direction is known: the
        // velocities from the snapshot alone.
        [&](size_t k, int thread) { VelocityOf(k, _step.Neighbours(thread), dt); });
    for (const StepIssue issue : _issues) {
        if (issue != StepIssue::None) {
            ReportIssues(population);
            break;
        }
    }
    // Phase 3: every move.
    Move(dt, population);
}

void CollisionFreeSpeedModel::PrepareStep(const Building& building, const Population& population)
{
    if (!_step.Prepare(building, population, _direction, "CollisionFreeSpeedModel"))
        return;
    const size_t n = population.GetAll().size();
    _desired.resize(n);
    _velocities.resize(n);
    if (_parameters.directionTime > 0.0)
        _directions.resize(n);
    _issues.assign(n, StepIssue::None);
}

void CollisionFreeSpeedModel::DesiredDirectionOf(size_t i, Pedestrian* p)
{
    const int subroom = _step.Snapshot().GetSubRoomOf(i);
    if (subroom < 0) {
        _issues[i] = StepIssue::UnknownSubRoom;
        return;
    }
    const NavLine* exitLine = p->GetExitLine();
    if (exitLine == nullptr) {
        _issues[i] = StepIssue::NoExitLine;
        return;
    }
    const Point pos = p->GetPos();
    const Point towards = _direction->GetTarget(_step.Table().GetRoom(subroom), p) - pos;
    const double distance = towards.Norm();
    // On the exit line (or on the target point) there is no direction towards it: the
    // pedestrian keeps its heading and is carried through by it.
    if (exitLine->DistTo(pos) > 0.005 && distance > 1e-9) {
        _desired[i] = towards / distance;
        return;
    }
    const JEllipse& body = p->GetEllipse();
    _desired[i] = Point(body.GetCosPhi(), body.GetSinPhi());
}

void CollisionFreeSpeedModel::VelocityOf(size_t k, std::vector<unsigned>& neighbours, double dt)
{
    using Body = StepSnapshot::Body;
    const Body& own = _step.Snapshot().GetBody(k);
    const size_t i = _step.Snapshot().GetOwnerIndex(k);
    if (_issues[i] != StepIssue::None)
        return;
    const Point pos = own.ellipse.GetCenter();
    const double l = _parameters.diameter;
    const auto all = [](size_t, double, double) { return true; };
    const size_t count = _step.Snapshot().CollectNeighbours(k, all, neighbours);

    // The direction: the desired one plus the repulsions, in the grid's neighbour order.
    Point direction = _desired[i];
    for (size_t m = 0; m < count; ++m) {
        const Body& other = _step.Snapshot().GetBody(neighbours[m]);
        if (other.uniqueRoomID != own.uniqueRoomID) {
            if (other.subroom < 0) {
                _issues[i] = StepIssue::NeighbourUnknown;
                return;
            }
            // Only bodies on one floor meet (floors may overlap in plan).
            if (!_step.Table().AreConnected(own.subroom, other.subroom) || !Floors::SameFloor(own.z, other.z))
                continue;
        }
        const Point away = pos - other.ellipse.GetCenter();
        const double d = away.Norm();
        const double exponent = (l - d) / _parameters.pedRange;
        if (exponent < kNegligibleExponent)
            continue;
        // Centres on top of each other: a fixed axis from the lower id to the higher one.
        const Point n = d > 1e-9 ? away / d : (own.id <= other.id ? Point(-1.0, 0.0) : Point(1.0, 0.0));
        double strength = _parameters.pedStrength * std::exp(exponent);
        if (_parameters.behindWeight != 1.0 && d > 1e-9)
            strength *= NeighbourWeight(_desired[i], away * -1.0);
        direction = direction + n * strength;
    }
    direction = direction + WallsRepulsion(pos, own.subroom, own.exitLine);
    // The speed along the unit direction e: the law's for the spacing ahead, bound by the walls.
    const auto speedAlong = [&](const Point& e) {
        // The spacing: the nearest centre ahead whose body lies across the line of motion (or,
        // with bodyGap, the shortest gap between the bodies along it).
        double spacing = std::numeric_limits<double>::infinity();
        double gap = std::numeric_limits<double>::infinity();
        for (size_t m = 0; m < count; ++m) {
            const Body& other = _step.Snapshot().GetBody(neighbours[m]);
            if (other.uniqueRoomID != own.uniqueRoomID &&
                (!_step.Table().AreConnected(own.subroom, other.subroom) || !Floors::SameFloor(own.z, other.z)))
                continue;
            const Point d = other.ellipse.GetCenter() - pos;
            if (_parameters.bodyGap) {
                gap = std::min(gap, GapAhead(d, e));
                continue;
            }
            const double ahead = d.ScalarP(e);
            const double across = std::fabs(d.GetX() * e.GetY() - d.GetY() * e.GetX());
            if (ahead > 0.0 && across < l)
                spacing = std::min(spacing, d.Norm());
        }
        const double byWalls = WallsFreeTravel(pos, e, own.subroom) / _parameters.timeGap;
        const double v0 = own.ellipse.GetV0();
        const double speed = _parameters.bodyGap
                                 ? std::min(v0, std::max(0.0, gap / _parameters.timeGap))
                                 : Speed(spacing, v0);
        return std::min(speed, byWalls);
    };

    const double norm = direction.Norm();
    Point e = norm > 1e-12 ? direction / norm : _desired[i];
    if (_parameters.steerAngle > 0.0) {
        // Stepping aside: of the desired directions turned by up to the steering angle, the one
        // whose direction (with the same repulsions) gives the most progress towards the target.
        const Point repulsion = direction - _desired[i];
        double best = -1.0;
        Point chosen = e;
        for (int k = 0; k <= 2 * kSteerSteps; ++k) {
            // 0, -1, +1, -2, +2, ...: the straight one first, so that it wins a tie.
            const int step = (k + 1) / 2 * (k % 2 == 1 ? -1 : 1);
            const double angle = _parameters.steerAngle * kRadiansPerDegree * step / kSteerSteps;
            const Point turned = _desired[i].Rotate(std::cos(angle), std::sin(angle)) + repulsion;
            const double length = turned.Norm();
            if (length <= 1e-12)
                continue;
            const Point candidate = turned / length;
            // The speed lies in [0, v0], so the progress is at most v0 towards (0 for a direction
            // away from the target): a direction that could not win even so is not tried.
            const double towards = candidate.ScalarP(_desired[i]);
            if ((towards > 0.0 ? own.ellipse.GetV0() * towards : 0.0) <= best + 1e-9)
                continue;
            const double progress = speedAlong(candidate) * towards;
            if (progress > best + 1e-9) {
                best = progress;
                chosen = candidate;
            }
        }
        e = chosen;
    }
    if (_parameters.wallSlide)
        e = SlideAlongWalls(pos, e, own.subroom);
    if (_parameters.directionTime > 0.0) {
        // The direction is kept as the body's orientation, also while it stands.
        e = RelaxedDirection(Point(own.ellipse.GetCosPhi(), own.ellipse.GetSinPhi()), e, dt);
        _directions[i] = e;
    }
    _velocities[i] = e * speedAlong(e);
}

double CollisionFreeSpeedModel::WallsFreeTravel(const Point& pos, const Point& e, int subroom) const
{
    const double radius = _parameters.diameter / 2.0;
    double travel = std::numeric_limits<double>::infinity();
    for (const Wall* wall = _step.Table().WallsBegin(subroom); wall != _step.Table().WallsEnd(subroom); ++wall)
        travel = std::min(travel, FreeTravel(pos, e, wall->GetPoint1(), wall->GetPoint2(), radius));
    for (const Transition* transition : _step.Table().GetSubRoom(subroom)->GetAllTransitions()) {
        if (!transition->IsOpen())
            travel = std::min(travel, FreeTravel(pos, e, transition->GetPoint1(),
                                                 transition->GetPoint2(), radius));
    }
    return travel;
}

Point CollisionFreeSpeedModel::SlideAlongWalls(const Point& pos, const Point& e, int subroom) const
{
    const double radius = _parameters.diameter / 2.0;
    Point slid = e;
    for (const Wall* wall = _step.Table().WallsBegin(subroom); wall != _step.Table().WallsEnd(subroom); ++wall)
        slid = SlideAlong(pos, slid, wall->GetPoint1(), wall->GetPoint2(), radius);
    for (const Transition* transition : _step.Table().GetSubRoom(subroom)->GetAllTransitions()) {
        if (!transition->IsOpen())
            slid = SlideAlong(pos, slid, transition->GetPoint1(), transition->GetPoint2(), radius);
    }
    const double norm = slid.Norm();
    // Pressed straight into a barrier (or into a corner): no direction along it; the walls'
    // bound of the speed stops the body.
    return norm > 1e-9 ? slid / norm : e;
}

Point CollisionFreeSpeedModel::WallsRepulsion(const Point& pos, int subroom,
                                              const NavLine* exitLine) const
{
    Point sum(0.0, 0.0);
    for (const Wall* wall = _step.Table().WallsBegin(subroom); wall != _step.Table().WallsEnd(subroom); ++wall)
        sum = sum + WallRepulsion(pos, wall->GetPoint1(), wall->GetPoint2());
    // Closed doors and open ones other than the own exit repel like walls.
    for (const Transition* transition : _step.Table().GetSubRoom(subroom)->GetAllTransitions()) {
        const bool isOwnExit =
            exitLine != nullptr && transition->GetUniqueID() == exitLine->GetUniqueID();
        if (transition->IsOpen() && isOwnExit)
            continue;
        sum = sum + WallRepulsion(pos, transition->GetPoint1(), transition->GetPoint2());
    }
    return sum;
}

void CollisionFreeSpeedModel::ReportIssues(const Population& population) const
{
    const std::vector<std::unique_ptr<Pedestrian>>& peds = population.GetAll();
    for (size_t i = 0; i < peds.size(); ++i) {
        switch (_issues[i]) {
        case StepIssue::None:
            break;
        case StepIssue::UnknownSubRoom:
        case StepIssue::NeighbourUnknown:
            Fatal("ERROR: \tCollisionFreeSpeedModel: pedestrian %d %s in no known subroom",
                  peds[i]->GetID(),
                  _issues[i] == StepIssue::UnknownSubRoom ? "stands" : "has a neighbour standing");
        case StepIssue::NoExitLine:
            Fatal("ERROR: \tCollisionFreeSpeedModel: pedestrian %d has no exit line",
                  peds[i]->GetID());
        }
    }
}

void CollisionFreeSpeedModel::Move(double dt, const Population& population)
{
    const std::vector<std::unique_ptr<Pedestrian>>& peds = population.GetAll();
    // One wall scratch per thread.
    std::vector<WallCollision::Scratch> scratch(static_cast<size_t>(_step.GetThreads()));
    _step.ForEach(peds.size(), [&](size_t i, int thread) {
        Pedestrian* p = peds[i].get();
        Point v = _velocities[i];
        // Before its pre-movement time has passed a pedestrian stands (a body for the others).
        if (p->IsWaiting()) {
            p->SetV(Point(0.0, 0.0));
            return;
        }
        const SubRoom& subroom = *_step.Table().GetSubRoom(_step.Snapshot().GetSubRoomOf(i));
        const Point pos =
            WallCollision::Stop(subroom, p->GetPos(), p->GetPos() + v * dt, v, scratch[static_cast<size_t>(thread)]);
        p->Move(pos, v);
        if (_parameters.directionTime > 0.0) {
            JEllipse body = p->GetEllipse();
            body.SetCosPhi(_directions[i].GetX());
            body.SetSinPhi(_directions[i].GetY());
            p->SetEllipse(body);
        } else {
            p->SetPhiPed();
        }
    });
}
