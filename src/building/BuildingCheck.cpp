#include "building/BuildingCheck.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <vector>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "building/Building.h"
#include "building/Crossing.h"
#include "building/Hline.h"
#include "geometry/Line.h"
#include "building/Obstacle.h"
#include "geometry/PolygonTools.h"
#include "building/Room.h"
#include "building/Stair.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "geometry/Wall.h"
#include "agent/Pedestrian.h"

namespace {

// Points equal within this per coordinate (the system's point tolerance).
const double kSamePoint = 0.001;
// Overlaps thinner than this are taken for touching outlines.
const double kOverlapMargin = 0.01;
// A start point nearer than this to a wall stands on it (metres).
const double kOnWall = 0.01;

bool SamePoint(const Point& a, const Point& b)
{
    return std::fabs(a.GetX() - b.GetX()) < kSamePoint && std::fabs(a.GetY() - b.GetY()) < kSamePoint;
}

// Distance from p to the segment a-b. Computed here rather than with a Line: every Line takes
// a unique id, and a check must not shift the ids the trajectories show.
double DistanceToSegment(const Point& a, const Point& b, const Point& p)
{
    const Point d = b - a;
    const double length2 = d.NormSquare();
    double t = length2 > 0 ? ((p - a).GetX() * d.GetX() + (p - a).GetY() * d.GetY()) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return (p - (a + d * t)).Norm();
}

// Distance from p to the closed outline of polygon.
double DistanceToOutline(const std::vector<Point>& polygon, const Point& p)
{
    double best = INFINITY;
    for (size_t i = 0; i < polygon.size(); i++)
        best = std::min(best, DistanceToSegment(polygon[i], polygon[(i + 1) % polygon.size()], p));
    return best;
}

// Inside or on the outline (within the chaining tolerance).
bool InsideOrOn(const std::vector<Point>& polygon, const Point& p)
{
    return DistanceToOutline(polygon, p) <= kChainTolerance || IsInPolygon(polygon, p);
}

// Strictly inside, farther than the margin from the outline.
bool DeepInside(const std::vector<Point>& polygon, const Point& p)
{
    return IsInPolygon(polygon, p) && DistanceToOutline(polygon, p) > kOverlapMargin;
}

double Cross(const Point& o, const Point& a, const Point& b)
{
    return (a.GetX() - o.GetX()) * (b.GetY() - o.GetY()) - (a.GetY() - o.GetY()) * (b.GetX() - o.GetX());
}

// Two segments cross at a point inside both (not at an end, not along a common line).
bool ProperlyCross(const Point& a1, const Point& a2, const Point& b1, const Point& b2)
{
    const double eps = 1e-9;
    const double d1 = Cross(b1, b2, a1), d2 = Cross(b1, b2, a2);
    const double d3 = Cross(a1, a2, b1), d4 = Cross(a1, a2, b2);
    return ((d1 > eps && d2 < -eps) || (d1 < -eps && d2 > eps)) && ((d3 > eps && d4 < -eps) || (d3 < -eps && d4 > eps));
}

// Points just inside a polygon: the middle of every edge moved inwards by twice the margin.
std::vector<Point> InnerPoints(const std::vector<Point>& polygon)
{
    double area2 = 0;
    for (size_t i = 0; i < polygon.size(); i++)
        area2 += Cross(Point(0, 0), polygon[i], polygon[(i + 1) % polygon.size()]);
    const double side = area2 > 0 ? 1.0 : -1.0; // counter-clockwise: the inside is on the left
    std::vector<Point> points;
    for (size_t i = 0; i < polygon.size(); i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        const Point d = b - a;
        const double length = d.Norm();
        if (length < kSamePoint)
            continue;
        const Point inward(-d.GetY() / length * side, d.GetX() / length * side);
        points.push_back((a + b) * 0.5 + inward * (2 * kOverlapMargin));
    }
    return points;
}

// The areas of two polygons overlap (more than along their outlines).
bool Overlap(const std::vector<Point>& a, const std::vector<Point>& b)
{
    for (size_t i = 0; i < a.size(); i++)
        for (size_t j = 0; j < b.size(); j++)
            if (ProperlyCross(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()]))
                return true;
    for (int k = 0; k < 2; k++) {
        const std::vector<Point>& p = k == 0 ? a : b;
        const std::vector<Point>& q = k == 0 ? b : a;
        for (const Point& v : p)
            if (DeepInside(q, v))
                return true;
        for (const Point& v : InnerPoints(p))
            if (DeepInside(q, v))
                return true;
    }
    return false;
}

