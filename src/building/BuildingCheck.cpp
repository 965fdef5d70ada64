/*
 * Checks a loaded building and the persons' data for mistakes that would upset placement or
 * routing. CheckGeometry and CheckExits describe each mistake as a SetupProblem and add it to a
 * CheckReport, so a collecting caller can gather many in one pass; CheckHelpLines, CheckGoals and
 * CheckStartPoint end with Fatal at the first one. The geometric helpers work on closed polygons
 * whose last point joins the first. The checks rely on the outlines built by InitGeometry and take
 * the last room of the list to be "outside", so both have to be in place.
 */
#include "building/BuildingCheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "base/CheckReport.h"
#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "base/RunContext.h"
#include "building/OutlineDiagnosis.h"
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

// Compares each coordinate by itself, so the tolerance is a square: points 0.0009 apart in both x
// and y are the same, although their distance is about 0.0013.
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
    // t is the place of p's foot along the segment, 0 at a and 1 at b. A segment of no length
    // would divide by zero, so t is 0 and the distance to a results.
    double t = length2 > 0 ? ((p - a).GetX() * d.GetX() + (p - a).GetY() * d.GetY()) / length2 : 0;
    // Beyond an end the nearest point is that end: for a=(0,0), b=(2,0), p=(3,1), t is 1.5,
    // becomes 1, and the distance is measured to (2,0), about 1.41.
    t = std::clamp(t, 0.0, 1.0);
    return (p - (a + d * t)).Norm();
}

// Distance from p to the closed outline of polygon.
double DistanceToOutline(const std::vector<Point>& polygon, const Point& p)
{
    // An empty polygon leaves this at infinity, so a point is never near the outline of a subroom
    // that has none.
    double best = INFINITY;
    for (size_t i = 0; i < polygon.size(); i++)
        best = std::min(best, DistanceToSegment(polygon[i], polygon[(i + 1) % polygon.size()], p));
    return best;
}

// Inside or on the outline (within the chaining tolerance).
bool InsideOrOn(const std::vector<Point>& polygon, const Point& p)
{
    // The distance is tested first, so a point on the outline counts whatever IsInPolygon answers
    // for the border.
    return DistanceToOutline(polygon, p) <= kChainTolerance || IsInPolygon(polygon, p);
}

// Strictly inside, farther than the margin from the outline.
bool DeepInside(const std::vector<Point>& polygon, const Point& p)
{
    // The distance alone would not do, as it has no sign: a point far outside is also farther than
    // the margin from the outline.
    return IsInPolygon(polygon, p) && DistanceToOutline(polygon, p) > kOverlapMargin;
}

// Twice the signed area of the triangle o, a, b: positive when b lies to the left of the direction
// from o to a, 0 when the three are in line. For (0,0), (1,0), (0,1) it is 1.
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
    // The ends of each segment have to lie on opposite sides of the other. An end on the other
    // line gives a product near 0, which eps rules out, so segments that only touch do not count.
    return ((d1 > eps && d2 < -eps) || (d1 < -eps && d2 > eps)) && ((d3 > eps && d4 < -eps) || (d3 < -eps && d4 > eps));
}

// Points just inside a polygon: the middle of every edge moved inwards by twice the margin.
std::vector<Point> InnerPoints(const std::vector<Point>& polygon)
{
    // Sum of the cross products of the edges, twice the signed area; its sign tells the direction
    // in which the vertices run.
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
        // An edge of no length has no direction, and dividing by its length would fail.
        if (length < kSamePoint)
            continue;
        // The edge direction turned by 90 degrees. In the counter-clockwise unit square the edge
        // (0,0)-(1,0) gives (0,1), so its point becomes (0.5, 0.02).
        const Point inward(-d.GetY() / length * side, d.GetX() / length * side);
        // Twice the margin, so that the point passes the distance test of DeepInside, which asks
        // for more than one margin.
        points.push_back((a + b) * 0.5 + inward * (2 * kOverlapMargin));
    }
    return points;
}

