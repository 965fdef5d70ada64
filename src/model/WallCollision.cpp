#include "model/WallCollision.h"

#include <cmath>

#include "building/Crossing.h"
#include "building/Obstacle.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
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

bool WallCollision::ThroughJamb(const Point& from, const Point& to, const Segment& wall,
                                const std::vector<Segment>& doors, Point& end)
{
    // Where the move meets the wall's line.
    const double sFrom = std::fabs(SignedDistance(wall, from));
    const double sTo = std::fabs(SignedDistance(wall, to));
    if (sFrom + sTo == 0.0)
        return false;
    const Point meet = from + (to - from) * (sFrom / (sFrom + sTo));
    for (const Segment& door : doors) {
        const double length = (door.b - door.a).Norm();
        if (length <= 2.0 * kJamb)
            continue;
        // Only a wall in line with the door: the jamb beside it.
        if (std::fabs(SignedDistance(door, wall.a)) > 1e-9 || std::fabs(SignedDistance(door, wall.b)) > 1e-9)
            continue;
        for (int k = 0; k < 2; ++k) {
            const Point jamb = k == 0 ? door.a : door.b;
            // Only a pedestrian standing on the door's end point itself, where sliding along
            // the jamb leads nowhere.
            if ((meet - jamb).Norm() > kJamb || (from - jamb).Norm() > kJamb)
                continue;
            const Point into = (k == 0 ? door.b - door.a : door.a - door.b) / length;
            const Point pass = jamb + into * kClearance;
            const Point towards = pass - from;
            if (towards.Norm() == 0.0)
                return false;
            end = from + towards.Normalized() * (to - from).Norm();
            return true;
        }
    }
    return false;
}

Point WallCollision::Stop(const Point& from, const Point& to, const std::vector<Segment>& barriers,
                          Point& velocity)
{
    return Stop(from, to, barriers, {}, velocity);
}

Point WallCollision::Stop(const Point& from, const Point& to, const std::vector<Segment>& barriers,
                          const std::vector<Segment>& doors, Point& velocity)
{
    Point end = to;
    for (int round = 0; round < 4; ++round) {
        double side = 0.0;
        const int hit = FirstHit(from, end, barriers, side);
        if (hit < 0)
            return end;
        const Segment& s = barriers[static_cast<size_t>(hit)];
        // A move that meets a jamb at the door's very end goes through the door instead.
        if (round == 0 && ThroughJamb(from, end, s, doors, end))
            continue;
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

Point WallCollision::Stop(const SubRoom& subroom, const Point& from, const Point& to, Point& velocity,
                         Scratch& scratch)
{
    std::vector<Segment>& barriers = scratch.barriers;
    barriers.clear();
    Barriers(subroom, barriers);
    // A move through a door's end ends in the subroom behind it: that subroom's walls stop it too.
    std::vector<Segment>& doors = scratch.doors;
    doors.clear();
    auto addBehind = [&](const Crossing* door) {
        if (!door->IsOpen())
            return;
        doors.push_back({door->GetPoint1(), door->GetPoint2()});
        const SubRoom* other = door->GetSubRoom1() == &subroom ? door->GetSubRoom2() : door->GetSubRoom1();
        if (other != nullptr && other != &subroom)
            Barriers(*other, barriers);
    };
    for (const Crossing* crossing : subroom.GetAllCrossings())
        addBehind(crossing);
    for (const Transition* transition : subroom.GetAllTransitions())
        addBehind(transition);
    return Stop(from, to, barriers, doors, velocity);
}
