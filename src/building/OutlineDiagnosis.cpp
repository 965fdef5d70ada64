/*
 * Explains in readable findings why a subroom's walls and doors fail to form a closed ring.
 * OpenOutline works in three stages: doors that narrowly miss a wall end or lie along a wall, then
 * pairs of unjoined ends, then the point where chaining stopped. A later stage runs only if the
 * earlier ones found nothing, so a misplaced door is not reported again as a gap. The distance
 * helpers measure against walls only, whereas OpenEnds takes doors into account too. No state is
 * kept between calls.
 */
#include "building/OutlineDiagnosis.h"

#include <algorithm>
#include <cmath>

#include "base/OutputHandler.h"
#include "building/Crossing.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "geometry/Line.h"
#include "geometry/PolygonTools.h"
#include "geometry/Wall.h"

namespace {

// Distance from p to the segment a-b, without constructing a Line (which takes a line id).
double SegmentDistance(const Point& a, const Point& b, const Point& p)
{
    const Point d = b - a;
    const double length2 = d.NormSquare();
    // t is the position of the nearest point along the segment, clamped so that points beyond an
    // end measure to that end. For a = (0, 0), b = (4, 0) and p = (6, 0), t is 24 / 16 = 1.5,
    // becomes 1, and the distance is 2. A segment of zero length takes t = 0 and measures to a.
    double t = length2 > 0 ? (p - a).ScalarP(d) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return (p - (a + d * t)).Norm();
}

std::string PointText(const Point& p)
{
    return StringFormat("(%.2f, %.2f)", p.GetX(), p.GetY());
}

std::vector<const Crossing*> Doors(const SubRoom& subroom)
{
    std::vector<const Crossing*> doors(subroom.GetAllCrossings().begin(), subroom.GetAllCrossings().end());
    // Transitions are appended through their Crossing base, so both kinds go through the same
    // checks.
    doors.insert(doors.end(), subroom.GetAllTransitions().begin(), subroom.GetAllTransitions().end());
    return doors;
}

} // namespace

std::string OutlineDiagnosis::DoorName(const Crossing& door)
{
    return StringFormat("%s %d", door.IsTransition() ? "transition" : "crossing", door.GetID());
}

std::string OutlineDiagnosis::SubRoomName(const SubRoom& subroom)
{
    return StringFormat("subroom %d of room %d", subroom.GetSubRoomID(), subroom.GetRoomID());
}

std::vector<Point> OutlineDiagnosis::OpenEnds(const SubRoom& subroom)
{
    std::vector<std::pair<Point, Point>> segments;
    for (const Wall& wall : subroom.GetAllWalls())
        segments.emplace_back(wall.GetPoint1(), wall.GetPoint2());
    for (const Crossing* door : Doors(subroom))
        segments.emplace_back(door->GetPoint1(), door->GetPoint2());
    std::vector<Point> open;
    for (size_t i = 0; i < segments.size(); i++) {
        for (int end = 0; end < 2; end++) {
            const Point& p = end == 0 ? segments[i].first : segments[i].second;
            bool met = false;
            // A segment is not compared with itself, so its own other end cannot count as a
            // meeting partner; the search stops at the first match.
            for (size_t j = 0; j < segments.size() && !met; j++)
                met = j != i && ((segments[j].first - p).Norm() < kChainTolerance ||
                                 (segments[j].second - p).Norm() < kChainTolerance);
            if (!met)
                open.push_back(p);
        }
    }
    return open;
}

double OutlineDiagnosis::DistanceToWalls(const SubRoom& subroom, const Point& p)
{
    // Starting from HUGE_VAL makes a subroom without walls look infinitely far away, so no
    // tolerance test on the result passes.
    double best = HUGE_VAL;
    for (const Wall& wall : subroom.GetAllWalls())
        best = std::min(best, SegmentDistance(wall.GetPoint1(), wall.GetPoint2(), p));
    return best;
}

double OutlineDiagnosis::DistanceToWallEnds(const SubRoom& subroom, const Point& p)
{
    double best = HUGE_VAL;
    for (const Wall& wall : subroom.GetAllWalls())
        best = std::min({best, (wall.GetPoint1() - p).Norm(), (wall.GetPoint2() - p).Norm()});
    return best;
}

bool OutlineDiagnosis::AlongWall(const SubRoom& subroom, const Line& door)
{
    // A door filling a 1 m gap has its middle 0.5 m from the wall ends, far above the tolerance,
    // while a door drawn on top of a wall has its middle on that wall.
    const Point middle = (door.GetPoint1() + door.GetPoint2()) * 0.5;
    return DistanceToWalls(subroom, middle) < kChainTolerance;
}

