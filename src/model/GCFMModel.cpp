#include "model/GCFMModel.h"
#include "base/RunContext.h"

#include "building/Floors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "agent/Clock.h"
#include "building/Building.h"
#include "population/Population.h"
#include "geometry/JEllipse.h"
#include "population/LCGrid.h"
#include "geometry/Line.h"
#include "building/Obstacle.h"
#include "geometry/Point.h"
#include "agent/Removal.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "geometry/Wall.h"
#include "model/Mathematics.h"
#include "base/CrowdThreads.h"
#include "model/CrowdStep.h"
#include "model/WallCollision.h"
#include "agent/Pedestrian.h"
#include "model/DirectionStrategy.h"

GCFMModel::GCFMModel(RunContext& context, DirectionStrategy* dir, double nuPed, double nuWall, double distEffMaxPed,
                     double distEffMaxWall, double intpWidthPed, double intpWidthWall,
                     double maxFPed, double maxFWall)
    : _context(context),
      _direction(dir),
      _nuPed(nuPed),
      _nuWall(nuWall),
      _intpWidthPed(intpWidthPed),
      _intpWidthWall(intpWidthWall),
      _maxFPed(maxFPed),
      _maxFWall(maxFWall),
      _distEffMaxPed(distEffMaxPed),
      _distEffMaxWall(distEffMaxWall),
      _pairKernel(nuPed, intpWidthPed, distEffMaxPed, maxFPed)
{
}

GCFMModel::~GCFMModel() = default;

std::string GCFMModel::writeParameter() const
{
    std::string text;
    text += StringFormat("\t\tNu: \t\tPed: %f \tWall: %f\n", _nuPed, _nuWall);
    text += StringFormat("\t\tInterp. Width: \tPed: %f \tWall: %f\n", _intpWidthPed, _intpWidthWall);
    text += StringFormat("\t\tMaxF: \t\tPed: %f \tWall: %f\n", _maxFPed, _maxFWall);
    text += StringFormat("\t\tDistEffMax: \tPed: %f \tWall: %f\n", _distEffMaxPed, _distEffMaxWall);
    if (_options.Any())
        text += StringFormat("\t\tOptions: \twall_ends %s, contact %f\n",
                             _options.wallEnds ? "true" : "false", _options.contactStiffness);
    return text;
}

void GCFMModel::Step(const Clock& clock, const Building& building, Population& population)
{
    const double t = clock.StepStart();
    // The step's length as the difference of its end and its start, which may differ from dt in
    // the last bit: the stored outputs rest on it.
    const double tNext = t + clock.GetDt();
    RemoveTooFast(t, population);
    // The one binning of the step: the snapshot takes its cell order from the grid.
    population.RebuildGrid();
    PrepareStep(building, population);
    // Phase 1: every acceleration from the frozen state at t.
    _dt = tNext - t;
    ComputeAccelerations(building, population);
    // Phase 2: move every pedestrian.
    Integrate(tNext - t, population);
}

void GCFMModel::SetNumberOfThreads(int threads)
{
    _step.SetThreads(threads);
}

std::string GCFMModel::ThreadReport() const
{
    return StringFormat("	Threads of the force step: at most %d (%s), %s; fewer for a crowd of "
                        "less than %d pedestrians per thread\n",
                        _step.GetThreads(), _step.Given().c_str(), CrowdStep::Binding().c_str(),
                        static_cast<int>(kMinPedestriansPerThread));
}

void GCFMModel::PrepareStep(const Building& building, const Population& population)
{
    if (!_step.Prepare(building, population, _direction, "GCFMModel"))
        return;
    const size_t n = population.GetAll().size();
    // The entries are filled by the first phase of ComputeAccelerations.
    _accelerations.resize(n);
    _drive.resize(n);
    _issues.assign(n, StepIssue::None);
    _events.resize(static_cast<size_t>(_step.GetThreads()));
    for (std::vector<PairEvent>& list : _events)
        list.clear();
}