std::string Where(const SubRoom* s)
{
    return "subroom " + std::to_string(s->GetSubRoomID()) + " of room " + std::to_string(s->GetRoomID());
}

// Two non-adjacent edges of the closed polygon cross, or it turns back on itself: the first
// crossing point, or false.
bool SelfIntersects(const std::vector<Point>& polygon, Point& where)
{
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; i++) {
        for (size_t j = i + 2; j < n; j++) {
            if (i == 0 && j == n - 1)
                continue; // neighbours through the closing edge
            const Point& a1 = polygon[i];
            const Point& a2 = polygon[(i + 1) % n];
            const Point& b1 = polygon[j];
            const Point& b2 = polygon[(j + 1) % n];
            if (ProperlyCross(a1, a2, b1, b2)) {
                const double d1 = Cross(b1, b2, a1);
                const double d2 = Cross(b1, b2, a2);
                where = a1 + (a2 - a1) * (d1 / (d1 - d2));
                return true;
            }
            // A vertex of one edge lying inside the other (a touching or doubled-back outline).
            for (const Point& v : {b1, b2})
                if (DistanceToSegment(a1, a2, v) < kSamePoint && !SamePoint(v, a1) && !SamePoint(v, a2)) {
                    where = v;
                    return true;
                }
        }
    }
    return false;
}

// The two segments lie on one line and share more than the margin of their length.
bool OverlapAlong(const Point& a1, const Point& a2, const Point& b1, const Point& b2)
{
    if (DistanceToSegment(a1, a2, b1) > kSamePoint && DistanceToSegment(a1, a2, b2) > kSamePoint &&
        DistanceToSegment(b1, b2, a1) > kSamePoint && DistanceToSegment(b1, b2, a2) > kSamePoint)
        return false;
    const Point d = a2 - a1;
    const double length = d.Norm();
    if (length < kSamePoint)
        return false;
    const Point u = d * (1.0 / length);
    // Both of b on a's line, then the shared length of the projections.
    const auto off = [&](const Point& p) { return std::fabs(Cross(a1, a2, p)) / length; };
    if (off(b1) > kSamePoint || off(b2) > kSamePoint)
        return false;
    const auto along = [&](const Point& p) { return (p - a1).GetX() * u.GetX() + (p - a1).GetY() * u.GetY(); };
    const double lo = std::max(0.0, std::min(along(b1), along(b2)));
    const double hi = std::min(length, std::max(along(b1), along(b2)));
    return hi - lo > kOverlapMargin;
}

std::string DoorName(const Crossing* door)
{
    const Transition* t = dynamic_cast<const Transition*>(door);
    if (t != nullptr)
        return StringFormat("transition %d <%s>", t->GetID(), t->GetCaption().c_str());
    return StringFormat("crossing %d", door->GetID());
}

// The walls of one outline: none of no length, the outline not crossing itself.
void CheckOutline(const std::vector<Wall>& walls, const std::vector<Point>& polygon, const std::string& what,
                  const std::string& file)
{
    for (const Wall& w : walls)
        if (SamePoint(w.GetPoint1(), w.GetPoint2()))
            Fatal("ERROR: \tgeometry file <%s>: %s has a wall of no length at (%g, %g): a vertex is repeated",
                  file.c_str(), what.c_str(), w.GetPoint1().GetX(), w.GetPoint1().GetY());
    Point where;
    if (SelfIntersects(polygon, where))
        Fatal("ERROR: \tgeometry file <%s>: the outline of %s crosses itself at (%g, %g)", file.c_str(), what.c_str(),
              where.GetX(), where.GetY());
}

} // namespace

