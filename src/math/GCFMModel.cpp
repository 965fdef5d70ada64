#include "math/GCFMModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "IO/FatalError.h"
#include "IO/OutputHandler.h"
#include "geometry/Building.h"
#include "geometry/JEllipse.h"
#include "geometry/LCGrid.h"
#include "geometry/Line.h"
#include "geometry/Obstacle.h"
#include "geometry/Point.h"
#include "geometry/Removal.h"
#include "geometry/Room.h"
#include "geometry/SubRoom.h"
#include "geometry/Transition.h"
#include "geometry/Wall.h"
#include "math/Mathematics.h"
#include "math/WallCollision.h"
#include "pedestrian/Pedestrian.h"
#include "routing/DirectionStrategy.h"

GCFMModel::GCFMModel(DirectionStrategy* dir, double nuPed, double nuWall, double distEffMaxPed,
                     double distEffMaxWall, double intpWidthPed, double intpWidthWall,
                     double maxFPed, double maxFWall)
    : _direction(dir),
      _nuPed(nuPed),
      _nuWall(nuWall),
      _intpWidthPed(intpWidthPed),
      _intpWidthWall(intpWidthWall),
      _maxFPed(maxFPed),
      _maxFWall(maxFWall),
      _distEffMaxPed(distEffMaxPed),
      _distEffMaxWall(distEffMaxWall)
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
    return text;
}

void GCFMModel::CalculateForce(double /*time*/, std::vector<Point>& /*forces*/,
                               Building* /*building*/, int /*roomID*/, int /*subroomID*/) const
{
    printf("CalculateForce is not working: ");
    fflush(stdout);
    throw FatalError("CalculateForce is not working");
}

void GCFMModel::CalculateForceLC(double t, double tNext, Building* building) const
{
    RemoveTooFast(t, building);
    std::vector<Point> accelerations;
    accelerations.reserve(2200);
    // Phase 1: every acceleration from the frozen state at t.
    ComputeAccelerations(t, building, accelerations);
    // Phase 2: move every pedestrian.
    Integrate(tNext - t, building, accelerations);
}

// Defined before its callers so that it is inlined there: it runs for every neighbour pair.
inline const GCFMModel::StepEntry* GCFMModel::EntryOf(const Pedestrian* p, const StepTable* table)
{
    if (table == nullptr)
        return nullptr;
    const int id = p->GetID();
    if (id < 1 || static_cast<size_t>(id) > table->size())
        return nullptr;
    const StepEntry& entry = (*table)[static_cast<size_t>(id - 1)];
    return entry.owner == p ? &entry : nullptr;
}

void GCFMModel::ComputeAccelerations(double /*t*/, Building* building,
                                     std::vector<Point>& accelerations) const
{
    const std::vector<Pedestrian*>& peds = building->GetAllPedestrians();
    if (_direction == nullptr && !peds.empty()) {
        Fatal("ERROR: \tGCFMModel: no direction strategy");
    }
    // Nothing moves before every acceleration is known, so each ellipse's shape is computed
    // once per step instead of once per pair.
    StepTable table;
    CollectEntries(peds, table);
    std::vector<Pedestrian*> neighbours;  // reused for every pedestrian
    for (Pedestrian* p : peds) {
        Room* room = building->GetRoom(p->GetRoomID());
        SubRoom* subroom = room->GetSubRoom(p->GetSubRoomID());

        const StepEntry* own = EntryOf(p, &table);
        const JEllipse::Shape ownShape = own != nullptr ? own->shape : p->GetEllipse().GetShape();
        const Point repPed = ForceRepPeds(p, ownShape, subroom, building, &table, neighbours);
        const Point repWall = ForceRepRoom(p, ownShape, subroom);

        const NavLine* exitLine = p->GetExitLine();
        if (exitLine == nullptr) {
            Fatal("ERROR: \tGCFMModel: pedestrian %d has no exit line", p->GetID());
        }
        const Point target = _direction->GetTarget(room, p);
        const Point e0 = exitLine->DistTo(p->GetPos()) > 0.005 ? p->GetV0(target) : p->GetV0();

        const double mass = p->GetMass();
        const Point drive = (e0 * p->GetV0Norm() - p->GetV()) * mass / p->GetTau();
        accelerations.push_back((drive + repPed + repWall) / mass);
    }
}

