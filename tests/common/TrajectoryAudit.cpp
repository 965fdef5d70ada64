/*
 * Loads a geometry into outlines, barriers and open exits, then measures trajectory text against
 * them frame by frame. The WalkableArea constructor copies the shapes out of a temporary building,
 * so the later queries work on plain points. AuditTrajectories scans the text with Find and
 * ReadAttribute, carries the positions of one frame over to the next and fills an AuditResult,
 * which WallCrossers and Summary condense. Coordinates in the text are divided by 100 to get the
 * metres of the geometry side.
 */
#include "common/TrajectoryAudit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "building/Building.h"
#include "building/Obstacle.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "geometry/Wall.h"
#include "agent/RoutingEngine.h"
#include "routing/RoutingLoader.h"
#include "common/TestLog.h"

namespace {

// Even-odd rule.
bool Contains(const std::vector<Point>& polygon, const Point& p)
{
    // Edges run from vertex j to vertex i, beginning with the closing edge from the last vertex to
    // the first. An empty polygon skips the loop, so the wrapped-around size() - 1 is not used as
    // an index.
    bool in = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
        // A vertex at p's height counts as below it, so an outline passing through that vertex
        // toggles once, not twice. A horizontal edge fails this test, which keeps the division by
        // the height difference away from zero.
        if ((a.GetY() > p.GetY()) != (b.GetY() > p.GetY()) &&
            p.GetX() < (b.GetX() - a.GetX()) * (p.GetY() - a.GetY()) / (b.GetY() - a.GetY()) + a.GetX())
            in = !in;
    }
    return in;
}

double SegmentDistance(const Point& a, const Point& b, const Point& p)
{
    const double dx = b.GetX() - a.GetX(), dy = b.GetY() - a.GetY();
    const double len2 = dx * dx + dy * dy;
    // Position of p's projection along the segment as a fraction of its length; a segment of zero
    // length takes t = 0. With a = (0,0), b = (4,0) and p = (6,0), t is 1.5, gets clamped to 1,
    // and the distance is 2.
    double t = len2 > 0 ? ((p.GetX() - a.GetX()) * dx + (p.GetY() - a.GetY()) * dy) / len2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.GetX() - a.GetX() - t * dx, p.GetY() - a.GetY() - t * dy);
}

// Distance to the outline.
double Distance(const std::vector<Point>& polygon, const Point& p)
{
    double best = HUGE_VAL;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
        best = std::min(best, SegmentDistance(polygon[j], polygon[i], p));
    return best;
}

// Signed distance of p from the line through a and b (positive on the left).
double Side(const Point& a, const Point& b, const Point& p)
{
    const double dx = b.GetX() - a.GetX(), dy = b.GetY() - a.GetY();
    const double len = std::hypot(dx, dy);
    // Cross product divided by the length: a = (0,0), b = (2,0), p = (1,3) gives (2 * 3 - 0 * 1) /
    // 2 = 3. When a and b coincide this is 0/0, a NaN that fails the comparisons in Crosses.
    return (dx * (p.GetY() - a.GetY()) - dy * (p.GetX() - a.GetX())) / len;
}

// The number after name=" in text from at on; false when it is missing or not finite.
// The first occurrence of needle in [from, limit), or null. Bounded, unlike strstr, whose
// sanitizer interceptor measures the whole rest of the text at every call.
const char* Find(const char* from, const char* limit, std::string_view needle)
{
    // A start at the limit ends a scan: after a last frame without closing tag, the callers
    // continue from the end of the text.
    if (from == nullptr || from >= limit)
        return nullptr;
    const std::string_view text(from, static_cast<size_t>(limit - from));
    const size_t at = text.find(needle);
    return at == std::string_view::npos ? nullptr : from + at;
}

bool ReadAttribute(const char* at, const char* end, const char* name, double& value)
{
    const char* found = Find(at, end, name);
    if (found == nullptr)
        return false;
    char* stop = nullptr;
    // name includes the opening quote, so the number starts right behind the match. strtod knows
    // no limit and relies on the null that c_str() puts behind the text.
    value = std::strtod(found + std::strlen(name), &stop);
    // stop stays at the start when no number was read, and the closing quote has to follow at
    // once. strtod also accepts nan and inf, hence the last test.
    return stop != found + std::strlen(name) && *stop == '"' && std::isfinite(value);
}

} // namespace

