#include "math/WallCollision.h"

#include <cmath>

#include "geometry/Crossing.h"
#include "geometry/Obstacle.h"
#include "geometry/SubRoom.h"
#include "geometry/Transition.h"
#include "geometry/Wall.h"

namespace {

// Signed distance (metres) of p from the line through a and b, positive on its left.
double SignedDistance(const WallCollision::Segment& s, const Point& p)
{
    const Point d = s.b - s.a;
    const double length = d.Norm();
    if (length == 0.0)
        return 0.0;
    const Point r = p - s.a;
    return (d.GetX() * r.GetY() - d.GetY() * r.GetX()) / length;
}

// Unit normal of the barrier pointing to the given side (+1 left, -1 right).
Point Normal(const WallCollision::Segment& s, double side)
{
    const Point d = s.b - s.a;
    const double length = d.Norm();
    return Point(-d.GetY() / length * side, d.GetX() / length * side);
}

} // namespace

int WallCollision::FirstHit(const Point& from, const Point& to, const std::vector<Segment>& barriers,
                            double& side)
{
    int hit = -1;
    double first = HUGE_VAL;
    for (size_t i = 0; i < barriers.size(); ++i) {
        const Segment& s = barriers[i];
        const Point d = s.b - s.a;
        const double length2 = d.NormSquare();
        if (length2 == 0.0)
            continue;
        const double sFrom = SignedDistance(s, from);
        if (sFrom == 0.0)
            continue;  // on the line itself: no side to keep
        const double sign = sFrom > 0.0 ? 1.0 : -1.0;
        const double sTo = SignedDistance(s, to) * sign;
        if (sTo > 0.0)
            continue;  // ends on the same side
        // Where the move meets the line, and whether that lies within the barrier's ends
        // (its end points included, so that a move through a corner meets both walls).
        const double t = std::fabs(sFrom) / (std::fabs(sFrom) - sTo);
        const Point meet = from + (to - from) * t;
        const double u = (meet - s.a).ScalarP(d) / length2;
        if (u < -1e-9 || u > 1.0 + 1e-9)
            continue;
        if (t < first) {
            first = t;
            hit = static_cast<int>(i);
            side = sign;
        }
    }
    return hit;
}

Point WallCollision::Stop(const Point& from, const Point& to, const std::vector<Segment>& barriers,
                          Point& velocity)
{
    Point end = to;
    for (int round = 0; round < 4; ++round) {
        double side = 0.0;
        const int hit = FirstHit(from, end, barriers, side);
        if (hit < 0)
            return end;
        const Segment& s = barriers[static_cast<size_t>(hit)];
        const Point n = Normal(s, side);
        // Slide: the end point goes back across the line to the clearance on from's side.
        end = end + n * (kClearance - SignedDistance(s, end) * side);
        const double into = velocity.ScalarP(n);
        if (into < 0.0)
            velocity = velocity - n * into;
    }
    double side = 0.0;
    if (FirstHit(from, end, barriers, side) < 0)
        return end;
    velocity = Point(0.0, 0.0);
    return from;
}

void WallCollision::Barriers(const SubRoom& subroom, std::vector<Segment>& out)
{
    for (const Wall& wall : subroom.GetAllWalls())
        out.push_back({wall.GetPoint1(), wall.GetPoint2()});
    for (const Obstacle* obstacle : subroom.GetAllObstacles())
        for (const Wall& wall : obstacle->GetAllWalls())
            out.push_back({wall.GetPoint1(), wall.GetPoint2()});
    for (const Transition* transition : subroom.GetAllTransitions())
        if (!transition->IsOpen())
            out.push_back({transition->GetPoint1(), transition->GetPoint2()});
}

Point WallCollision::Stop(const SubRoom& subroom, const Point& from, const Point& to, Point& velocity)
{
    // One scratch list per thread, reused: this runs for every pedestrian in every step.
    thread_local std::vector<Segment> barriers;
    barriers.clear();
    Barriers(subroom, barriers);
    // A move through a door's end ends in the subroom behind it: that subroom's walls stop it too.
    auto addBehind = [&](const Crossing* door) {
        if (!door->IsOpen())
            return;
        const SubRoom* other = door->GetSubRoom1() == &subroom ? door->GetSubRoom2() : door->GetSubRoom1();
        if (other != nullptr && other != &subroom)
            Barriers(*other, barriers);
    };
    for (const Crossing* crossing : subroom.GetAllCrossings())
        addBehind(crossing);
    for (const Transition* transition : subroom.GetAllTransitions())
        addBehind(transition);
    return Stop(from, to, barriers, velocity);
}