// The areas of two polygons overlap (more than along their outlines).
bool Overlap(const std::vector<Point>& a, const std::vector<Point>& b)
{
    // A crossing of two edges settles the matter at once. The tests below are for polygons whose
    // edges do not properly cross, such as one lying within the other.
    for (size_t i = 0; i < a.size(); i++)
        for (size_t j = 0; j < b.size(); j++)
            if (ProperlyCross(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()]))
                return true;
    // Both directions are needed: when a encloses b, the vertices of b lie in a, but none of a's
    // lie in b.
    for (int k = 0; k < 2; k++) {
        const std::vector<Point>& p = k == 0 ? a : b;
        const std::vector<Point>& q = k == 0 ? b : a;
        for (const Point& v : p)
            if (DeepInside(q, v))
                return true;
        // Covers outlines that share their vertices. Two identical squares have no proper crossing
        // and no vertex deep inside the other, but their inner points lie 0.02 within.
        for (const Point& v : InnerPoints(p))
            if (DeepInside(q, v))
                return true;
    }
    return false;
}

// For messages only: the subroom id comes first here, while the source line key "subroom <room>
// <subroom>" has the room first, so this text must not be used as a key.
std::string Where(const SubRoom* s)
{
    return "subroom " + std::to_string(s->GetSubRoomID()) + " of room " + std::to_string(s->GetRoomID());
}

// Two non-adjacent edges of the closed polygon cross, or a vertex lies inside an edge that does
// not end there (an outline that touches or turns back on itself): the first such point.
bool SelfIntersects(const std::vector<Point>& polygon, Point& where)
{
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; i++) {
        const Point& a1 = polygon[i];
        const Point& a2 = polygon[(i + 1) % n];
        for (size_t j = 0; j < n; j++) {
            if (j == i)
                continue;
            const Point& v = polygon[j];
            // Catches an outline that touches itself, which ProperlyCross does not see. Vertices
            // equal to an end of the edge are left out, as the neighbouring edges meet there by
            // design.
            if (DistanceToSegment(a1, a2, v) < kSamePoint && !SamePoint(v, a1) && !SamePoint(v, a2)) {
                where = v;
                return true;
            }
        }
        // Starts at i + 2 because edge i + 1 shares the vertex a2. Earlier pairs have been tested
        // already, so each pair comes up once.
        for (size_t j = i + 2; j < n; j++) {
            if (i == 0 && j == n - 1)
                continue; // neighbours through the closing edge
            const Point& b1 = polygon[j];
            const Point& b2 = polygon[(j + 1) % n];
            if (ProperlyCross(a1, a2, b1, b2)) {
                // d1 and d2 have opposite signs and are proportional to the distances of a1 and a2
                // from the other edge, so d1 / (d1 - d2) is the share of the way. For (0,0)-(2,2)
                // and (0,2)-(2,0) they are -4 and 4, giving 0.5 and the point (1,1).
                const double d1 = Cross(b1, b2, a1);
                const double d2 = Cross(b1, b2, a2);
                where = a1 + (a2 - a1) * (d1 / (d1 - d2));
                return true;
            }
        }
    }
    return false;
}

// The two segments lie on one line and share more than the margin of their length.
bool OverlapAlong(const Point& a1, const Point& a2, const Point& b1, const Point& b2)
{
    const Point d = a2 - a1;
    const double length = d.Norm();
    // Also protects the divisions by length in the two lambdas below.
    if (length < kSamePoint)
        return false;
    // Distance of p from the endless line through a1 and a2; both ends of b have to be near it
    // before lengths along it mean anything.
    const auto off = [&](const Point& p) { return std::fabs(Cross(a1, a2, p)) / length; };
    if (off(b1) > kSamePoint || off(b2) > kSamePoint)
        return false;
    const auto along = [&](const Point& p) { return ((p - a1).GetX() * d.GetX() + (p - a1).GetY() * d.GetY()) / length; };
    // Cuts the stretch of b to that of a; min and max make the direction of b irrelevant. With a
    // from 0 to 2 and b from 1.5 to 3 the shared part is 1.5 to 2. Segments apart give hi below
    // lo, so a negative length.
    const double lo = std::max(0.0, std::min(along(b1), along(b2)));
    const double hi = std::min(length, std::max(along(b1), along(b2)));
    return hi - lo > kOverlapMargin;
}

} // namespace