WalkableArea::WalkableArea(const std::string& geometry, const std::string& traffic)
{
    // Lives only as long as the constructor runs, so everything needed later is copied into the
    // members as points.
    Building building{TestContext()};
    building.LoadBuilding(geometry);
    building.InitGeometry();
    // Has to come before the transitions are sorted below, because IsOpen() decides there between
    // barrier and exit.
    if (!traffic.empty())
        RoutingLoader(TestContext(), building, nullptr).LoadTraffic(traffic);
    for (const Room* room : building.GetAllRooms())
        for (const SubRoom* sub : room->GetAllSubRooms()) {
            _areas.push_back(sub->GetPolygon());
            for (const Wall& wall : sub->GetAllWalls())
                _barriers.push_back({wall.GetPoint1(), wall.GetPoint2()});
            for (const Obstacle* obstacle : sub->GetAllObstacles()) {
                // Only a closed obstacle takes area away, but the walls of an open one are
                // barriers too.
                if (obstacle->GetClosed() == 1)
                    _obstacles.push_back(obstacle->GetPolygon());
                for (const Wall& wall : obstacle->GetAllWalls())
                    _barriers.push_back({wall.GetPoint1(), wall.GetPoint2()});
            }
        }
    for (const auto& entry : building.GetAllTransitions()) {
        const Transition* t = entry.second;
        const Segment s{t->GetPoint1(), t->GetPoint2()};
        // A closed exit is a barrier, not an exit. An open transition that is no exit goes into
        // neither list, so moves through it are free.
        if (!t->IsOpen())
            _barriers.push_back(s);
        else if (t->IsExit())
            _exits.push_back(s);
    }
}

double WalkableArea::Outside(const Point& p) const
{
    // The nearest area decides, and a point inside one of them gets 0. Without any area the result
    // stays HUGE_VAL.
    double outside = HUGE_VAL;
    for (const auto& area : _areas)
        outside = std::min(outside, Contains(area, p) ? 0.0 : Distance(area, p));
    // An obstacle stands inside a subroom outline, where the loop above gives 0. A point 0.3 m
    // deep in it counts as 0.3 m outside.
    for (const auto& obstacle : _obstacles)
        if (Contains(obstacle, p))
            outside = std::max(outside, Distance(obstacle, p));
    return outside;
}

double WalkableArea::DistanceToOpenExit(const Point& p) const
{
    // Stays HUGE_VAL without open exits, so that with a finite reach the audit counts every
    // disappearance as away from an exit.
    double best = HUGE_VAL;
    for (const Segment& s : _exits)
        best = std::min(best, SegmentDistance(s.a, s.b, p));
    return best;
}

double WalkableArea::DistanceToBarrier(const Point& p) const
{
    double best = HUGE_VAL;
    for (const Segment& s : _barriers)
        best = std::min(best, SegmentDistance(s.a, s.b, p));
    return best;
}

bool WalkableArea::Crosses(const Point& a, const Point& b) const
{
    for (const Segment& s : _barriers) {
        // Strictly opposite signs are needed: an end point exactly on the line gives 0 and makes
        // no crossing.
        const double sa = Side(s.a, s.b, a), sb = Side(s.a, s.b, b);
        if (!((sa > 0 && sb < 0) || (sa < 0 && sb > 0)))
            continue;
        // Where the move meets the barrier's line: within the barrier's ends? A path between
        // two frames that went round an end of the barrier has a chord meeting the line at most
        // the chord's length beyond that end: only a meeting farther inside is a crossing.
        const double t = sa / (sa - sb);
        // Sides 0.3 and -0.1 give t = 0.3 / 0.4 = 0.75, three quarters of the way from a to b.
        const Point meet(a.GetX() + (b.GetX() - a.GetX()) * t, a.GetY() + (b.GetY() - a.GetY()) * t);
        const double fromA = std::hypot(meet.GetX() - s.a.GetX(), meet.GetY() - s.a.GetY());
        const double fromB = std::hypot(meet.GetX() - s.b.GetX(), meet.GetY() - s.b.GetY());
        const double length = std::hypot(s.b.GetX() - s.a.GetX(), s.b.GetY() - s.a.GetY());
        const double chord = std::hypot(b.GetX() - a.GetX(), b.GetY() - a.GetY());
        // The two distances add up to the length only between the barrier's ends; the factor
        // leaves room for rounding. A 0.5 m move meeting a 2 m wall 0.4 m from one end is no
        // crossing, at 0.7 m it is.
        if (fromA + fromB <= length * (1 + 1e-12) && fromA > chord && fromB > chord)
            return true;
    }
    return false;
}

std::set<int> AuditResult::WallCrossers() const
{
    // A union by id, so an agent found in several ways counts once.
    std::set<int> all = outsideAgents;
    all.insert(crossingAgents.begin(), crossingAgents.end());
    all.insert(vanishedAway.begin(), vanishedAway.end());
    return all;
}