void GCFMModel::ComputeAccelerations(const Building& building, const Population& population)
{
    const std::vector<std::unique_ptr<Pedestrian>>& peds = population.GetAll();
    if (peds.empty())
        return;
    StepSnapshot& snapshot = _step.Snapshot();
    _step.TwoPhases(
        peds.size(),
        // What depends on a pedestrian alone, in list order: each pedestrian is read where it
        // lies in memory, once. Writes only its snapshot entry, its own pedestrian (the smooth
        // turn of GetV0), drive and issue.
        [&](size_t i, int) {
            snapshot.Copy(i, *peds[i], _step.Table());
            DriveOf(i, peds[i].get());
        },
        // Once every entry and driving force is known, the forces, in cell order: neighbouring
        // pedestrians are computed close together and only the snapshot is read. Writes only
        // its own acceleration, issue and the thread's lists.
        [&](size_t k, int thread) {
            AccelerationOf(k, _events[static_cast<size_t>(thread)], _step.Neighbours(thread));
        });
    bool anyIssue = false;
    for (const std::vector<PairEvent>& list : _events)
        anyIssue = anyIssue || !list.empty();
    for (size_t i = 0; i < _issues.size() && !anyIssue; ++i)
        anyIssue = _issues[i] != StepIssue::None;
    if (anyIssue)
        ReportIssues(building, population);
}

void GCFMModel::DriveOf(size_t i, Pedestrian* p)
{
    const int subroom = _step.Snapshot().GetSubRoomOf(i);
    if (subroom < 0)
        return;  // reported by AccelerationOf
    const size_t k = _step.Snapshot().GetEntryOf(i);
    const NavLine* exitLine = p->GetExitLine();
    if (exitLine == nullptr) {
        _issues[k] = StepIssue::NoExitLine;
        return;
    }
    const Point target = _direction->GetTarget(_step.Table().GetRoom(subroom), p);
    const Point e0 = exitLine->DistTo(p->GetPos()) > 0.005 ? p->GetV0(target) : p->GetV0();
    const double mass = p->GetMass();
    _drive[k] = (e0 * p->GetV0Norm() - p->GetV()) * mass / p->GetTau();
}

void GCFMModel::AccelerationOf(size_t k, std::vector<PairEvent>& events,
                               std::vector<unsigned>& neighbours)
{
    const Body& body = _step.Snapshot().GetBody(k);
    const size_t i = _step.Snapshot().GetOwnerIndex(k);
    // The issues of the sequential step come in this order for one pedestrian: an unknown
    // subroom before its forces, a missing exit line (noted by DriveOf) after them.
    if (body.subroom < 0) {
        _issues[k] = StepIssue::UnknownSubRoom;
        return;
    }
    bool stop = false;
    const Point repPed = ForceRepPeds(k, events, i, stop, neighbours);
    if (stop) {
        _issues[k] = StepIssue::PairEvent;
        return;
    }
    const Point repWall = ForceRepRoom(body.ellipse, body.shape, _step.Table().WallsBegin(body.subroom),
                                       _step.Table().WallsEnd(body.subroom),
                                       _step.Table().GetSubRoom(body.subroom)->GetAllTransitions(),
                                       body.exitLine);
    if (_issues[k] == StepIssue::NoExitLine)
        return;
    _accelerations[k] = (_drive[k] + repPed + repWall) / body.mass;
    if (_options.contactStiffness > 0.0)
        _accelerations[k] = _accelerations[k] + ContactOf(k, neighbours);
}