namespace {

SetupProblem Problem(const Building& building, const std::string& file, const std::string& key,
                     const std::string& element, const std::string& caption)
{
    SetupProblem p;
    p.file = file;
    p.line = building.GetSourceLine(key);
    p.element = element;
    p.caption = caption;
    return p;
}

// Sets the flag together with the coordinates, so that a position is not stored without being
// marked as present.
void At(SetupProblem& p, const Point& where)
{
    p.hasPosition = true;
    p.x = where.GetX();
    p.y = where.GetY();
}

// The problems of one outline (a subroom's or a closed obstacle's): a repeated vertex (a wall of
// no length) and an outline that crosses itself; the mesh builder cannot cut either into cells.
void CheckOutline(const Building& building, const std::string& file, const std::string& key,
                  const std::string& element, const std::string& caption, const std::vector<Wall>& walls,
                  const std::vector<Point>* polygon, CheckReport& r)
{
    // Runs before the crossing test and returns at the first hit, so one repeated vertex leads to
    // one problem and the outline is not examined further.
    for (const Wall& w : walls) {
        if (!SamePoint(w.GetPoint1(), w.GetPoint2()))
            continue;
        SetupProblem p = Problem(building, file, key, element, caption);
        p.written = StringFormat("ERROR: \tgeometry file <%s>: %s has a wall of no length at (%g, %g): a vertex is "
                                 "repeated",
                                 file.c_str(), element.c_str(), w.GetPoint1().GetX(), w.GetPoint1().GetY());
        p.what = "has a wall of no length: a vertex is repeated";
        p.fix = "remove the repeated vertex";
        At(p, w.GetPoint1());
        r.Add(p);
        return;
    }
    Point where;
    // polygon is null for an open obstacle, which has no closed outline to cross.
    if (polygon != nullptr && SelfIntersects(*polygon, where)) {
        SetupProblem p = Problem(building, file, key, element, caption);
        p.written = StringFormat("ERROR: \tgeometry file <%s>: the outline of %s crosses itself at (%g, %g)",
                                 file.c_str(), element.c_str(), where.GetX(), where.GetY());
        p.what = "has an outline that crosses itself";
        p.fix = "order the vertices along the outline, or split it into subrooms";
        At(p, where);
        r.Add(p);
    }
}

} // namespace

