/*
 * Collects an obstacle's walls, chains them into an outline if it is marked closed, and answers
 * point tests from that outline. The walls and the closed flag have to be in place before
 * ConvertLineToPoly builds the polygon. Contains reads that polygon, while Write works from the
 * walls and the caption alone.
 */
#include "building/Obstacle.h"

#include <cstdlib>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "geometry/PolygonTools.h"

Obstacle::Obstacle() : _isClosed(0.0), _height(0.0), _id(-1), _caption("obstacle"), _walls(), _polygon() {}

Obstacle::~Obstacle() = default;

void Obstacle::AddWall(const Wall& wall) { _walls.push_back(wall); }

void Obstacle::ConvertLineToPoly(OutputHandler& log)
{
    // The flag starts at 0, and every value other than exactly 0 counts as closed.
    if (_isClosed == 0.0) {
        log.Write("INFO: \tObstacle [%d] is not closed. Not converting to polyline.\n", _id);
        return;
    }
    if (_walls.empty()) {
        Fatal("ERROR: \tObstacle::ConvertLineToPoly(): ID %d has no walls\n", _id);
    }
    std::vector<const Line*> candidates;
    for (const Wall& wall : _walls)
        candidates.push_back(&wall);
    std::vector<Point> polygon;
    const Point end = ChainSegments(candidates, polygon);
    if ((polygon.front() - end).Norm() > kChainTolerance) {
        Fatal("ERROR: \tObstacle::ConvertLineToPoly(): ID %d !!!\n", _id);
    }
    _polygon = polygon;
}

bool Obstacle::Contains(const Point& p) const
{
    if (_isClosed == 0.0) {
        Fatal("ERROR: \tObstacle::Contains(): the obstacle [%d] is open!!!\n", _id);
    }
    return IsInPolygon(_polygon, p);
}

std::string Obstacle::Write() const
{
    std::string geometry;
    Point centre;
    for (const Wall& wall : _walls) {
        geometry += wall.Write();
        centre = centre + wall.GetPoint1() + wall.GetPoint2();
    }
    if (!_walls.empty()) {
        // Each wall adds two end points, so the sum is divided by twice the wall count: four walls
        // give 0.5 / 4 = 0.125 for eight points.
        centre = centre * (0.5 / static_cast<double>(_walls.size()));
        geometry += StringFormat(
            "\t\t<label centerX=\"%.2f\" centerY=\"%.2f\" centerZ=\"0\" text=\"%s\" color=\"100\" />\n",
            centre.GetX() * 100.0, centre.GetY() * 100.0, _caption.c_str());
    }
    return geometry;
}