void GCFMModel::CollectEntries(const std::vector<Pedestrian*>& peds, StepTable& table)
{
    int maxID = 0;
    for (const Pedestrian* p : peds)
        maxID = std::max(maxID, p->GetID());
    table.assign(static_cast<size_t>(maxID), StepEntry());
    for (const Pedestrian* p : peds) {
        if (p->GetID() < 1)
            continue;
        StepEntry& entry = table[static_cast<size_t>(p->GetID() - 1)];
        entry.owner = p;
        entry.shape = p->GetEllipse().GetShape();
        entry.uniqueRoomID = p->GetUniqueRoomID();
    }
}

void GCFMModel::Integrate(double dt, Building* building,
                          const std::vector<Point>& accelerations) const
{
    const std::vector<Pedestrian*>& peds = building->GetAllPedestrians();
    for (size_t i = 0; i < peds.size(); ++i) {
        Pedestrian* p = peds[i];
        // Semi-implicit Euler: the new velocity moves the position.
        Point v = p->GetV() + accelerations[i] * dt;
        const Point pos = StopAtWalls(p, building, p->GetPos() + v * dt, v);
        if (v.Norm() < 0.1)
            p->UpdateTimeInJam();
        else
            p->ResetTimeInJam();
        p->SetPos(pos);
        p->SetV(v);
        p->SetPhiPed();
    }
}

Point GCFMModel::StopAtWalls(const Pedestrian* p, Building* building, const Point& to, Point& v)
{
    const SubRoom* subroom = building->GetRoom(p->GetRoomID())->GetSubRoom(p->GetSubRoomID());
    return WallCollision::Stop(*subroom, p->GetPos(), to, v);
}

void GCFMModel::RemoveTooFast(double t, Building* building) const
{
    for (Pedestrian* p : building->GetAllPedestrians()) {
        const double v0 = p->GetV0Norm();
        const double speed2 = p->GetV().NormSquare();
        if (!(speed2 > (v0 + 0.5) * (v0 + 0.5) && v0 > 0.0))
            continue;
        fprintf(stderr,
                "GCFMModel::calculateForce() WARNING: actual velocity (%f) of iped %d is bigger than "
                "desired velocity (%f) at time: %fs\n",
                std::sqrt(speed2), p->GetID(), v0, t);
        Log->Write("\tCRITICAL: one ped was removed due to high velocity");
        // It still takes part in this step and leaves with the next building update.
        Removal::WithoutExit(building, p, "faster than its desired speed + 0.5 m/s");
    }
}

Point GCFMModel::ForceRepPeds(Pedestrian* p, SubRoom* subroom, Building* building) const
{
    std::vector<Pedestrian*> neighbours;
    return ForceRepPeds(p, p->GetEllipse().GetShape(), subroom, building, nullptr, neighbours);
}

Point GCFMModel::ForceRepPeds(Pedestrian* p, const JEllipse::Shape& ownShape, SubRoom* subroom,
                              Building* building, const StepTable* table,
                              std::vector<Pedestrian*>& neighbours) const
{
    Point force(0.0, 0.0);
    const LCGrid* grid = building->GetGrid();
    if (grid == nullptr) {
        Fatal("ERROR: \tGCFMModel: the neighbourhood grid is not initialised");
    }
    neighbours.clear();
    grid->GetNeighbourhood(p, neighbours);
    const int uid = p->GetUniqueRoomID();
    for (Pedestrian* q : neighbours) {
        // The step's entry spares reading q's subroom and recomputing its shape.
        const StepEntry* entry = EntryOf(q, table);
        if (entry != nullptr && entry->uniqueRoomID == uid) {
            force = force + ForceRepPed(p, ownShape, q, entry->shape);
            continue;
        }
        const JEllipse::Shape shape = entry != nullptr ? entry->shape : q->GetEllipse().GetShape();
        if (q->GetUniqueRoomID() == uid) {
            force = force + ForceRepPed(p, ownShape, q, shape);
            continue;
        }
        SubRoom* other = building->GetRoom(q->GetRoomID())->GetSubRoom(q->GetSubRoomID());
        if (subroom->IsDirectlyConnectedWith(other))
            force = force + ForceRepPed(p, ownShape, q, shape);
    }
    return force;
}

