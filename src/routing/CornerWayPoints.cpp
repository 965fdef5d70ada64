#include "routing/CornerWayPoints.h"

#include <cmath>

#include "building/Building.h"
#include "building/Hline.h"
#include "building/Obstacle.h"
#include "building/SubRoom.h"

namespace {

// Unit vector of p, or (0, 0) for a null vector.
Point Unit(const Point& p)
{
    const double n = p.Norm();
    return n > 0.0 ? p / n : Point(0.0, 0.0);
}

// Twice the signed area of the polygon (positive when counter-clockwise).
double SignedArea2(const std::vector<Point>& polygon)
{
    double area = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        area += a.GetX() * b.GetY() - b.GetX() * a.GetY();
    }
    return area;
}

// For every corner of the polygon that bulges towards the walkable side (outward corners of
// an obstacle, inward corners of an outline), the point kClearance off it along its bisector.
// outline: true for the subroom's outline (walkable inside), false for an obstacle.
void CornerPoints(const std::vector<Point>& polygon, bool outline, std::vector<Point>& out)
{
    const size_t n = polygon.size();
    if (n < 3)
        return;
    const double orientation = SignedArea2(polygon) > 0.0 ? 1.0 : -1.0;
    for (size_t i = 0; i < n; ++i) {
        const Point& prev = polygon[(i + n - 1) % n];
        const Point& v = polygon[i];
        const Point& next = polygon[(i + 1) % n];
        const Point in = v - prev;
        const Point on = next - v;
        const double turn = (in.GetX() * on.GetY() - in.GetY() * on.GetX()) * orientation;
        // A left turn on a counter-clockwise walk is a convex corner of the polygon: it bulges
        // out of an obstacle into the floor, but out of the floor for an outline.
        if (std::fabs(turn) < 1e-12 || (turn > 0.0) == outline)
            continue;
        const Point bisector = Unit(Unit(v - prev) + Unit(v - next));
        if (bisector.Norm() == 0.0)
            continue;
        out.push_back(v + bisector * CornerWayPoints::kClearance);
    }
}

} // namespace

CornerWayPoints::CornerWayPoints(SubRoom* subroom, Building* building) : _subroom(subroom)
{
    std::vector<Point> candidates;
    CornerPoints(subroom->GetPolygon(), true, candidates);
    for (const Obstacle* obstacle : subroom->GetAllObstacles())
        if (obstacle->GetClosed() == 1)
            CornerPoints(obstacle->GetPolygon(), false, candidates);

    // Only points on the floor: inside the outline, outside every closed obstacle.
    for (const Point& p : candidates) {
        bool free = subroom->IsInSubRoom(p);
        for (const Obstacle* obstacle : subroom->GetAllObstacles())
            free = free && !(obstacle->GetClosed() == 1 && obstacle->Contains(p));
        if (free)
            _points.push_back(p);
    }

    for (const Point& p : _points) {
        // Across the direction from the nearest corner, which is the bisector's.
        auto line = std::make_unique<Hline>();
        line->SetUniqueID(building->TakeLineID());
        Point along(1.0, 0.0);
        double nearest = HUGE_VAL;
        for (const Point& corner : subroom->GetPolygon())
            if ((corner - p).Norm() < nearest) {
                nearest = (corner - p).Norm();
                along = Unit(p - corner);
            }
        for (const Obstacle* obstacle : subroom->GetAllObstacles())
            for (const Point& corner : obstacle->GetPolygon())
                if ((corner - p).Norm() < nearest) {
                    nearest = (corner - p).Norm();
                    along = Unit(p - corner);
                }
        const Point across(-along.GetY(), along.GetX());
        line->SetPoint1(p - across * (kLineLength / 2));
        line->SetPoint2(p + across * (kLineLength / 2));
        line->SetSubRoom(subroom);
        line->SetCaption("way point");
        _lines.push_back(std::move(line));
    }

    _edges.assign(_points.size(), std::vector<double>(_points.size(), -1.0));
    for (size_t i = 0; i < _points.size(); ++i)
        for (size_t j = i + 1; j < _points.size(); ++j)
            if (subroom->IsVisible(_points[i], _points[j], false))
                _edges[i][j] = _edges[j][i] = (_points[i] - _points[j]).Norm();
}

CornerWayPoints::~CornerWayPoints() = default;

bool CornerWayPoints::HasLine(int uniqueID) const
{
    for (const auto& line : _lines)
        if (line->GetUniqueID() == uniqueID)
            return true;
    return false;
}

int CornerWayPoints::FirstTowards(const Point& from, const std::function<double(const Point&)>& leave) const
{
    // Dijkstra over the way points, started from every point `from` sees; each node remembers
    // the first way point of its path.
    const size_t n = _points.size();
    std::vector<double> dist(n, HUGE_VAL);
    std::vector<int> first(n, -1);
    std::vector<bool> done(n, false);
    for (size_t i = 0; i < n; ++i)
        if (_subroom->IsVisible(from, _points[i], false)) {
            dist[i] = (_points[i] - from).Norm();
            first[i] = static_cast<int>(i);
        }
    int best = -1;
    double bestCost = HUGE_VAL;
    for (size_t round = 0; round < n; ++round) {
        int u = -1;
        for (size_t i = 0; i < n; ++i)
            if (!done[i] && dist[i] < HUGE_VAL && (u < 0 || dist[i] < dist[static_cast<size_t>(u)]))
                u = static_cast<int>(i);
        if (u < 0 || dist[static_cast<size_t>(u)] >= bestCost)
            break;
        const size_t k = static_cast<size_t>(u);
        done[k] = true;
        const double out = leave(_points[k]);
        if (out >= 0.0 && dist[k] + out < bestCost) {
            bestCost = dist[k] + out;
            best = first[k];
        }
        for (size_t j = 0; j < n; ++j)
            if (!done[j] && _edges[k][j] >= 0.0 && dist[k] + _edges[k][j] < dist[j]) {
                dist[j] = dist[k] + _edges[k][j];
                first[j] = first[k];
            }
    }
    return best;
}