void BuildingCheck::CheckGeometry(const Building& building, const std::string& file)
{
    const std::vector<Room*>& rooms = building.GetAllRooms();
    std::map<std::string, int> captions;
    for (const Room* room : rooms) {
        const auto seen = captions.find(room->GetCaption());
        if (seen != captions.end())
            Fatal("ERROR: \tgeometry file <%s>: rooms %d and %d are both captioned <%s>: room captions have to be "
                  "unique",
                  file.c_str(), seen->second, room->GetID(), room->GetCaption().c_str());
        captions[room->GetCaption()] = room->GetID();
    }

    // Rooms and subrooms are found by their position: their ids have to be those positions' own.
    std::map<int, size_t> roomIds;
    for (size_t r = 0; r + 1 < rooms.size(); r++) {
        const auto seen = roomIds.emplace(rooms[r]->GetID(), r);
        if (!seen.second)
            Fatal("ERROR: \tgeometry file <%s>: rooms <%s> and <%s> both have the id %d: room ids have to be unique",
                  file.c_str(), rooms[seen.first->second]->GetCaption().c_str(), rooms[r]->GetCaption().c_str(),
                  rooms[r]->GetID());
        std::map<int, int> subroomIds;
        for (const SubRoom* s : rooms[r]->GetAllSubRooms())
            if (++subroomIds[s->GetSubRoomID()] == 2)
                Fatal("ERROR: \tgeometry file <%s>: room %d <%s> has two subrooms with the id %d: subroom ids have to "
                      "be unique in their room",
                      file.c_str(), rooms[r]->GetID(), rooms[r]->GetCaption().c_str(), s->GetSubRoomID());
    }

    for (const auto& entry : building.GetAllCrossings())
        if (SamePoint(entry.second->GetPoint1(), entry.second->GetPoint2()))
            Fatal("ERROR: \tgeometry file <%s>: crossing %d has no length: its two vertices are the same point",
                  file.c_str(), entry.first);
    for (const auto& entry : building.GetAllTransitions())
        if (SamePoint(entry.second->GetPoint1(), entry.second->GetPoint2()))
            Fatal("ERROR: \tgeometry file <%s>: transition %d has no length: its two vertices are the same point",
                  file.c_str(), entry.first);

    // The room "outside" (the last one, added around everything) is left out.
    std::vector<const SubRoom*> subrooms;
    std::vector<double> elevations;
    for (size_t r = 0; r + 1 < rooms.size(); r++) {
        for (const SubRoom* s : rooms[r]->GetAllSubRooms()) {
            subrooms.push_back(s);
            elevations.push_back(rooms[r]->GetZPos());
        }
    }
    for (const SubRoom* s : subrooms) {
        const std::vector<Point>& outline = s->GetPolygon();
        const auto onOutline = [&outline](const NavLine& door) {
            return DistanceToOutline(outline, door.GetPoint1()) <= kChainTolerance &&
                   DistanceToOutline(outline, door.GetPoint2()) <= kChainTolerance;
        };
        for (const Crossing* c : s->GetAllCrossings())
            if (!onOutline(*c))
                Fatal("ERROR: \tgeometry file <%s>: crossing %d is not on the outline of %s", file.c_str(),
                      c->GetID(), Where(s).c_str());
        for (const Transition* t : s->GetAllTransitions())
            if (!onOutline(*t))
                Fatal("ERROR: \tgeometry file <%s>: transition %d is not on the outline of %s", file.c_str(),
                      t->GetID(), Where(s).c_str());
        for (const Obstacle* o : s->GetAllObstacles())
            for (const Wall& w : o->GetAllWalls())
                if (!InsideOrOn(outline, w.GetPoint1()) || !InsideOrOn(outline, w.GetPoint2()))
                    Fatal("ERROR: \tgeometry file <%s>: obstacle %d <%s> is not inside %s", file.c_str(),
                          o->GetId(), o->GetCaption().c_str(), Where(s).c_str());
        CheckOutline(s->GetAllWalls(), outline, Where(s), file);
        // Every wall is part of the outline: walls off it (a hole drawn as a wall polygon)
        // would be left out of where pedestrians are placed and how they are routed.
        for (const Wall& w : s->GetAllWalls())
            if (DistanceToOutline(outline, w.GetPoint1()) > kChainTolerance ||
                DistanceToOutline(outline, w.GetPoint2()) > kChainTolerance ||
                DistanceToOutline(outline, (w.GetPoint1() + w.GetPoint2()) * 0.5) > kChainTolerance)
                Fatal("ERROR: \tgeometry file <%s>: the wall (%g, %g)-(%g, %g) of %s is not on its outline: a hole "
                      "has to be an obstacle",
                      file.c_str(), w.GetPoint1().GetX(), w.GetPoint1().GetY(), w.GetPoint2().GetX(),
                      w.GetPoint2().GetY(), Where(s).c_str());
        for (const Obstacle* o : s->GetAllObstacles()) {
            const std::string what = StringFormat("obstacle %d <%s> in %s", o->GetId(), o->GetCaption().c_str(),
                                                  Where(s).c_str());
            if (o->GetClosed() == 1.0)
                CheckOutline(o->GetAllWalls(), o->GetPolygon(), what, file);
            else
                for (const Wall& w : o->GetAllWalls())
                    if (SamePoint(w.GetPoint1(), w.GetPoint2()))
                        Fatal("ERROR: \tgeometry file <%s>: %s has a wall of no length at (%g, %g): a vertex is "
                              "repeated",
                              file.c_str(), what.c_str(), w.GetPoint1().GetX(), w.GetPoint1().GetY());
        }
        // Two doors on one stretch of outline: a pedestrian could pass neither as meant.
        std::vector<const Crossing*> doors(s->GetAllCrossings().begin(), s->GetAllCrossings().end());
        doors.insert(doors.end(), s->GetAllTransitions().begin(), s->GetAllTransitions().end());
        for (size_t i = 0; i < doors.size(); i++)
            for (size_t j = i + 1; j < doors.size(); j++)
                if (OverlapAlong(doors[i]->GetPoint1(), doors[i]->GetPoint2(), doors[j]->GetPoint1(),
                                 doors[j]->GetPoint2()))
                    Fatal("ERROR: \tgeometry file <%s>: %s and %s overlap on the outline of %s: doors may only "
                          "touch",
                          file.c_str(), DoorName(doors[i]).c_str(), DoorName(doors[j]).c_str(), Where(s).c_str());
    }
    for (size_t i = 0; i < subrooms.size(); i++) {
        if (dynamic_cast<const Stair*>(subrooms[i]) != nullptr)
            continue;
        for (size_t j = i + 1; j < subrooms.size(); j++) {
            if (dynamic_cast<const Stair*>(subrooms[j]) != nullptr || elevations[i] != elevations[j])
                continue;
            if (Overlap(subrooms[i]->GetPolygon(), subrooms[j]->GetPolygon()))
                Fatal("ERROR: \tgeometry file <%s>: %s and %s overlap: subrooms of one floor may only touch",
                      file.c_str(), Where(subrooms[i]).c_str(), Where(subrooms[j]).c_str());
        }
    }
}