Point GCFMModel::ContactOf(size_t k, std::vector<unsigned>& neighbours) const
{
    const Body& own = _step.Snapshot().GetBody(k);
    const JEllipse& E = own.ellipse;
    const double stiffness = _options.contactStiffness;
    Point contact(0.0, 0.0);
    const auto all = [](size_t, double, double) { return true; };
    const size_t count = _step.Snapshot().CollectNeighbours(k, all, neighbours);
    for (size_t n = 0; n < count; ++n) {
        const Body& other = _step.Snapshot().GetBody(neighbours[n]);
        if (other.uniqueRoomID != own.uniqueRoomID
            && (other.subroom < 0 || !_step.Table().AreConnected(own.subroom, other.subroom)))
            continue;
        const double deff = E.EffectiveDistanceToEllipse(own.shape, other.ellipse, other.shape, nullptr);
        if (!(deff < 0.0))
            continue;
        const double distCentres = (own.shape.ref - other.shape.ref).Norm();
        const Point towards = RepulsionDirection(own, other, distCentres);
        // The spring, and half of the closing speed taken out in this step (the other body
        // takes out the other half): the overlap stops deepening.
        const double closing = std::max(0.0, (E.GetV() - other.ellipse.GetV()).ScalarP(towards));
        contact = contact - towards * (stiffness * -deff + 0.5 * closing / _dt);
    }
    // The barriers: the body's radius towards the nearest point of each beyond its distance.
    const Point pos = E.GetCenter();
    const auto push = [&](const Line& line) {
        const Point S = line.ShortestPoint(pos);
        const Point away = pos - S;
        const double d = away.Norm();
        if (d < 1e-9)
            return;
        const Point onEllipse = E.PointOnEllipse(
            S.CoordTransToEllipse(pos, E.GetCosPhi(), E.GetSinPhi()), own.shape.ea, own.shape.eb);
        const double r = (onEllipse - pos).Norm();
        if (!(r > d))
            return;
        // The spring, and the whole speed into the barrier taken out in this step.
        const Point n = away / d;
        const double closing = std::max(0.0, -E.GetV().ScalarP(n));
        contact = contact + n * (stiffness * (r - d) + closing / _dt);
    };
    for (const Wall* wall = _step.Table().WallsBegin(own.subroom); wall != _step.Table().WallsEnd(own.subroom); ++wall)
        push(*wall);
    for (const Transition* transition : _step.Table().GetSubRoom(own.subroom)->GetAllTransitions()) {
        if (!transition->IsOpen())
            push(*transition);
    }
    // At most kMaxContactKick of velocity change per step: a body caught between many others
    // (or started deep in them) is not launched. The closing speeds of several contacts add up,
    // and a kick as large as the desired speed would take a pedestrian beyond the speed check.
    const double kick = std::sqrt(contact.NormSquare()) * _dt;
    if (kick > kMaxContactKick)
        contact = contact * (kMaxContactKick / kick);
    return contact;
}

void GCFMModel::ReportIssues(const Building& building, const Population& population) const
{
    const std::vector<std::unique_ptr<Pedestrian>>& peds = population.GetAll();
    // Each pedestrian's events were recorded by one thread in order: a stable sort by
    // pedestrian keeps that order.
    std::vector<PairEvent> events;
    for (const std::vector<PairEvent>& list : _events)
        events.insert(events.end(), list.begin(), list.end());
    std::stable_sort(events.begin(), events.end(),
                     [](const PairEvent& a, const PairEvent& b) { return a.ped < b.ped; });
    size_t next = 0;
    for (size_t i = 0; i < peds.size(); ++i) {
        const Pedestrian* p = peds[i].get();
        const StepIssue issue = _issues[_step.Snapshot().GetEntryOf(i)];
        if (issue == StepIssue::UnknownSubRoom) {
            // The lookup ends the run.
            building.GetRoom(p->GetRoomID())->GetSubRoom(p->GetSubRoomID());
            Fatal("ERROR: \tGCFMModel: pedestrian %d stands in no known subroom", p->GetID());
        }
        for (; next < events.size() && events[next].ped == i; ++next) {
            const PairEvent& event = events[next];
            const Body& other = _step.Snapshot().GetBody(static_cast<size_t>(event.otherEntry));
            switch (event.kind) {
            case PairEventKind::NotANumber:
                _context.Log().Write("\nNAN return ----> p1=%d p2=%d Frepx=%f, Frepy=%f\n", p->GetID(),
                           other.id, event.rejected.GetX(), event.rejected.GetY());
                _context.Log().Write("ERROR:\t fix this as soon as possible");
                break;
            case PairEventKind::UnknownSubRoom: {
                // The lookup of the neighbour's subroom ends the run.
                const Pedestrian* q = population.Find(other.id);
                if (q != nullptr)
                    building.GetRoom(q->GetRoomID())->GetSubRoom(q->GetSubRoomID());
                Fatal("ERROR: \tGCFMModel: pedestrian %d stands in no known subroom",
                           other.id);
            }
            }
        }
        if (issue == StepIssue::NoExitLine) {
            Fatal("ERROR: \tGCFMModel: pedestrian %d has no exit line", p->GetID());
        }
    }
}

