/*
 * Turns the loose walls and doors of a floor area into one closed outline, and uses that outline
 * for point tests and text output. ConvertLineToPoly has to succeed first, because it stores the
 * polygon that IsInSubRoom and WritePolyLine read. The two geometry writers return strings, while
 * the error log writer sends its lines straight to the handler.
 */
#include "building/NormalSubRoom.h"

#include <cstdlib>
#include <initializer_list>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "geometry/Line.h"
#include "building/Crossing.h"
#include "building/Obstacle.h"
#include "building/Transition.h"
#include "geometry/PolygonTools.h"

NormalSubRoom::NormalSubRoom() : SubRoom() {}

NormalSubRoom::~NormalSubRoom() = default;

std::string NormalSubRoom::WriteSubRoom() const
{
    std::string geometry;
    for (const Wall& wall : GetAllWalls())
        geometry += wall.Write();
    const Point centroid = GetCentroid();
    // Coordinates are multiplied by 100 for the label, so a centroid at x = 2.5 is written as
    // 250.00; WritePolyLine leaves its vertices unscaled.
    geometry += StringFormat(
        "\t\t<label centerX=\"%.2f\" centerY=\"%.2f\" centerZ=\"0\" text=\"%d\" color=\"100\" />\n",
        centroid.GetX() * 100.0, centroid.GetY() * 100.0, GetSubRoomID());
    for (const Obstacle* obstacle : GetAllObstacles())
        geometry += obstacle->Write();
    return geometry;
}

void NormalSubRoom::WriteToErrorLog(OutputHandler& log) const
{
    log.Write("\t\tNormal SubRoom:\n");
    for (const Wall& wall : GetAllWalls())
        log.Write("\t\t\tWall (%f, %f) -- (%f, %f)", wall.GetPoint1().GetX(),
                   wall.GetPoint1().GetY(), wall.GetPoint2().GetX(), wall.GetPoint2().GetY());
    log.Write("\t\t\tSubRoom %d Room %d, %d goals, area %f", GetSubRoomID(), GetRoomID(),
               GetNumberOfGoalIDs(), GetArea());
}

std::string NormalSubRoom::WritePolyLine() const
{
    std::string polyline = "\t<Obstacle closed=\"1\" boundingbox=\"0\" class=\"1\">\n";
    for (const Point& p : GetPolygon())
        polyline += StringFormat("\t\t<Vertex p_x = \"%.2f\" p_y = \"%.2f\"/>\n", p.GetX(), p.GetY());
    polyline += "\t</Obstacle>\n";
    return polyline;
}

void NormalSubRoom::ConvertLineToPoly(OutputHandler& log, const std::vector<Line*>& goals)
{
    // The candidates point at the walls instead of copying them, so the wall list must not change
    // until chaining is done. The doors join in because the walls alone leave a gap at each door.
    std::vector<const Line*> candidates;
    for (const Wall& wall : GetAllWalls())
        candidates.push_back(&wall);
    candidates.insert(candidates.end(), goals.begin(), goals.end());
    // Stopping here keeps polygon.front() below from being reached with no segment to chain.
    if (candidates.empty()) {
        Fatal("ERROR: \tNormalSubRoom::ConvertLineToPoly(): SubRoom %d Room %d has no walls",
              GetSubRoomID(), GetRoomID());
    }

    std::vector<Point> polygon;
    const Point end = ChainSegments(candidates, polygon);
    const Point& start = polygon.front();
    const double gap = (start - end).Norm();
    // A gap of exactly the tolerance still counts as closed. Fatal throws at the end of this
    // branch, so SetPolygon is reached only with a closed chain.
    if (gap > kChainTolerance) {
        log.Write("ERROR: \tNormalSubRoom::ConvertLineToPoly(): SubRoom %d Room %d Anfangspunkt "
                   "ungleich Endpunkt!!!\n\t(%f, %f) != (%f, %f)\n",
                   GetSubRoomID(), GetRoomID(), start.GetX(), start.GetY(), end.GetX(), end.GetY());
        // Name the doors that do not meet the other segments at both end points: the usual
        // cause is a door drawn off its wall.
        for (const Line* goal : goals) {
            int ends = 0;
            for (const Point& p : {goal->GetPoint1(), goal->GetPoint2()}) {
                for (const Line* other : candidates) {
                    if (other != goal && ((other->GetPoint1() - p).Norm() <= kChainTolerance ||
                                          (other->GetPoint2() - p).Norm() <= kChainTolerance)) {
                        ++ends;
                        // Each end counts once, however many segments touch it. Without the break,
                        // two segments meeting at one end would give 2 and hide a loose other end.
                        break;
                    }
                }
            }
            if (ends == 2)
                continue;
            // Transition has to be tested first in the name below: it is also a Crossing, so the
            // second cast succeeds for it as well.
            const Transition* transition = dynamic_cast<const Transition*>(goal);
            const Crossing* crossing = dynamic_cast<const Crossing*>(goal);
            const std::string name =
                transition != nullptr ? StringFormat("transition %d <%s>", transition->GetID(), transition->GetCaption().c_str())
                : crossing != nullptr ? StringFormat("crossing %d", crossing->GetID())
                                      : std::string("a door");
            log.Write("ERROR: \tsubroom %d of room %d: %s from (%g, %g) to (%g, %g) does not meet the walls at its end "
                       "points: a door has to lie on its subroom's outline",
                       GetSubRoomID(), GetRoomID(), name.c_str(), goal->GetPoint1().GetX(), goal->GetPoint1().GetY(),
                       goal->GetPoint2().GetX(), goal->GetPoint2().GetY());
        }
        Fatal("ERROR: \tDistance between the points: %lf !!!\n", gap);
    }
    SetPolygon(polygon);
}

bool NormalSubRoom::IsInSubRoom(const Point& p) const { return IsInPolygon(GetPolygon(), p); }
