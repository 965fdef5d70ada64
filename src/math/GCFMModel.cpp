#include "math/GCFMModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "IO/OutputHandler.h"
#include "geometry/Building.h"
#include "geometry/JEllipse.h"
#include "geometry/LCGrid.h"
#include "geometry/Line.h"
#include "geometry/Obstacle.h"
#include "geometry/Point.h"
#include "geometry/Room.h"
#include "geometry/SubRoom.h"
#include "geometry/Transition.h"
#include "geometry/Wall.h"
#include "math/Mathematics.h"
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
    exit(1);
}

void GCFMModel::CalculateForceLC(double t, double tNext, Building* building) const
{
    std::vector<Point> accelerations;
    accelerations.reserve(2200);
    // Phase 1: every acceleration from the frozen state at t.
    ComputeAccelerations(t, building, accelerations);
    // Phase 2: move every pedestrian.
    Integrate(tNext - t, building, accelerations);
}

void GCFMModel::ComputeAccelerations(double t, Building* building,
                                     std::vector<Point>& accelerations) const
{
    const std::vector<Pedestrian*>& peds = building->GetAllPedestrians();
    if (_direction == nullptr && !peds.empty()) {
        Log->Write("ERROR: \tGCFMModel: no direction strategy");
        exit(1);
    }
    for (Pedestrian* p : peds) {
        Room* room = building->GetRoom(p->GetRoomID());
        SubRoom* subroom = room->GetSubRoom(p->GetSubRoomID());

        CheckSpeed(p, subroom, building, t);

        const Point repPed = ForceRepPeds(p, subroom, building);
        const Point repWall = ForceRepRoom(p, subroom);

        const NavLine* exitLine = p->GetExitLine();
        if (exitLine == nullptr) {
            Log->Write("ERROR: \tGCFMModel: pedestrian %d has no exit line", p->GetID());
            exit(1);
        }
        const Point target = _direction->GetTarget(room, p);
        const Point e0 = exitLine->DistTo(p->GetPos()) > 0.005 ? p->GetV0(target) : p->GetV0();

        const double mass = p->GetMass();
        const Point drive = (e0 * p->GetV0Norm() - p->GetV()) * mass / p->GetTau();
        accelerations.push_back((drive + repPed + repWall) / mass);
    }
}

void GCFMModel::Integrate(double dt, Building* building,
                          const std::vector<Point>& accelerations) const
{
    const std::vector<Pedestrian*>& peds = building->GetAllPedestrians();
    for (size_t i = 0; i < peds.size(); ++i) {
        Pedestrian* p = peds[i];
        // Semi-implicit Euler: the new velocity moves the position.
        const Point v = p->GetV() + accelerations[i] * dt;
        const Point pos = p->GetPos() + v * dt;
        if (v.Norm() < 0.1)
            p->UpdateTimeInJam();
        else
            p->ResetTimeInJam();
        p->SetPos(pos);
        p->SetV(v);
        p->SetPhiPed();
    }
}

void GCFMModel::CheckSpeed(Pedestrian* p, SubRoom* subroom, Building* building, double t) const
{
    const double v0 = p->GetV0Norm();
    const double speed2 = p->GetV().NormSquare();
    if (!(speed2 > (v0 + 0.5) * (v0 + 0.5) && v0 > 0.0))
        return;
    fprintf(stderr,
            "GCFMModel::calculateForce() WARNING: actual velocity (%f) of iped %d is bigger than "
            "desired velocity (%f) at time: %fs\n",
            std::sqrt(speed2), p->GetID(), v0, t);
    for (int i = 0; i < subroom->GetNumberOfPedestrians(); ++i) {
        if (subroom->GetPedestrian(i)->GetID() == p->GetID()) {
            subroom->DeletePedestrian(i);
            break;
        }
    }
    building->DeletePedestrian(p);
    Log->Write("\tCRITICAL: one ped was removed due to high velocity");
    exit(1);
}

Point GCFMModel::ForceRepPeds(Pedestrian* p, SubRoom* subroom, Building* building) const
{
    Point force(0.0, 0.0);
    const LCGrid* grid = building->GetGrid();
    if (grid == nullptr) {
        Log->Write("ERROR: \tGCFMModel: the neighbourhood grid is not initialised");
        exit(1);
    }
    std::vector<Pedestrian*> neighbours;
    grid->GetNeighbourhood(p, neighbours);
    const int uid = p->GetUniqueRoomID();
    for (Pedestrian* q : neighbours) {
        if (q->GetUniqueRoomID() == uid) {
            force = force + ForceRepPed(p, q);
            continue;
        }
        SubRoom* other = building->GetRoom(q->GetRoomID())->GetSubRoom(q->GetSubRoomID());
        if (subroom->IsDirectlyConnectedWith(other))
            force = force + ForceRepPed(p, q);
    }
    return force;
}

