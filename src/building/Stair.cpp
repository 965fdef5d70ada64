/*
 * Joins the loose walls and doors of a stair into an outline of four corners and answers position
 * and height questions on it. ConvertLineToPoly has to run first, because the containment test,
 * the label position and the polyline all read the polygon it stores. The floor height does not
 * use the polygon: it depends only on the two end markers and their elevations.
 */
#include "building/Stair.h"

#include <cmath>
#include <cstdlib>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "geometry/Line.h"
#include "geometry/PolygonTools.h"

namespace {

const double kWidening = 0.01;       // metres added at both ends of each short side

// The turn at b from c to a is no corner: the pieces are collinear within 0.1 in |cos|.
bool IsCorner(const Point& c, const Point& b, const Point& a)
{
    const Point u = c - b;
    const Point v = a - b;
    const double cosine = u.ScalarP(v) / (u.Norm() * v.Norm());
    // A bend of 20 degrees gives |cos| 0.94 and is merged into the side; one of 30 degrees gives
    // 0.87 and counts as a corner.
    return !(std::fabs(std::fabs(cosine) - 1.0) < 0.1);
}

}

Stair::Stair() : NormalSubRoom(), _up(), _down() {}

Stair::~Stair() = default;

std::string Stair::WriteSubRoom() const
{
    std::string geometry;
    for (const Wall& wall : GetAllWalls())
        geometry += wall.Write();
    // Metres times 100: the geometry text is in centimetres.
    geometry += StringFormat(
        "\t\t<sphere centerX=\"%.2f\" centerY=\"%.2f\" centerZ=\"0\" radius=\"20\" color=\"100\" />\n",
        _up.GetX() * 100.0, _up.GetY() * 100.0);
    const Point centroid = GetCentroid();
    geometry += StringFormat(
        "\t\t<label centerX=\"%.2f\" centerY=\"%.2f\" centerZ=\"0\" text=\"%d\" color=\"100\" />\n",
        centroid.GetX() * 100.0, centroid.GetY() * 100.0, GetSubRoomID());
    return geometry;
}

void Stair::WriteToErrorLog(OutputHandler& log) const
{
    log.Write("\t\tStair:\n");
    for (const Wall& wall : GetAllWalls())
        log.Write("\t\t\tWall (%f, %f) -- (%f, %f)", wall.GetPoint1().GetX(),
                   wall.GetPoint1().GetY(), wall.GetPoint2().GetX(), wall.GetPoint2().GetY());
    log.Write("\t\t\tSubRoom %d Room %d, up (%f, %f), down (%f, %f)", GetSubRoomID(), GetRoomID(),
               _up.GetX(), _up.GetY(), _down.GetX(), _down.GetY());
}

std::string Stair::WritePolyLine() const
{
    std::string polyline = "\t<Obstacle closed=\"1\" boundingbox=\"0\" class=\"1\">\n";
    for (const Point& p : GetPolygon())
        polyline += StringFormat("\t\t<Vertex p_x = \"%.2f\" p_y = \"%.2f\"/>\n", p.GetX(), p.GetY());
    polyline += "\t</Obstacle>\n";
    return polyline;
}