// Goes from ids and captions to doors, then through each subroom by itself, and last through pairs
// of subrooms. The checks do not stop one another: after an Add that returns, the next one runs,
// so one pass can report several mistakes.
void BuildingCheck::CheckGeometry(RunContext& context, const Building& building, const std::string& file, CheckReport* report)
{
    // Stands in when the caller gives no report, so that the code below has one way to hand over a
    // problem.
    CheckReport fatal(context);
    CheckReport& r = report != nullptr ? *report : fatal;
    const std::vector<Room*>& rooms = building.GetAllRooms();
    std::map<std::string, int> captions;
    // This loop includes the last room, so a room of the file captioned "outside" clashes with the
    // one that was added.
    for (const Room* room : rooms) {
        const auto seen = captions.find(room->GetCaption());
        if (seen != captions.end()) {
            SetupProblem p = Problem(building, file, StringFormat("room %d", room->GetID()),
                                     StringFormat("room %d", room->GetID()), room->GetCaption());
            p.written = StringFormat("ERROR: \tgeometry file <%s>: rooms %d and %d are both captioned <%s>: room "
                                     "captions have to be unique",
                                     file.c_str(), seen->second, room->GetID(), room->GetCaption().c_str());
            p.what = StringFormat("has the caption of room %d: persons are placed by room caption", seen->second);
            p.fix = "give every room its own caption";
            r.Add(p);
        }
        // Overwritten with the latest room: if rooms 1, 2 and 3 share a caption, 2 is reported
        // against 1 and 3 against 2.
        captions[room->GetCaption()] = room->GetID();
    }

    // Rooms and subrooms are found by their position: their ids have to be unique.
    std::map<int, const Room*> roomIds;
    // Written as i + 1 < size so that an empty list ends the loop at once; size() - 1 would wrap
    // around, being unsigned.
    for (size_t i = 0; i + 1 < rooms.size(); i++) {
        const Room* room = rooms[i];
        // emplace leaves an existing entry alone, so later rooms with the same id are all reported
        // against the first one that had it.
        const auto seen = roomIds.emplace(room->GetID(), room);
        if (!seen.second) {
            SetupProblem p = Problem(building, file, StringFormat("room %d", room->GetID()),
                                     StringFormat("room %d", room->GetID()), room->GetCaption());
            p.written = StringFormat("ERROR: \tgeometry file <%s>: rooms <%s> and <%s> both have the id %d: room ids "
                                     "have to be unique",
                                     file.c_str(), seen.first->second->GetCaption().c_str(),
                                     room->GetCaption().c_str(), room->GetID());
            p.what = StringFormat("has the id of room <%s>: rooms are found by their id",
                                  seen.first->second->GetCaption().c_str());
            p.fix = "number the rooms 0, 1, 2, ... in file order";
            r.Add(p);
        }
        std::map<int, int> subroomIds;
        for (const SubRoom* sub : room->GetAllSubRooms()) {
            // Reports when the count reaches exactly 2, so an id used three times still leads to
            // one problem.
            if (++subroomIds[sub->GetSubRoomID()] != 2)
                continue;
            SetupProblem p = Problem(building, file, StringFormat("room %d", room->GetID()),
                                     StringFormat("room %d", room->GetID()), room->GetCaption());
            p.written = StringFormat("ERROR: \tgeometry file <%s>: room %d <%s> has two subrooms with the id %d: "
                                     "subroom ids have to be unique in their room",
                                     file.c_str(), room->GetID(), room->GetCaption().c_str(), sub->GetSubRoomID());
            p.what = StringFormat("has two subrooms with the id %d", sub->GetSubRoomID());
            p.fix = "number the subrooms of a room 0, 1, 2, ... in file order";
            r.Add(p);
        }
    }

    // Serves both kinds of door. The door's name is also passed as the key of its line in the
    // geometry file.
    const auto noLength = [&](const Crossing& door) {
        const std::string name = OutlineDiagnosis::DoorName(door);
        SetupProblem p = Problem(building, file, name, name, door.GetCaption());
        p.written = StringFormat("ERROR: \tgeometry file <%s>: %s has no length: its two vertices are the same point",
                                 file.c_str(), name.c_str());
        p.what = "has no length: its two vertices are the same point";
        p.fix = "give the door the two ends of its gap in the wall";
        At(p, door.GetPoint1());
        r.Add(p);
    };
    for (const auto& entry : building.GetAllCrossings())
        if (SamePoint(entry.second->GetPoint1(), entry.second->GetPoint2()))
            noLength(*entry.second);
    for (const auto& entry : building.GetAllTransitions())
        if (SamePoint(entry.second->GetPoint1(), entry.second->GetPoint2()))
            noLength(*entry.second);

    // The room "outside" (the last one, added around everything) is left out, and so is every
    // subroom whose outline could not be built (reported already).
    std::vector<const SubRoom*> subrooms;
    // Runs parallel to subrooms: entry i is the height of the room holding subroom i, so both
    // lists have to be filled in the same step.
    std::vector<double> elevations;
    for (size_t r2 = 0; r2 + 1 < rooms.size(); r2++) {
        for (const SubRoom* s : rooms[r2]->GetAllSubRooms()) {
            if (s->GetPolygon().empty())
                continue;
            subrooms.push_back(s);
            elevations.push_back(rooms[r2]->GetZPos());
        }
    }
    for (const SubRoom* s : subrooms) {
        const std::vector<Point>& outline = s->GetPolygon();
        // Starts with the first room so that the pointer is valid even if no id matches. The list
        // cannot be empty here, because the subrooms came from it.
        const Room* room = building.GetAllRooms()[0];
        for (const Room* candidate : rooms)
            if (candidate->GetID() == s->GetRoomID())
                room = candidate;
        // Both ends have to lie on this outline within the chaining tolerance; one end on it is
        // not enough. A door listed by two subrooms is tested against each of them.
        const auto offOutline = [&](const Crossing& door) {
            const double d1 = DistanceToOutline(outline, door.GetPoint1());
            const double d2 = DistanceToOutline(outline, door.GetPoint2());
            if (d1 <= kChainTolerance && d2 <= kChainTolerance)
                return;
            const std::string name = OutlineDiagnosis::DoorName(door);
            SetupProblem p = Problem(building, file, name, name, door.GetCaption());
            p.written = StringFormat("ERROR: \tgeometry file <%s>: %s is not on the outline of %s", file.c_str(),
                                     name.c_str(), Where(s).c_str());
            // The end farther away is the one named, since the other may well be in place. With d1
            // = 0 and d2 = 0.4 the second vertex is shown.
            const Point& far = d1 >= d2 ? door.GetPoint1() : door.GetPoint2();
            p.what = StringFormat("lies on no outline of %s <%s>: its end (%.2f, %.2f) is %.3f m from the outline "
                                  "(%.3f m from the nearest wall)",
                                  Where(s).c_str(), room->GetCaption().c_str(), far.GetX(), far.GetY(),
                                  std::max(d1, d2), OutlineDiagnosis::DistanceToWalls(*s, far));
            p.fix = "put the door's vertices on the two wall ends of its gap, or name the subroom whose outline "
                    "it lies on";
            At(p, far);
            r.Add(p);
        };
        for (const Crossing* c : s->GetAllCrossings())
            offOutline(*c);
        for (const Transition* t : s->GetAllTransitions())
            offOutline(*t);
        for (const Obstacle* o : s->GetAllObstacles()) {
            for (const Wall& w : o->GetAllWalls()) {
                if (InsideOrOn(outline, w.GetPoint1()) && InsideOrOn(outline, w.GetPoint2()))
                    continue;
                SetupProblem p = Problem(building, file, "", StringFormat("obstacle %d", o->GetId()), o->GetCaption());
                // An obstacle has no source line key in use here, so Problem was given an empty
                // one and the line of its subroom is filled in.
                p.line = building.GetSourceLine(StringFormat("subroom %d %d", s->GetRoomID(), s->GetSubRoomID()));
                p.written = StringFormat("ERROR: \tgeometry file <%s>: obstacle %d <%s> is not inside %s", file.c_str(),
                                         o->GetId(), o->GetCaption().c_str(), Where(s).c_str());
                p.what = StringFormat("is not inside %s <%s>", Where(s).c_str(), room->GetCaption().c_str());
                p.fix = "move the obstacle into its subroom, or into the subroom it stands in";
                // Shows an end that is outside: the second if the first is fine, otherwise the
                // first.
                At(p, InsideOrOn(outline, w.GetPoint1()) ? w.GetPoint2() : w.GetPoint1());
                r.Add(p);
                // One problem for each obstacle is enough; its other walls would mostly repeat it.
                break;
            }
        }
        const std::string subKey = StringFormat("subroom %d %d", s->GetRoomID(), s->GetSubRoomID());
        // The obstacles below are looked up with the same key, so their problems also point to the
        // line of the subroom.
        CheckOutline(building, file, subKey, Where(s), room->GetCaption(), s->GetAllWalls(), &outline, r);
        for (const Obstacle* o : s->GetAllObstacles())
            CheckOutline(building, file, subKey, StringFormat("obstacle %d", o->GetId()), o->GetCaption(),
                         o->GetAllWalls(), o->GetClosed() == 1.0 ? &o->GetPolygon() : nullptr, r);
        // Every wall is part of the outline: a wall off it (a hole drawn as a wall polygon) would
        // be left out of where pedestrians are placed and how they are routed.
        for (const Wall& w : s->GetAllWalls()) {
            // The ends alone do not suffice: in a 4 by 4 room a wall from (0,2) to (4,2) has both
            // ends on the outline, but its middle (2,2) is 2 m away from it.
            const Point middle = (w.GetPoint1() + w.GetPoint2()) * 0.5;
            if (DistanceToOutline(outline, w.GetPoint1()) <= kChainTolerance &&
                DistanceToOutline(outline, w.GetPoint2()) <= kChainTolerance &&
                DistanceToOutline(outline, middle) <= kChainTolerance)
                continue;
            SetupProblem p = Problem(building, file, subKey, Where(s), room->GetCaption());
            p.written = StringFormat("ERROR: \tgeometry file <%s>: the wall (%g, %g)-(%g, %g) of %s is not on its "
                                     "outline: a hole has to be an obstacle",
                                     file.c_str(), w.GetPoint1().GetX(), w.GetPoint1().GetY(), w.GetPoint2().GetX(),
                                     w.GetPoint2().GetY(), Where(s).c_str());
            p.what = "has a wall that is not on its outline";
            p.fix = "draw a hole as an obstacle, or join the wall to the outline";
            At(p, middle);
            r.Add(p);
            // Stops at the first such wall, because a hole drawn with four walls would otherwise
            // be reported four times.
            break;
        }
        // Two doors on one stretch of outline: neither could be passed as drawn.
        std::vector<const Crossing*> doors(s->GetAllCrossings().begin(), s->GetAllCrossings().end());
        // Crossings and transitions go into one list, so that a crossing overlapping a transition
        // is found as well.
        doors.insert(doors.end(), s->GetAllTransitions().begin(), s->GetAllTransitions().end());
        for (size_t i = 0; i < doors.size(); i++) {
            for (size_t j = i + 1; j < doors.size(); j++) {
                if (!OverlapAlong(doors[i]->GetPoint1(), doors[i]->GetPoint2(), doors[j]->GetPoint1(),
                                  doors[j]->GetPoint2()))
                    continue;
                const std::string first = OutlineDiagnosis::DoorName(*doors[i]);
                const std::string second = OutlineDiagnosis::DoorName(*doors[j]);
                // The later door of the pair carries the problem and the earlier one is named in
                // the text. Since j starts after i, a pair is reported once in a subroom.
                SetupProblem p = Problem(building, file, second, second, doors[j]->GetCaption());
                p.written = StringFormat("ERROR: \tgeometry file <%s>: %s and %s overlap on the outline of %s: doors "
                                         "may only touch",
                                         file.c_str(), first.c_str(), second.c_str(), Where(s).c_str());
                p.what = StringFormat("overlaps %s on the outline of %s", first.c_str(), Where(s).c_str());
                p.fix = "give each door its own gap in the wall";
                At(p, doors[j]->GetPoint1());
                r.Add(p);
            }
        }
    }
    for (size_t i = 0; i < subrooms.size(); i++) {
        // Stairs are left out of the comparison on both sides, as first and as second subroom of a
        // pair.
        if (dynamic_cast<const Stair*>(subrooms[i]) != nullptr)
            continue;
        for (size_t j = i + 1; j < subrooms.size(); j++) {
            // Heights are compared exactly, so rooms whose zpos differs by any amount count as
            // lying on different floors and may cover each other in plan.
            if (dynamic_cast<const Stair*>(subrooms[j]) != nullptr || elevations[i] != elevations[j])
                continue;
            if (!Overlap(subrooms[i]->GetPolygon(), subrooms[j]->GetPolygon()))
                continue;
            const std::string key = StringFormat("subroom %d %d", subrooms[j]->GetRoomID(), subrooms[j]->GetSubRoomID());
            SetupProblem p = Problem(building, file, key, Where(subrooms[j]), "");
            p.written = StringFormat("ERROR: \tgeometry file <%s>: %s and %s overlap: subrooms of one floor may only "
                                     "touch",
                                     file.c_str(), Where(subrooms[i]).c_str(), Where(subrooms[j]).c_str());
            p.what = StringFormat("overlaps %s: subrooms of one floor may only touch", Where(subrooms[i]).c_str());
            p.fix = "move the shared walls onto one line, or give the rooms different zpos if they are on "
                    "different floors";
            At(p, subrooms[j]->GetCentroid());
            r.Add(p);
        }
    }
}