Point GCFMModel::ForceRepPed(Pedestrian* p1, Pedestrian* p2) const
{
    const Point zero(0.0, 0.0);
    const double w = _intpWidthPed;
    const double D = _distEffMaxPed;
    const JEllipse& e1 = p1->GetEllipse();
    const JEllipse& e2 = p2->GetEllipse();

    double distCentres = 0.0;
    const double deff = e1.EffectiveDistanceToEllipse(e2, &distCentres);
    if (deff >= D)
        return zero;

    const Point ep12 = (p2->GetPos() - p1->GetPos()) / distCentres;
    const double mind = e1.MinimumDistanceToEllipse(e2);
    const double smin = mind - w;
    const double smax = mind + w;

    const Point vel1 = p1->GetV();
    const Point vel2 = p2->GetV();
    const double vrel = (vel1 - vel2).ScalarP(ep12);
    const double proj = vel1.ScalarP(ep12);
    const double speed2 = vel1.NormSquare();
    if (std::sqrt(speed2) < 0.001)
        return zero;
    const double K = std::max(0.0, proj) * std::max(0.0, proj) / speed2;
    if (K < 1e-6)
        return zero;  // p1 is not moving towards p2

    const double push = _nuPed * p1->GetV0Norm() + std::max(0.0, vrel);
    const double f = -p1->GetMass() * std::sqrt(K) * push * push;

    if (deff <= smin)
        return ep12 * (_maxFPed * f / smax);  // capped at deep overlaps

    double g;
    if (deff >= D - w) {
        const double s = D - w;
        g = hermite_interp(deff, s, D, f / s, 0.0, -(f / s) / s, 0.0);
    } else if (deff < smax) {
        g = hermite_interp(deff, smin, smax, _maxFPed * f / smax, f / smax, 0.0,
                           -(f / smax) / smax);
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

Point GCFMModel::ForceRepRoom(Pedestrian* p, SubRoom* subroom) const
{
    Point force(0.0, 0.0);
    for (const Wall& wall : subroom->GetAllWalls())
        force = force + ForceRepWall(p, wall);
    for (Obstacle* obstacle : subroom->GetAllObstacles())
        for (const Wall& wall : obstacle->GetAllWalls())
            force = force + ForceRepWall(p, wall);

    // Closed transitions and open ones other than the current exit act like walls.
    const NavLine* exitLine = p->GetExitLine();
    for (Transition* transition : subroom->GetAllTransitions()) {
        const bool isOwnExit =
            exitLine != nullptr && transition->GetUniqueID() == exitLine->GetUniqueID();
        if (transition->IsOpen() && isOwnExit)
            continue;
        force = force + ForceRepWall(p, *transition);
    }
    return force;
}

Point GCFMModel::ForceRepWall(Pedestrian* p, const Line& l) const
{
    const Point zero(0.0, 0.0);
    const Point pos = p->GetPos();
    const Point S = l.ShortestPoint(pos);
    if (l.LengthSquare() < 0.01)
        return zero;
    // Only the interior of a segment repels, where pos - S is perpendicular to it.
    if (std::fabs((l.GetPoint1() - l.GetPoint2()).ScalarP(pos - S)) > 0.001)
        return zero;
    const double lcorr = p->GetEllipse().MinimumDistanceToLine(l);
    const double vn = l.NormalComp(p->GetV());
    return ForceRepStatPoint(p, S, lcorr, vn);
}

Point GCFMModel::ForceRepStatPoint(Pedestrian* p, const Point& x, double l, double vn) const
{
    const Point zero(0.0, 0.0);
    const Point pos = p->GetPos();
    const Point v = p->GetV();
    const Point dist = x - pos;
    const double d = dist.Norm();
    if (d < 0.001)
        return zero;
    const Point e = dist / d;
    const double proj = v.ScalarP(e);
    if (proj <= 0.0)
        return zero;  // moving away from the point or past it
    if (std::fabs(v.GetX()) < 0.001 && std::fabs(v.GetY()) < 0.001)
        return zero;
    const double K = proj / v.Norm();

    const JEllipse& E = p->GetEllipse();
    const Point onEllipse =
        E.PointOnEllipse(x.CoordTransToEllipse(E.GetCenter(), E.GetCosPhi(), E.GetSinPhi()));
    const double r = (onEllipse - E.GetCenter()).Norm();
    return ForceInterpolation(p->GetV0Norm(), K, e, vn, d, r, l);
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