void GCFMModel::Integrate(double dt, const Population& population)
{
    const std::vector<std::unique_ptr<Pedestrian>>& peds = population.GetAll();
    // One wall scratch per thread.
    std::vector<WallCollision::Scratch> scratch(static_cast<size_t>(_step.GetThreads()));
    _step.ForEach(peds.size(), [&](size_t i, int thread) {
        const StepSnapshot& snapshot = _step.Snapshot();
        IntegrateOne(peds[i].get(), *_step.Table().GetSubRoom(snapshot.GetSubRoomOf(i)),
                     _accelerations[snapshot.GetEntryOf(i)], dt, scratch[static_cast<size_t>(thread)]);
    });
}

void GCFMModel::IntegrateOne(Pedestrian* p, const SubRoom& subroom, const Point& acceleration,
                             double dt, WallCollision::Scratch& scratch)
{
    // Before its pre-movement time has passed a pedestrian stands where it is (a body for the
    // others all the same).
    if (p->IsWaiting()) {
        p->SetV(Point(0.0, 0.0));
        return;
    }
    // Semi-implicit Euler: the new velocity moves the position.
    Point v = p->GetV() + acceleration * dt;
    const Point pos = StopAtWalls(p, subroom, p->GetPos() + v * dt, v, scratch);
    p->Move(pos, v);
    p->SetPhiPed();
}

Point GCFMModel::StopAtWalls(const Pedestrian* p, const SubRoom& subroom, const Point& to, Point& v,
                             WallCollision::Scratch& scratch)
{
    return WallCollision::Stop(subroom, p->GetPos(), to, v, scratch);
}

namespace {
// The bound of the speed check: on a stair that slows walkers the level speed (one who has
// just stepped onto it still walks at that and slows down), else the desired speed (m/s).
double SpeedBound(const Pedestrian& p) { return std::max(p.GetV0Norm(), p.GetLevelV0()); }

bool TooFast(const Pedestrian& p)
{
    const double v0 = SpeedBound(p);
    const double speed2 = p.GetV().NormSquare();
    return speed2 > (v0 + 0.5) * (v0 + 0.5) && v0 > 0.0;
}
}

void GCFMModel::RemoveTooFast(double t, const Population& population)
{
    const std::vector<std::unique_ptr<Pedestrian>>& peds = population.GetAll();
    // The test reads only the pedestrian: on threads, into one flag each; the reports and
    // removals follow in list order.
    _tooFast.assign(peds.size(), 0);
    _step.ForEach(peds.size(), [&](size_t i, int) { _tooFast[i] = TooFast(*peds[i]) ? 1 : 0; });
    for (size_t i = 0; i < peds.size(); ++i) {
        if (_tooFast[i] == 0)
            continue;
        Pedestrian* p = peds[i].get();
        _context.PrintError("GCFMModel::calculateForce() WARNING: actual velocity (%f) of iped %d is bigger than "
                "desired velocity (%f) at time: %fs\n",
                std::sqrt(p->GetV().NormSquare()), p->GetID(), SpeedBound(*p), t);
        _context.Log().Write("\tCRITICAL: one ped was removed due to high velocity");
        // It still takes part in this step and leaves with the next building update.
        Removal::WithoutExit(_context.Log(), p, "faster than its desired speed + 0.5 m/s");
    }
}

Point GCFMModel::ForceRepPeds(size_t k, std::vector<PairEvent>& events, size_t ped,
                              bool& stop, std::vector<unsigned>& neighbours) const
{
    const Body& own = _step.Snapshot().GetBody(k);
    const Point& v = own.ellipse.GetV();
    const double vx = v.GetX();
    const double vy = v.GetY();
    // The kernel's own tests, made here for a whole cell at a time: a standing pedestrian gets
    // no pair force, nor (with the reference points at the centres) one moving away from or
    // across the other. Nearly coinciding centres go to the kernel, which has its own direction
    // for them.
    const bool moving = !(std::sqrt(v.NormSquare()) < 0.001);
    if (!moving)
        return Point(0.0, 0.0);
    const bool centred = _step.Snapshot().AllCentred();
    const size_t count = _step.Snapshot().CollectApproached(k, vx, vy, centred, neighbours);
    if (centred && _pairLanes)
        return ForceRepPedsFour(k, count, events, ped, stop, neighbours);

    Point force(0.0, 0.0);
    // A pair the kernel gives zero adds nothing: the sum is never -0, so leaving it out of the
    // sum changes no bit.
    for (size_t n = 0; n < count; ++n) {
        const size_t j = neighbours[n];
        const Body& other = _step.Snapshot().GetBody(j);
        if (other.uniqueRoomID != own.uniqueRoomID) {
            if (other.subroom < 0) {
                events.push_back({ped, static_cast<int>(j), Point(), PairEventKind::UnknownSubRoom});
                stop = true;
                break;
            }
            // Connected subrooms may hold floors that overlap in plan (a stair and the hall
            // above its foot): only bodies on one floor touch.
            if (!_step.Table().AreConnected(own.subroom, other.subroom) || !Floors::SameFloor(own.z, other.z))
                continue;
        }
        PairOutcome outcome = PairOutcome::Force;
        Point rejected;
        const Point f = ForceRepPed(own, other, outcome, rejected);
        if (outcome == PairOutcome::Force) {
            force = force + f;
            continue;
        }
        events.push_back({ped, static_cast<int>(j), rejected, PairEventKind::NotANumber});
    }
    return force;
}

