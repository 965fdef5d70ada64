/*
 * Builds an outline from loose segments and tests whether a point lies within one. ChainSegments
 * does not store the running end as a vertex but returns it, so a caller can compare it with the
 * first vertex to see whether the outline closes. IsInPolygon joins the last vertex to the first
 * itself.
 */
#include "geometry/PolygonTools.h"

#include <cstdlib>

#include "geometry/Line.h"

namespace {

// Quadrant of v around p, 1 to 4 counter-clockwise starting with x > p.x, y > p.y.
int Quadrant(const Point& v, const Point& p)
{
    if (v.GetX() > p.GetX())
        return v.GetY() > p.GetY() ? 1 : 4;
    return v.GetY() > p.GetY() ? 2 : 3;
}

}

Point ChainSegments(std::vector<const Line*> candidates, std::vector<Point>& polygon)
{
    polygon.clear();
    polygon.push_back(candidates.front()->GetPoint1());
    Point end = candidates.front()->GetPoint2();
    candidates.erase(candidates.begin());

    while (!candidates.empty()) {
        bool found = false;
        for (size_t i = 0; i < candidates.size(); ++i) {
            const Line* line = candidates[i];
            if ((line->GetPoint1() - end).Norm() < kChainTolerance) {
                polygon.push_back(line->GetPoint1());
                end = line->GetPoint2();
            } else if ((line->GetPoint2() - end).Norm() < kChainTolerance) {
                polygon.push_back(line->GetPoint2());
                end = line->GetPoint1();
            } else {
                continue;
            }
            candidates.erase(candidates.begin() + static_cast<long>(i));
            found = true;
            break;
        }
        if (!found)
            break;
    }
    return end;
}

bool IsInPolygon(const std::vector<Point>& polygon, const Point& p)
{
    const size_t n = polygon.size();
    if (n == 0)
        return false;
    int q = Quadrant(polygon[0], p);
    int sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const Point& vi = polygon[i];
        const Point& vn = polygon[(i + 1) % n];
        const int qn = Quadrant(vn, p);
        // Quadrants 1 and 4 are neighbours, so a difference of 3 is one step clockwise and -3 one
        // step counter-clockwise. For the square (0,0), (1,0), (1,1), (0,1) and p = (0.5,0.5) the
        // quadrants run 3, 4, 1, 2, and the four steps of 1 add up to 4.
        const int d = qn - q;
        int count = d;
        if (d == 3) {
            count = -1;
        } else if (d == -3) {
            count = 1;
        } else if (d == 2 || d == -2) {
            // Diagonal jump: the side of p on which the edge passes decides the direction.
            const double x0 = vn.GetX()
                - (vn.GetY() - p.GetY()) * (vi.GetX() - vn.GetX()) / (vi.GetY() - vn.GetY());
            // The ends of a diagonal jump lie on different sides of the horizontal through p, so
            // the divisor above is not zero.
            count = x0 > p.GetX() ? -d : d;
        }
        sum += count;
        q = qn;
    }
    return std::abs(sum) == 4;
}