// Searches backwards from the exits instead of once from each occupied subroom, so a single pass
// tells which subrooms have a way out. It reads the open state of the transitions, so the traffic
// file has to be applied before. occupied holds pairs of room id and subroom id.
void BuildingCheck::CheckExits(RunContext& context, const Building& building, const std::string& file,
                               const std::set<std::pair<int, int>>& occupied, CheckReport* report)
{
    CheckReport fatal(context);
    CheckReport& r = report != nullptr ? *report : fatal;
    const std::vector<Room*>& rooms = building.GetAllRooms();
    // Subrooms by (room id, subroom id), joined by crossings and open transitions; the
    // search starts at every subroom with an open exit.
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> next;
    std::vector<std::pair<int, int>> reached;
    const auto key = [](const SubRoom* s) { return std::make_pair(s->GetRoomID(), s->GetSubRoomID()); };
    for (const auto& entry : building.GetAllCrossings()) {
        const Crossing* c = entry.second;
        // A link needs a subroom at both ends. It is entered in both directions because the search
        // may come from either side.
        if (c->GetSubRoom1() != nullptr && c->GetSubRoom2() != nullptr) {
            next[key(c->GetSubRoom1())].push_back(key(c->GetSubRoom2()));
            next[key(c->GetSubRoom2())].push_back(key(c->GetSubRoom1()));
        }
    }
    bool anyExit = false;
    for (const auto& entry : building.GetAllTransitions()) {
        const Transition* t = entry.second;
        // A closed transition neither joins two subrooms nor counts as an exit.
        if (!t->IsOpen())
            continue;
        if (t->GetSubRoom1() != nullptr && t->GetSubRoom2() != nullptr) {
            next[key(t->GetSubRoom1())].push_back(key(t->GetSubRoom2()));
            next[key(t->GetSubRoom2())].push_back(key(t->GetSubRoom1()));
        } else if (t->IsExit() && (t->GetSubRoom1() != nullptr || t->GetSubRoom2() != nullptr)) {
            anyExit = true;
            // An exit has a subroom on one side, which may be either one, so the side that is not
            // null becomes a starting point.
            reached.push_back(key(t->GetSubRoom1() != nullptr ? t->GetSubRoom1() : t->GetSubRoom2()));
        }
    }
    // The starting points count as seen from the outset, so the search does not add them again.
    std::set<std::pair<int, int>> seen(reached.begin(), reached.end());
    // Each subroom is added at most once, so the loop ends even if the doors form a ring. If A has
    // the exit and joins B, and B joins C, then A brings in B, B brings in C, and nothing is left.
    while (!reached.empty()) {
        const std::pair<int, int> at = reached.back();
        reached.pop_back();
        // operator[] creates an empty list for a subroom without links, so the inner loop does
        // nothing for it.
        for (const auto& other : next[at])
            if (seen.insert(other).second)
                reached.push_back(other);
    }
    // Reported once for the building, and the return avoids a further problem for each occupied
    // subroom. With nobody placed, the loop below writes warnings instead.
    if (!anyExit && !occupied.empty()) {
        SetupProblem p;
        p.file = file;
        p.element = "geometry";
        p.caption = building.GetCaption();
        p.what = "has no open exit: nobody can leave the building";
        p.fix = "add a transition to the outside (room2_id -1) in a gap of an outer wall, or open a closed one "
                "in the traffic file";
        r.Add(p);
        return;
    }
    // Leaves out the last room, "outside", which lies beyond the exits and is not itself searched
    // for one.
    for (size_t i = 0; i + 1 < rooms.size(); i++) {
        for (const SubRoom* s : rooms[i]->GetAllSubRooms()) {
            if (seen.count(key(s)) != 0)
                continue;
            // A cut-off subroom matters only if someone starts in it; otherwise a warning is
            // written and the run can go on.
            if (occupied.count(key(s)) == 0) {
                context.Log().Write("WARNING: 	%s: %s <%s>: no exit can be reached from it (nobody starts there)",
                           file.c_str(), Where(s).c_str(), rooms[i]->GetCaption().c_str());
                continue;
            }
            SetupProblem p = Problem(building, file, StringFormat("subroom %d %d", s->GetRoomID(), s->GetSubRoomID()),
                                     Where(s), rooms[i]->GetCaption());
            p.what = "no exit can be reached from it, but pedestrians start there";
            p.fix = "add a door (crossing or transition) towards a room that leads out, or an exit of its own";
            // The centroid is asked for only where there is an outline; otherwise the problem goes
            // without a position.
            if (!s->GetPolygon().empty())
                At(p, s->GetCentroid());
            r.Add(p);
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
        // A help line without a subroom skips the test for being inside but still has its length
        // and id checked.
        const SubRoom* s = h->GetSubRoom();
        // The middle is tested because a room need not be convex: in an L-shaped room a line may
        // have one end in each arm and its middle outside, in the notch.
        if (s != nullptr && (!InsideOrOn(s->GetPolygon(), h->GetPoint1()) ||
                             !InsideOrOn(s->GetPolygon(), h->GetPoint2()) ||
                             !InsideOrOn(s->GetPolygon(), (h->GetPoint1() + h->GetPoint2()) * 0.5)))
            Fatal("ERROR: \trouting file <%s>: help line %d is not inside %s", file.c_str(), entry.first,
                  Where(s).c_str());
        // Building::AddHline compares help lines only with each other, and Building::GetGoal
        // searches the doors first, so a shared id would lead to the door.
        if (building.GetAllCrossings().count(entry.first) != 0 || building.GetAllTransitions().count(entry.first) != 0)
            Fatal("ERROR: \trouting file <%s>: help line %d has the id of a door: help lines and doors are "
                  "found by id, so their ids have to differ",
                  file.c_str(), entry.first);
    }
}

void BuildingCheck::CheckGoals(const Building& building, const std::vector<const Pedestrian*>& peds,
                               const std::string& file)
{
    const std::map<int, Transition*>& transitions = building.GetAllTransitions();
    for (const Pedestrian* ped : peds) {
        const int goal = ped->GetFinalDestination();
        // -1 means that no particular goal was set, so there is nothing to look up.
        if (goal == -1)
            continue;
        const auto t = transitions.find(goal);
        // The end test has to come first, since t may not be followed when the id is unknown. A
        // transition between two rooms exists in the map but is refused as well.
        if (t == transitions.end() || !t->second->IsExit())
            Fatal("ERROR: \tpersons file <%s>: the goal <%d> of pedestrian %d is not an exit: a goal has "
                  "to be the id of a transition to the outside",
                  file.c_str(), goal, ped->GetID());
    }
}

// Tests the obstacles' insides first, then the walls of the subroom, then the walls of the
// obstacles, so a point inside a closed obstacle and close to its wall gets the message about the
// inside.
void BuildingCheck::CheckStartPoint(const SubRoom& subroom, const Point& p, int id, const std::string& personsFile)
{
    for (const Obstacle* o : subroom.GetAllObstacles())
        if (o->GetClosed() == 1.0 && IsInPolygon(o->GetPolygon(), p))
            Fatal("ERROR: \tpersons file <%s>: the start position (%g, %g) of pedestrian %d lies inside the closed "
                  "obstacle %d <%s>",
                  personsFile.c_str(), p.GetX(), p.GetY(), id, o->GetId(), o->GetCaption().c_str());
    // Strictly less than the tolerance: 0.009 m from a wall is refused, 0.02 m is accepted. The
    // body radius of the pedestrian plays no part here.
    const auto onWall = [&](const Wall& w) { return DistanceToSegment(w.GetPoint1(), w.GetPoint2(), p) < kOnWall; };
    for (const Wall& w : subroom.GetAllWalls())
        if (onWall(w))
            Fatal("ERROR: \tpersons file <%s>: the start position (%g, %g) of pedestrian %d lies on a wall of %s",
                  personsFile.c_str(), p.GetX(), p.GetY(), id, Where(&subroom).c_str());
    // Goes over the obstacles a second time, now including open ones, which have walls but no
    // inside. For closed ones it catches a point just outside the wall.
    for (const Obstacle* o : subroom.GetAllObstacles())
        for (const Wall& w : o->GetAllWalls())
            if (onWall(w))
                Fatal("ERROR: \tpersons file <%s>: the start position (%g, %g) of pedestrian %d lies on a wall of the "
                      "obstacle %d <%s>",
                      personsFile.c_str(), p.GetX(), p.GetY(), id, o->GetId(), o->GetCaption().c_str());
}