Point GCFMModel::ForceRepPedsFour(size_t k, size_t count, std::vector<PairEvent>& events,
                                  size_t ped, bool& stop, std::vector<unsigned>& neighbours) const
{
    const Body& own = _step.Snapshot().GetBody(k);
    // The pairs the one-pair loop would compute, in its order, kept in place: a neighbour in
    // another subroom counts when that subroom is directly connected and on the same floor, and
    // one in no known subroom ends the pairs (and the run) after the pairs before it.
    size_t kept = 0;
    long unknown = -1;
    for (size_t n = 0; n < count; ++n) {
        const unsigned j = neighbours[n];
        const StepSnapshot::Hot& other = _step.Snapshot().GetHot(j);
        if (other.uniqueRoomID != own.uniqueRoomID) {
            if (other.subroom < 0) {
                unknown = static_cast<long>(j);
                break;
            }
            // Only bodies on one floor touch (see the one-pair loop).
            if (!_step.Table().AreConnected(own.subroom, other.subroom) || !Floors::SameFloor(own.z, other.z))
                continue;
        }
        neighbours[kept++] = j;
    }
    const PairKernel::Own o = PairKernel::OwnOf(own);
    Point force(0.0, 0.0);
    for (size_t n = 0; n < kept; n += 4) {
        // The lanes past the last pair repeat it; their results are dropped.
        const StepSnapshot::Hot* lanes[4];
        for (size_t l = 0; l < 4; ++l)
            lanes[l] = &_step.Snapshot().GetHot(neighbours[std::min(n + l, kept - 1)]);
        double fx[4];
        double fy[4];
        bool notANumber[4];
        _pairKernel.Four(o, lanes, fx, fy, notANumber);
        // Added in neighbour order, as the one-pair loop adds them.
        for (size_t l = 0; l < 4 && n + l < kept; ++l) {
            if (notANumber[l])
                events.push_back({ped, static_cast<int>(neighbours[n + l]), Point(fx[l], fy[l]),
                                  PairEventKind::NotANumber});
            else
                force = force + Point(fx[l], fy[l]);
        }
    }
    if (unknown >= 0) {
        events.push_back({ped, static_cast<int>(unknown), Point(), PairEventKind::UnknownSubRoom});
        stop = true;
    }
    return force;
}

