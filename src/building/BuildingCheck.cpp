#include "building/BuildingCheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "base/FatalError.h"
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