void Stair::ConvertLineToPoly(OutputHandler& /*log*/, const std::vector<Line*>& goals)
{
    std::vector<const Line*> candidates;
    for (const Wall& wall : GetAllWalls())
        candidates.push_back(&wall);
    // Doors fill the gaps the walls leave, so the chain needs both to close.
    candidates.insert(candidates.end(), goals.begin(), goals.end());
    if (candidates.empty()) {
        Fatal("ERROR: \tStair::ConvertLineToPoly(): Stair %d Room %d has no walls",
              GetSubRoomID(), GetRoomID());
    }

    // The walk leaves the first segment at its first point, away from its second, so it has gone
    // round once b arrives at end.
    const Point start = candidates.front()->GetPoint1();
    const Point end = candidates.front()->GetPoint2();
    candidates.erase(candidates.begin());
    Point b = start; // current vertex
    Point c = end;   // previous corner
    std::vector<Point> corners;

    while (!candidates.empty()) {
        bool found = false;
        Point a;
        for (size_t i = 0; i < candidates.size(); ++i) {
            const Line* line = candidates[i];
            if ((line->GetPoint1() - b).Norm() < kChainTolerance)
                a = line->GetPoint2();
            else if ((line->GetPoint2() - b).Norm() < kChainTolerance)
                a = line->GetPoint1();
            else
                continue;
            // Each segment is used once; left in the list, the one just walked would match again
            // and lead back.
            candidates.erase(candidates.begin() + static_cast<long>(i));
            found = true;
            break;
        }
        if (!found)
            break;
        // c moves only at corners, so a side made of several pieces is measured from the corner
        // where it began.
        if (IsCorner(c, b, a)) {
            corners.push_back(b);
            c = b;
        }
        b = a;
    }

    if ((b - end).Norm() >= kChainTolerance) {
        Fatal("ERROR: \tStair::ConvertLineToPoly(): SubRoom %d Room %d Anfangspunkt ungleich "
              "Endpunkt!!!\n\t(%f, %f) != (%f, %f)\n",
              GetSubRoomID(), GetRoomID(), end.GetX(), end.GetY(), b.GetX(), b.GetY());
    }
    // The corner at the far end of the first segment is still untested. With a first wall from P0
    // to P1 of a rectangle P0 P1 P2 P3, the loop collects P0, P3, P2 and this adds P1.
    if (IsCorner(c, b, start))
        corners.push_back(b);

    if (corners.size() != 4) {
        Fatal("ERROR: \tStair::ConvertLineToPoly(): Stair %d Room %d ist kein Viereck!!!\n"
              "Anzahl Ecken: %d\n",
              GetSubRoomID(), GetRoomID(), static_cast<int>(corners.size()));
    }

    // Widen the stair across its long sides: each short side grows at both ends.
    if ((corners[0] - corners[1]).Norm() > 0.9 && (corners[1] - corners[2]).Norm() > 0.9) {
        // Works on the corners in place, so later rounds see points already moved. A stair of 1.2
        // by 3 becomes 1.22 by 3: the rounds starting on a short side push the two long sides out
        // by 0.01 each, the other two change nothing.
        for (int i = 0; i < 4; ++i) {
            const Point p0 = corners[i % 4];
            const Point p1 = corners[(i + 1) % 4];
            const Point p2 = corners[(i + 2) % 4];
            const Point p3 = corners[(i + 3) % 4];
            if ((p1 - p0).Norm() < (p2 - p1).Norm()) {
                corners[(i + 1) % 4] = p1 + (p1 - p0).Normalized() * kWidening;
                corners[(i + 2) % 4] = p2 + (p2 - p3).Normalized() * kWidening;
            }
        }
    }
    SetPolygon(corners);
}

bool Stair::IsInSubRoom(const Point& p) const
{
    const std::vector<Point>& polygon = GetPolygon();
    const size_t n = polygon.size();
    if (n == 0)
        return false;
    int passed = 0;
    for (size_t i = 0; i < n; ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % n];
        if (Line::IsInLine(a, b, Line::LotPoint(a, b, p)))
            ++passed;
    }
    // In a 1.2 by 3 rectangle at the origin, the point (2, 1) has its feet inside the two long
    // sides but outside the two short ones, so it counts 2 and is rejected.
    return passed == 4;
}

double Stair::GetFloorElevation(const Point& p) const
{
    const Point axis = _up - _down;
    const double length2 = axis.NormSquare();
    // Coincident markers give no direction to project on; this avoids the division by zero and
    // returns the lower elevation.
    if (!(length2 > 0.0))
        return _zDown;
    // Projects p on the axis: s is 0 at the down marker and 1 at the up marker. With markers 4 m
    // apart, elevations 0 and 3, and p 1 m along, s is 4 / 16 = 0.25 and the floor is at 0.75.
    double s = (p - _down).ScalarP(axis) / length2;
    s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
    return _zDown + s * (_zUp - _zDown);
}