Point GCFMModel::ForceRepPed(const Body& b1, const Body& b2, PairOutcome& outcome,
                             Point& rejected) const
{
    const Point zero(0.0, 0.0);
    const double w = _intpWidthPed;
    const double D = _distEffMaxPed;
    const JEllipse& e1 = b1.ellipse;
    const JEllipse& e2 = b2.ellipse;
    const JEllipse::Shape& s1 = b1.shape;
    const JEllipse::Shape& s2 = b2.shape;
    outcome = PairOutcome::Force;

    const Point vel1 = e1.GetV();
    const double speed2 = vel1.NormSquare();
    bool approaching = !(std::sqrt(speed2) < 0.001);
    // The distance of the reference points, as the effective distance below computes it.
    const double distCentres = (s1.ref - s2.ref).Norm();
    const Point towards = e2.GetCenter() - e1.GetCenter();
    // With the reference points at the centres, b1 moving away from b2 (or across) gives
    // K < 1e-6 below whatever the rounding of ep12: most such pairs end here, cheaply.
    if (approaching && e1.GetXp() == 0.0 && e2.GetXp() == 0.0 && distCentres >= 1e-6
        && vel1.ScalarP(towards) <= 0.0)
        approaching = false;
    const Point ep12 = RepulsionDirection(b1, b2, distCentres);
    const Point vel2 = e2.GetV();
    const double vrel = (vel1 - vel2).ScalarP(ep12);
    const double proj = vel1.ScalarP(ep12);
    double K = 0.0;
    if (approaching) {
        K = std::max(0.0, proj) * std::max(0.0, proj) / speed2;
        approaching = !(K < 1e-6);
    }
    if (!approaching)
        return zero;  // b1 stands or is not moving towards b2

    const double deff = e1.EffectiveDistanceToEllipse(s1, e2, s2, nullptr);
    if (deff >= D)
        return zero;
    // The minimum distance is 0 for distinct centres; coinciding ones (which it refuses) get
    // the same value, so the bands keep their place.
    const bool coinciding = (e1.GetCenter() - e2.GetCenter()).NormSquare() < 1e-6;
    const double mind = coinciding ? 0.0 : e1.MinimumDistanceToEllipse(e2);
    const double smin = mind - w;
    const double smax = mind + w;

    const double push = _nuPed * e1.GetV0() + std::max(0.0, vrel);
    const double f = -b1.mass * std::sqrt(K) * push * push;

    const double cap = DeepOverlapCap(b1, K, smax);
    if (deff <= smin)
        return ep12 * cap;  // capped at deep overlaps

    double g;
    if (deff >= D - w) {
        const double s = D - w;
        g = hermite_interp(deff, s, D, f / s, 0.0, -(f / s) / s, 0.0);
    } else if (deff < smax) {
        g = hermite_interp(deff, smin, smax, cap, f / smax, 0.0, -(f / smax) / smax);
    } else {
        g = f / std::fabs(deff);
    }
    const Point F = ep12 * g;
    if (std::isnan(F.GetX()) || std::isnan(F.GetY())) {
        outcome = PairOutcome::NotANumber;
        rejected = F;
        return zero;
    }
    return F;
}

double GCFMModel::DeepOverlapCap(const Body& b1, double K, double smax) const
{
    // The cap of the repulsion at deep overlaps, and the inner end of the band towards it. It
    // leaves out the relative speed: with it, a push that reverses the approach in one step
    // comes back stronger in the next (it grows with the square of that speed), and a dense
    // crowd started in overlapping places blew up within a fraction of a second.
    const double push = _nuPed * b1.ellipse.GetV0();
    return _maxFPed * (-b1.mass * std::sqrt(K) * push * push) / smax;
}

Point GCFMModel::RepulsionDirection(const Body& b1, const Body& b2, double distCentres)
{
    if (distCentres >= 1e-6)
        return (b2.ellipse.GetCenter() - b1.ellipse.GetCenter()) / distCentres;
    // Centres on top of each other have no line between them: a fixed axis instead, pointing
    // from the lower id to the higher one, so the two are pushed apart in opposite directions
    // (the same id, which the distributor never gives twice, counts as the lower).
    return b1.id <= b2.id ? Point(1.0, 0.0) : Point(-1.0, 0.0);
}

Point GCFMModel::ForceRepRoom(const JEllipse& E, const JEllipse::Shape& ownShape,
                              const Wall* begin, const Wall* end,
                              const std::vector<Transition*>& transitions,
                              const NavLine* exitLine) const
{
    const double reach = RadiusBound(E, ownShape);
    Point force(0.0, 0.0);
    for (const Wall* wall = begin; wall != end; ++wall)
        force = force + ForceRepWall(E, ownShape, reach, *wall);

    // Closed transitions and open ones other than the current exit act like walls.
    for (Transition* transition : transitions) {
        const bool isOwnExit =
            exitLine != nullptr && transition->GetUniqueID() == exitLine->GetUniqueID();
        if (transition->IsOpen() && isOwnExit)
            continue;
        force = force + ForceRepWall(E, ownShape, reach, *transition);
    }
    return force;
}