Point GCFMModel::ForceRepPed(Pedestrian* p1, Pedestrian* p2) const
{
    return ForceRepPed(p1, p1->GetEllipse().GetShape(), p2, p2->GetEllipse().GetShape());
}

Point GCFMModel::ForceRepPed(Pedestrian* p1, const JEllipse::Shape& s1, Pedestrian* p2,
                             const JEllipse::Shape& s2) const
{
    const Point zero(0.0, 0.0);
    const double w = _intpWidthPed;
    const double D = _distEffMaxPed;
    const JEllipse& e1 = p1->GetEllipse();
    const JEllipse& e2 = p2->GetEllipse();

    // The distance of the reference points, as the effective distance below computes it.
    const double distCentres = (s1.ref - s2.ref).Norm();
    const Point ep12 = RepulsionDirection(p1, p2, distCentres);
    const Point vel1 = p1->GetV();
    const Point vel2 = p2->GetV();
    const double vrel = (vel1 - vel2).ScalarP(ep12);
    const double proj = vel1.ScalarP(ep12);
    const double speed2 = vel1.NormSquare();
    bool approaching = !(std::sqrt(speed2) < 0.001);
    double K = 0.0;
    if (approaching) {
        K = std::max(0.0, proj) * std::max(0.0, proj) / speed2;
        approaching = !(K < 1e-6);
    }
    if (!approaching)
        return zero;  // p1 stands or is not moving towards p2

    const double deff = e1.EffectiveDistanceToEllipse(s1, e2, s2, nullptr);
    if (deff >= D)
        return zero;
    // The minimum distance is 0 for distinct centres; coinciding ones (which it refuses) get
    // the same value, so the bands keep their place.
    const bool coinciding = (e1.GetCenter() - e2.GetCenter()).NormSquare() < 1e-6;
    const double mind = coinciding ? 0.0 : e1.MinimumDistanceToEllipse(e2);
    const double smin = mind - w;
    const double smax = mind + w;

    const double push = _nuPed * p1->GetV0Norm() + std::max(0.0, vrel);
    const double f = -p1->GetMass() * std::sqrt(K) * push * push;

    const double cap = DeepOverlapCap(p1, K, smax);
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
        Log->Write("\nNAN return ----> p1=%d p2=%d Frepx=%f, Frepy=%f\n", p1->GetID(),
                   p2->GetID(), F.GetX(), F.GetY());
        Log->Write("ERROR:\t fix this as soon as possible");
        return zero;
    }
    return F;
}

double GCFMModel::DeepOverlapCap(const Pedestrian* p1, double K, double smax) const
{
    // The cap of the repulsion at deep overlaps, and the inner end of the band towards it. It
    // leaves out the relative speed: with it, a push that reverses the approach in one step
    // comes back stronger in the next (it grows with the square of that speed), and a dense
    // crowd started in overlapping places blew up within a fraction of a second.
    const double push = _nuPed * p1->GetV0Norm();
    return _maxFPed * (-p1->GetMass() * std::sqrt(K) * push * push) / smax;
}

Point GCFMModel::RepulsionDirection(const Pedestrian* p1, const Pedestrian* p2, double distCentres)
{
    if (distCentres >= 1e-6)
        return (p2->GetPos() - p1->GetPos()) / distCentres;
    // Centres on top of each other have no line between them: a fixed axis instead, pointing
    // from the lower id to the higher one, so the two are pushed apart in opposite directions
    // (the same id, which the distributor never gives twice, counts as the lower).
    return p1->GetID() <= p2->GetID() ? Point(1.0, 0.0) : Point(-1.0, 0.0);
}

Point GCFMModel::ForceRepRoom(Pedestrian* p, SubRoom* subroom) const
{
    return ForceRepRoom(p, p->GetEllipse().GetShape(), subroom);
}