void BuildingCheck::CheckHelpLines(const Building& building, const std::string& file)
{
    for (const auto& entry : building.GetAllHlines()) {
        const Hline* h = entry.second;
        if (SamePoint(h->GetPoint1(), h->GetPoint2()))
            Fatal("ERROR: \trouting file <%s>: help line %d has no length: its two vertices are the same point",
                  file.c_str(), entry.first);
        const SubRoom* s = h->GetSubRoom();
        if (s != nullptr && (!InsideOrOn(s->GetPolygon(), h->GetPoint1()) ||
                             !InsideOrOn(s->GetPolygon(), h->GetPoint2()) ||
                             !InsideOrOn(s->GetPolygon(), (h->GetPoint1() + h->GetPoint2()) * 0.5)))
            Fatal("ERROR: \trouting file <%s>: help line %d is not inside %s", file.c_str(), entry.first,
                  Where(s).c_str());
        if (building.GetAllCrossings().count(entry.first) != 0 || building.GetAllTransitions().count(entry.first) != 0)
            Fatal("ERROR: \trouting file <%s>: help line %d has the id of a door: help lines and doors are "
                  "found by id, so their ids have to differ",
                  file.c_str(), entry.first);
    }
}

void BuildingCheck::CheckGoals(const Building& building, const std::string& file)
{
    const std::map<int, Transition*>& transitions = building.GetAllTransitions();
    for (const Room* room : building.GetAllRooms()) {
        for (const SubRoom* s : room->GetAllSubRooms()) {
            for (const Pedestrian* ped : s->GetAllPedestrians()) {
                const int goal = ped->GetFinalDestination();
                if (goal == -1)
                    continue;
                const auto t = transitions.find(goal);
                if (t == transitions.end() || !t->second->IsExit())
                    Fatal("ERROR: \tpersons file <%s>: the goal <%d> of pedestrian %d is not an exit: a goal has "
                          "to be the id of a transition to the outside",
                          file.c_str(), goal, ped->GetID());
            }
        }
    }
}