Point GCFMModel::ForceRepWall(const JEllipse& E, const JEllipse::Shape& ownShape, double reach,
                              const Line& l) const
{
    const Point zero(0.0, 0.0);
    const Point pos = E.GetCenter();
    const Point S = l.ShortestPoint(pos);
    if (l.LengthSquare() < 0.01)
        return zero;
    // Only the interior of a segment repels, where pos - S is perpendicular to it (with the
    // option wallEnds the end points too).
    if (!_options.wallEnds && std::fabs((l.GetPoint1() - l.GetPoint2()).ScalarP(pos - S)) > 0.001)
        return zero;
    Point e;
    double K = 0.0;
    double d = 0.0;
    double r = 0.0;
    if (!StatPointGeometry(E, ownShape, reach, S, e, K, d, r))
        return zero;
    // Beyond the cut-off the force is zero whatever the boundary correction and the normal
    // speed are, so those two are computed only within it.
    if (d - r >= _distEffMaxWall)
        return zero;
    const double lcorr = E.MinimumDistanceToLine(l);
    const double vn = l.NormalComp(E.GetV());
    return ForceInterpolation(E.GetV0(), K, e, vn, d, r, lcorr);
}

Point GCFMModel::ForceRepStatPoint(const JEllipse& E, const JEllipse::Shape& ownShape,
                                   const Point& x, double l, double vn) const
{
    Point e;
    double K = 0.0;
    double d = 0.0;
    double r = 0.0;
    if (!StatPointGeometry(E, ownShape, RadiusBound(E, ownShape), x, e, K, d, r))
        return Point(0.0, 0.0);
    return ForceInterpolation(E.GetV0(), K, e, vn, d, r, l);
}

double GCFMModel::RadiusBound(const JEllipse& E, const JEllipse::Shape& ownShape)
{
    // The boundary point has coordinates of at most |ea| and |eb| in the ellipse frame; the turn
    // scales it by the length of (cosPhi, sinPhi). The margins cover the rounding of the
    // division, the turn and the shift by the centre and back many times over. NaN propagates.
    const double axes = std::fabs(ownShape.ea) + std::fabs(ownShape.eb);
    const double turn = std::sqrt(E.GetCosPhi() * E.GetCosPhi() + E.GetSinPhi() * E.GetSinPhi());
    const Point& c = E.GetCenter();
    return axes * turn * (1.0 + 1e-9) + 1e-9 * (1.0 + std::fabs(c.GetX()) + std::fabs(c.GetY()));
}

bool GCFMModel::StatPointGeometry(const JEllipse& E, const JEllipse::Shape& ownShape,
                                  double reach, const Point& x, Point& e, double& K, double& d,
                                  double& r) const
{
    const Point pos = E.GetCenter();
    const Point v = E.GetV();
    const Point dist = x - pos;
    d = dist.Norm();
    if (d < 0.001)
        return false;
    // Since r <= reach, d - r >= d - reach also after rounding: the cut-off of
    // ForceInterpolation is met whatever r is. Most wall points of a step end here.
    if (d - reach >= _distEffMaxWall)
        return false;
    e = dist / d;
    const double proj = v.ScalarP(e);
    if (proj <= 0.0)
        return false;  // moving away from the point or past it
    if (std::fabs(v.GetX()) < 0.001 && std::fabs(v.GetY()) < 0.001)
        return false;
    K = proj / v.Norm();

    const Point onEllipse = E.PointOnEllipse(
        x.CoordTransToEllipse(E.GetCenter(), E.GetCosPhi(), E.GetSinPhi()), ownShape.ea,
        ownShape.eb);
    r = (onEllipse - E.GetCenter()).Norm();
    return true;
}

Point GCFMModel::ForceInterpolation(double v0, double K, const Point& e, double vn, double d,
                                    double r, double l) const
{
    const double w = _intpWidthWall;
    const double D = _distEffMaxWall;
    const double deff = d - r;
    if (deff >= D)
        return Point(0.0, 0.0);
    if (deff <= l - w)
        return e * (-_maxFWall);  // constant cap
    const double push = _nuWall * v0 + vn;
    const double Q = K * push * push;
    if (deff > D - w) {
        const double s = D - w;
        return e * hermite_interp(deff, s, D, -Q / s, 0.0, (Q / s) / s, 0.0);
    }
    if (deff >= l + w)
        return e * (-Q / std::fabs(deff));
    const double s = l + w;
    const double fs = -Q / s;
    return e * hermite_interp(deff, l - w, s, _maxFWall * fs, fs, 0.0, -fs / s);
}