Point GCFMModel::ForceRepRoom(Pedestrian* p, const JEllipse::Shape& ownShape,
                              SubRoom* subroom) const
{
    const double reach = RadiusBound(p, ownShape);
    Point force(0.0, 0.0);
    for (const Wall& wall : subroom->GetAllWalls())
        force = force + ForceRepWall(p, ownShape, reach, wall);
    for (Obstacle* obstacle : subroom->GetAllObstacles())
        for (const Wall& wall : obstacle->GetAllWalls())
            force = force + ForceRepWall(p, ownShape, reach, wall);

    // Closed transitions and open ones other than the current exit act like walls.
    const NavLine* exitLine = p->GetExitLine();
    for (Transition* transition : subroom->GetAllTransitions()) {
        const bool isOwnExit =
            exitLine != nullptr && transition->GetUniqueID() == exitLine->GetUniqueID();
        if (transition->IsOpen() && isOwnExit)
            continue;
        force = force + ForceRepWall(p, ownShape, reach, *transition);
    }
    return force;
}

Point GCFMModel::ForceRepWall(Pedestrian* p, const Line& l) const
{
    const JEllipse::Shape shape = p->GetEllipse().GetShape();
    return ForceRepWall(p, shape, RadiusBound(p, shape), l);
}

Point GCFMModel::ForceRepWall(Pedestrian* p, const JEllipse::Shape& ownShape, double reach,
                              const Line& l) const
{
    const Point zero(0.0, 0.0);
    const Point pos = p->GetPos();
    const Point S = l.ShortestPoint(pos);
    if (l.LengthSquare() < 0.01)
        return zero;
    // Only the interior of a segment repels, where pos - S is perpendicular to it.
    if (std::fabs((l.GetPoint1() - l.GetPoint2()).ScalarP(pos - S)) > 0.001)
        return zero;
    Point e;
    double K = 0.0;
    double d = 0.0;
    double r = 0.0;
    if (!StatPointGeometry(p, ownShape, reach, S, e, K, d, r))
        return zero;
    // Beyond the cut-off the force is zero whatever the boundary correction and the normal
    // speed are, so those two are computed only within it.
    if (d - r >= _distEffMaxWall)
        return zero;
    const double lcorr = p->GetEllipse().MinimumDistanceToLine(l);
    const double vn = l.NormalComp(p->GetV());
    return ForceInterpolation(p->GetV0Norm(), K, e, vn, d, r, lcorr);
}

Point GCFMModel::ForceRepStatPoint(Pedestrian* p, const Point& x, double l, double vn) const
{
    const JEllipse::Shape shape = p->GetEllipse().GetShape();
    Point e;
    double K = 0.0;
    double d = 0.0;
    double r = 0.0;
    if (!StatPointGeometry(p, shape, RadiusBound(p, shape), x, e, K, d, r))
        return Point(0.0, 0.0);
    return ForceInterpolation(p->GetV0Norm(), K, e, vn, d, r, l);
}

double GCFMModel::RadiusBound(const Pedestrian* p, const JEllipse::Shape& ownShape)
{
    // The boundary point has coordinates of at most |ea| and |eb| in the ellipse frame; the turn
    // scales it by the length of (cosPhi, sinPhi). The margins cover the rounding of the
    // division, the turn and the shift by the centre and back many times over. NaN propagates.
    const JEllipse& E = p->GetEllipse();
    const double axes = std::fabs(ownShape.ea) + std::fabs(ownShape.eb);
    const double turn = std::sqrt(E.GetCosPhi() * E.GetCosPhi() + E.GetSinPhi() * E.GetSinPhi());
    const Point& c = E.GetCenter();
    return axes * turn * (1.0 + 1e-9) + 1e-9 * (1.0 + std::fabs(c.GetX()) + std::fabs(c.GetY()));
}

bool GCFMModel::StatPointGeometry(Pedestrian* p, const JEllipse::Shape& ownShape, double reach,
                                  const Point& x, Point& e, double& K, double& d,
                                  double& r) const
{
    const Point pos = p->GetPos();
    const Point v = p->GetV();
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

    const JEllipse& E = p->GetEllipse();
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