void BuildingCheck::CheckOpenExit(const Building& building, const std::string& trafficFile)
{
    int exits = 0;
    for (const auto& entry : building.GetAllTransitions()) {
        if (!entry.second->IsExit())
            continue;
        ++exits;
        if (entry.second->IsOpen())
            return;
    }
    if (exits == 0)
        Fatal("ERROR: \tthe building has no exit (a transition to the outside): nobody could leave it");
    Fatal("ERROR: \tevery exit of the building is closed%s: nobody could leave it",
          trafficFile.empty() ? "" : (" (traffic file <" + trafficFile + ">)").c_str());
}

void BuildingCheck::CheckStartPoint(const SubRoom& subroom, const Point& p, int id, const std::string& personsFile)
{
    for (const Obstacle* o : subroom.GetAllObstacles())
        if (o->GetClosed() == 1.0 && IsInPolygon(o->GetPolygon(), p))
            Fatal("ERROR: \tpersons file <%s>: the start position (%g, %g) of pedestrian %d lies inside the closed "
                  "obstacle %d <%s>",
                  personsFile.c_str(), p.GetX(), p.GetY(), id, o->GetId(), o->GetCaption().c_str());
    const auto onWall = [&](const Wall& w) { return DistanceToSegment(w.GetPoint1(), w.GetPoint2(), p) < kOnWall; };
    for (const Wall& w : subroom.GetAllWalls())
        if (onWall(w))
            Fatal("ERROR: \tpersons file <%s>: the start position (%g, %g) of pedestrian %d lies on a wall of %s",
                  personsFile.c_str(), p.GetX(), p.GetY(), id, Where(&subroom).c_str());
    for (const Obstacle* o : subroom.GetAllObstacles())
        for (const Wall& w : o->GetAllWalls())
            if (onWall(w))
                Fatal("ERROR: \tpersons file <%s>: the start position (%g, %g) of pedestrian %d lies on a wall of the "
                      "obstacle %d <%s>",
                      personsFile.c_str(), p.GetX(), p.GetY(), id, o->GetId(), o->GetCaption().c_str());
}