std::string AuditResult::Summary() const
{
    std::string worst = outsidePositions > 0 ? " (worst " + std::to_string(worstOutside) + " m, " + worstAt + ")" : "";
    return std::to_string(frames) + " frames, " + std::to_string(positions) + " positions: " +
           std::to_string(WallCrossers().size()) + " agents through walls (" +
           std::to_string(outsideAgents.size()) + " outside the walkable area in " +
           std::to_string(outsidePositions) + " positions" + worst + ", " +
           std::to_string(crossingAgents.size()) + " moved across a barrier, " +
           std::to_string(vanishedAway.size()) + " vanished away from an open exit), " +
           std::to_string(vanishedAtExit.size()) + " left at an exit, " + std::to_string(lastFrame.size()) +
           " in the last frame, " + std::to_string(countRises) + " count rises, " +
           std::to_string(newAgents) + " new agents, " + std::to_string(unreadable) + " unreadable";
}

std::vector<std::map<int, Point>> FramePositions(const std::string& trajectories)
{
    std::vector<std::map<int, Point>> frames;
    const char* text = trajectories.c_str();
    const char* const textEnd = text + trajectories.size();
    for (const char* at = Find(text, textEnd, "<frame ID="); at != nullptr;) {
        const char* end = Find(at, textEnd, "</frame>");
        // A frame cut off before its closing tag runs to the end of the text.
        if (end == nullptr)
            end = textEnd;
        // Added before any agent is read, so a frame without agents keeps its place and the index
        // stays the frame's position in the text.
        std::map<int, Point>& current = frames.emplace_back();
        for (const char* agent = Find(at, end, "<agent ID=\""); agent != nullptr;
             agent = Find(agent + 1, end, "<agent ID=\"")) {
            double x = 0, y = 0;
            // An entry without two finite numbers is left out silently here, whereas
            // AuditTrajectories counts it.
            if (ReadAttribute(agent, end, "xPos=\"", x) && ReadAttribute(agent, end, "yPos=\"", y))
                current[std::atoi(agent + std::strlen("<agent ID=\""))] = Point(x / 100, y / 100);
        }
        at = Find(end, textEnd, "<frame ID=");
    }
    return frames;
}

AuditResult AuditTrajectories(const WalkableArea& area, const std::string& trajectories,
                              double tolerance, double reach)
{
    AuditResult r;
    std::map<int, Point> previous;
    const char* text = trajectories.c_str();
    const char* const textEnd = text + trajectories.size();
    const char* at = Find(text, textEnd, "<frame ID=");
    // Marks that no frame came before, so the first one cannot count as a rise.
    long previousCount = -1;
    while (at != nullptr) {
        const char* end = Find(at, textEnd, "</frame>");
        if (end == nullptr)
            end = textEnd;
        std::map<int, Point> current;
        for (const char* agent = Find(at, end, "<agent ID=\""); agent != nullptr;
             agent = Find(agent + 1, end, "<agent ID=\"")) {
            const int id = std::atoi(agent + std::strlen("<agent ID=\""));
            double x = 0, y = 0;
            if (!ReadAttribute(agent, end, "xPos=\"", x) || !ReadAttribute(agent, end, "yPos=\"", y)) {
                ++r.unreadable;
                continue;
            }
            const Point p(x / 100, y / 100);
            ++r.positions;
            current[id] = p;
            const double out = area.Outside(p);
            if (out > tolerance) {
                ++r.outsidePositions;
                r.outsideAgents.insert(id);
                if (out > r.worstOutside) {
                    r.worstOutside = out;
                    // The frame number is counted from 0 in text order, not taken from the ID
                    // attribute.
                    r.worstAt = "frame " + std::to_string(r.frames) + " agent " + std::to_string(id);
                }
            }
            const auto before = previous.find(id);
            // Only the frame directly before is compared, so an agent that was gone for a frame
            // has no move to test and counts as new again.
            if (before != previous.end()) {
                if (area.Crosses(before->second, p))
                    r.crossingAgents.insert(id);
            } else if (r.frames > 0) {
                ++r.newAgents;
            }
        }
        // Judged by the last position known. An agent whose entry is unreadable in this frame is
        // missing from current and counts as gone too.
        for (const auto& [id, p] : previous)
            if (current.count(id) == 0)
                (area.DistanceToOpenExit(p) > reach ? r.vanishedAway : r.vanishedAtExit).insert(id);
        const long count = static_cast<long>(current.size());
        if (previousCount >= 0 && count > previousCount)
            ++r.countRises;
        previousCount = count;
        previous = std::move(current);
        ++r.frames;
        at = Find(end, textEnd, "<frame ID=");
    }
    // After the loop previous holds the last frame, or nothing when the text has no frames.
    for (const auto& entry : previous)
        r.lastFrame.insert(entry.first);
    return r;
}
