#include "building/DoorPassage.h"

#include <cmath>

#include "building/Crossing.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "agent/Pedestrian.h"

namespace {

// Where along the path from `from` to `to` (0 to 1) it goes through the segment from a to b,
// its end points included; negative when it does not: from must lie off the segment's line and
// to on it or beyond it.
double PathMeets(const Point& from, const Point& to, const Point& a, const Point& b)
{
    const Point d = b - a;
    const double length2 = d.NormSquare();
    if (length2 == 0.0)
        return -1.0;
    auto cross = [&d, &a](const Point& p) {
        const Point r = p - a;
        return d.GetX() * r.GetY() - d.GetY() * r.GetX();
    };
    const double sFrom = cross(from);
    if (sFrom == 0.0)
        return -1.0;
    const double sTo = sFrom > 0.0 ? cross(to) : -cross(to);
    if (sTo > 0.0)
        return -1.0; // still on from's side
    const double t = std::fabs(sFrom) / (std::fabs(sFrom) - sTo);
    const Point meet = from + (to - from) * t;
    const double u = (meet - a).ScalarP(d) / length2;
    if (u < -1e-9 || u > 1.0 + 1e-9)
        return -1.0;
    return t;
}

} // namespace

bool DoorPassage::Inside(const SubRoom& subroom, Pedestrian& ped)
{
    if (subroom.IsInSubRoom(ped.GetPos())) {
        ped.SetLastInside(ped.GetPos());
        return true;
    }
    // Outside the outline: inside all the same while within reach of its exit line.
    return subroom.IsInSubRoom(&ped);
}

Crossing* DoorPassage::FirstCrossed(const SubRoom& subroom, const Point& from, const Point& to,
                                    const Crossing* own)
{
    Crossing* first = nullptr;
    double best = HUGE_VAL;
    auto consider = [&](Crossing* door) {
        const double t = PathMeets(from, to, door->GetPoint1(), door->GetPoint2());
        if (t < 0.0)
            return;
        // Through the point where two doors meet: the one it was heading for.
        if (t < best - 1e-12 || (t <= best + 1e-12 && door == own)) {
            best = t;
            first = door;
        }
    };
    for (Crossing* crossing : subroom.GetAllCrossings())
        consider(crossing);
    for (Transition* transition : subroom.GetAllTransitions())
        if (transition->IsOpen())
            consider(transition);
    return first;
}

Crossing* DoorPassage::Passed(const SubRoom& subroom, const Pedestrian& ped)
{
    const Point pos = ped.GetPos();
    Crossing* own = dynamic_cast<Crossing*>(ped.GetExitLine());
    Point from;
    if (ped.LastInside(from)) {
        if (Crossing* crossed = FirstCrossed(subroom, from, pos, own))
            return crossed;
    }
    if (own != nullptr && own->IsOpen() && own->DistTo(pos) <= kReach)
        return own;
    Crossing* nearest = nullptr;
    double best = kReach;
    for (Crossing* crossing : subroom.GetAllCrossings())
        if (crossing->DistTo(pos) <= best) {
            best = crossing->DistTo(pos);
            nearest = crossing;
        }
    for (Transition* transition : subroom.GetAllTransitions())
        if (transition->IsOpen() && transition->DistTo(pos) <= best) {
            best = transition->DistTo(pos);
            nearest = transition;
        }
    return nearest;
}