std::vector<OutlineDiagnosis::Finding> OutlineDiagnosis::OpenOutline(const Room& room, const SubRoom& subroom,
                                                                     const Point& chainEnd)
{
    std::vector<Finding> findings;
    // A door whose end misses a wall end narrowly breaks the chain where it stands; a wall end
    // farther away than kNearMiss is rather a missing wall (a gap, below).
    const double kNearMiss = 0.5;
    for (const Crossing* door : Doors(subroom)) {
        const double gap1 = DistanceToWallEnds(subroom, door->GetPoint1());
        const double gap2 = DistanceToWallEnds(subroom, door->GetPoint2());
        // Only gaps below kNearMiss count: ends at 0.2 and 3.0 give worst = 0.2, while ends at 0.7
        // and 3.0 give 0 and leave the door to the gap search, unless it lies along a wall.
        const double worst = std::max(gap1 < kNearMiss ? gap1 : 0.0, gap2 < kNearMiss ? gap2 : 0.0);
        const bool along = AlongWall(subroom, *door);
        if (worst < kChainTolerance && !along)
            continue;
        // Picks the end that worst was measured at; on a tie the first point wins.
        const Point& end = (gap1 < kNearMiss ? gap1 : 0.0) >= (gap2 < kNearMiss ? gap2 : 0.0) ? door->GetPoint1()
                                                                                           : door->GetPoint2();
        const double offWall = std::max(DistanceToWalls(subroom, door->GetPoint1()),
                                        DistanceToWalls(subroom, door->GetPoint2()));
        Finding f;
        f.element = DoorName(*door);
        f.caption = door->GetCaption();
        f.where = (door->GetPoint1() + door->GetPoint2()) * 0.5;
        if (along) {
            f.what = StringFormat("lies along a wall of %s <%s> instead of in a gap between two wall ends, so the "
                                  "outline does not close",
                                  SubRoomName(subroom).c_str(), room.GetCaption().c_str());
            f.fix = "walls are open polylines with a gap at every door: end the wall at both ends of the door";
        } else {
            f.what = StringFormat("lies on no outline of %s <%s>: its end %s is %.3f m from the nearest wall end "
                                  "and %.3f m off the nearest wall, so the outline does not close",
                                  SubRoomName(subroom).c_str(), room.GetCaption().c_str(), PointText(end).c_str(),
                                  worst, offWall);
            f.fix = "move the door's two vertices onto the wall ends on both sides of its gap (within 0.03 m)";
        }
        findings.push_back(f);
    }
    if (!findings.empty())
        return findings;

    // Otherwise every gap: two open ends that nothing joins.
    std::vector<Point> open = OpenEnds(subroom);
    // Pairs the ends greedily: the first goes with its nearest remaining neighbour and both leave
    // the list, so the loop terminates and an odd end left over gets no finding. Open ends at x =
    // 0, 5, 1 and 6 on one line pair as 0 with 1 and 5 with 6.
    while (open.size() >= 2) {
        const Point a = open.front();
        open.erase(open.begin());
        size_t nearest = 0;
        for (size_t i = 1; i < open.size(); i++)
            if ((open[i] - a).Norm() < (open[nearest] - a).Norm())
                nearest = i;
        const Point b = open[nearest];
        open.erase(open.begin() + static_cast<long>(nearest));
        Finding f;
        f.element = SubRoomName(subroom);
        f.caption = room.GetCaption();
        f.where = (a + b) * 0.5;
        f.what = StringFormat("the outline does not close: it is open between %s and %s (%.3f m); no wall and no "
                              "door joins them",
                              PointText(a).c_str(), PointText(b).c_str(), (a - b).Norm());
        f.fix = "add the missing wall between these points, or the door that belongs there (a crossing or a "
                "transition; an exit is a transition with room2_id -1)";
        findings.push_back(f);
    }
    // Nothing has been found here if fewer than two ends are open, for example when each end
    // touches another but the segments form two rings.
    if (findings.empty()) {
        Finding f;
        f.element = SubRoomName(subroom);
        f.caption = room.GetCaption();
        f.where = chainEnd;
        f.what = StringFormat("the walls and doors do not form one closed chain: the chain stops at %s (a wall end "
                              "met by more than one other segment, or a second loop)",
                              PointText(chainEnd).c_str());
        f.fix = "draw each subroom as one ring of walls and doors; split overlapping walls";
        findings.push_back(f);
    }
    return findings;
}
