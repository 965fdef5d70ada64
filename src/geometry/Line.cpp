/*
 * Implements a 2D segment with a cached midpoint and an id, plus the geometry queries on it:
 * projection, normals, containment, intersection and XML output. Several instance queries forward
 * their own endpoints to static overloads, so the same arithmetic also serves bare point pairs.
 * The endpoint setters keep the midpoint in step, while the queries leave the object unchanged.
 * Tolerances differ between the tests, so they are not interchangeable at the borders.
 */
#include "geometry/Line.h"

#include <cmath>
#include <cstdlib>

#include "base/FatalError.h"
#include "base/OutputHandler.h"

Line::Line() : _point1(), _point2(), _centre(), _uid(-1) {}

Line::Line(const Point& p1, const Point& p2) : _point1(p1), _point2(p2), _centre((p1 + p2) * 0.5), _uid(-1) {}

// A copy is the same segment: it keeps the id.
Line::Line(const Line& orig)
    : _point1(orig._point1), _point2(orig._point2), _centre(orig._centre), _uid(orig._uid)
{
}

Line::~Line() = default;

void Line::SetPoint1(const Point& p)
{
    // The midpoint is stored, not computed on demand, so each endpoint change must refresh it.
    _point1 = p;
    _centre = (_point1 + _point2) * 0.5;
}

void Line::SetPoint2(const Point& p)
{
    _point2 = p;
    _centre = (_point1 + _point2) * 0.5;
}

double Line::Length() const { return (_point1 - _point2).Norm(); }

Point Line::LotPoint(const Point& p) const { return LotPoint(_point1, _point2, p); }

Point Line::LotPoint(const Point& point1, const Point& point2, const Point& p)
{
    const Point d = point1 - point2;
    // Position of the foot along the line, counted from point2 (0) to point1 (1) and not clamped,
    // so the foot may lie beyond the segment. The endpoints must differ, or this divides by zero.
    // With point1 (4,0), point2 (0,0) and p (1,3), t = 4/16 = 0.25 and the foot is (1,0).
    const double t = (p - point2).ScalarP(d) / d.ScalarP(d);
    return point2 + d * t;
}

Point Line::NormalVec() const { return NormalVec(_point1, _point2); }

Point Line::NormalVec(const Point& point1, const Point& point2)
{
    const Point d = point2 - point1;
    if (d.GetX() == 0.0)
        return Point(1.0, 0.0);
    // Fixing y at 1 before scaling makes the normal independent of endpoint order: (0,0)-(3,4)
    // gives (-0.8, 0.6) in both directions.
    const double c = -d.GetY() / d.GetX();
    const double n = std::sqrt(c * c + 1.0);
    return Point(c / n, 1.0 / n);
}

double Line::NormalComp(const Point& v) const
{
    const Point t = (_point2 - _point1).Normalized();
    const Point n = NormalVec();
    if (std::fabs(t.GetX()) < 0.001)
        return std::fabs(v.GetX() / n.GetX());
    if (std::fabs(t.GetY()) < 0.001)
        return std::fabs(v.GetY() / n.GetY());
    // Splits v into a part along t and a part along n, and returns the size of the latter.
    return std::fabs((t.GetX() * v.GetY() - v.GetX() * t.GetY())
        / (t.GetY() * n.GetX() - t.GetX() * n.GetY()));
}

bool Line::IsInLine(const Point& p) const { return IsInLine(_point1, _point2, p); }

bool Line::IsInLine(const Point& point1, const Point& point2, const Point& p)
{
    const Point& a = point1;
    const Point& b = point2;
    double s;
    // Measures along an axis with enough extent to divide by. Distance from the line is not
    // tested, so p should already lie on it.
    if (std::fabs(a.GetX() - b.GetX()) > 0.05) {
        s = (p.GetX() - a.GetX()) / (b.GetX() - a.GetX());
    } else if (std::fabs(a.GetY() - b.GetY()) > 0.05) {
        s = (p.GetY() - a.GetY()) / (b.GetY() - a.GetY());
    } else {
        Fatal("ERROR: \tIsInLine: Endpunkt = Startpunkt!!!");
    }
    return 0.0 <= s && s <= 1.0;
}

bool Line::IsInLineSegment(const Point& point1, const Point& point2, const Point& p)
{
    const Point& a = point1;
    const Point& b = point2;
    // The cross product grows with segment length: 0.001 allows 0.1 mm of offset on a 10 m
    // segment.
    const double cross = (p.GetY() - a.GetY()) * (b.GetX() - a.GetX())
        - (p.GetX() - a.GetX()) * (b.GetY() - a.GetY());
    if (std::fabs(cross) > 0.001)
        return false;
    const double dot = (b.GetX() - a.GetX()) * (p.GetX() - a.GetX())
        + (b.GetY() - a.GetY()) * (p.GetY() - a.GetY());
    if (dot < 0.0)
        return false;
    return dot <= (a - b).NormSquare();
}

bool Line::IntersectionWith(const Line& l) const
{
    return SegmentsIntersect(_point1, _point2, l._point1, l._point2);
}

bool Line::SegmentsIntersect(const Point& a, const Point& b, const Point& c, const Point& e)
{
    const double den = (b.GetX() - a.GetX()) * (e.GetY() - c.GetY())
        - (b.GetY() - a.GetY()) * (e.GetX() - c.GetX());
    const double numA = (e.GetX() - c.GetX()) * (a.GetY() - c.GetY())
        - (e.GetY() - c.GetY()) * (a.GetX() - c.GetX());
    if (den != 0.0) {
        // Fractions along a-b (ua) and c-e (ub); touching endpoints count as an intersection.
        const double ua = numA / den;
        if (ua < 0.0 || ua > 1.0)
            return false;
        const double ub = ((b.GetX() - a.GetX()) * (a.GetY() - c.GetY())
                              - (b.GetY() - a.GetY()) * (a.GetX() - c.GetX()))
            / den;
        return 0.0 <= ub && ub <= 1.0;
    }
    if (numA != 0.0)
        return false; // parallel
    // Collinear: overlap judged on the x coordinates only.
    if (c.GetX() <= a.GetX() && a.GetX() <= e.GetX())
        return true;
    return a.GetX() <= c.GetX() && c.GetX() <= b.GetX();
}

bool Line::IntersectionWithCircle(const Point& m, double r) const
{
    const Point p1 = _point1 - m;
    const Point p2 = _point2 - m;
    const double dx = p2.GetX() - p1.GetX();
    const double dy = p2.GetY() - p1.GetY();
    const double dr2 = dx * dx + dy * dy;
    const double D = p1.GetX() * p2.GetY() - p2.GetX() * p1.GetY();
    // Compares squared distances without dividing; a zero-length segment also leaves here, before
    // the divisions by dr2.
    if (r * r * dr2 - D * D <= 0.0)
        return false; // the infinite line misses or touches the circle

    const double B = 2.0 * (p1.GetX() * dx + p1.GetY() * dy);
    const double delta = B * B - 4.0 * dr2 * (p1.GetX() * p1.GetX() + p1.GetY() * p1.GetY() - r * r);
    // Only negative through rounding, for a line that grazes the circle: no crossing.
    if (delta < 0.0)
        return false;
    const double t1 = (std::sqrt(delta) - B) / (2.0 * dr2);
    if (!(0.0 <= t1 && t1 <= 1.0))
        return false;
    const double t2 = (-B - std::sqrt(delta)) / (2.0 * dr2);
    // Both crossings must lie within the segment, so one that ends inside the circle yields false.
    // For (-2,0)-(2,0) and radius 1 around the origin, t1 = 0.75 and t2 = 0.25.
    return 0.0 <= t2 && t2 <= 1.0;
}

bool Line::operator==(const Line& l) const
{
    // Direction and id are ignored.
    return (_point1 == l._point1 && _point2 == l._point2)
        || (_point2 == l._point1 && _point1 == l._point2);
}

bool Line::operator!=(const Line& l) const
{
    return _point1 != l._point1 && _point2 != l._point2 && _point2 != l._point1
        && _point1 != l._point2;
}

std::string Line::WritePoint(const Point& p)
{
    // Coordinates are written multiplied by 100: 1.5 becomes 150.00.
    return StringFormat("\t\t\t<point xPos=\"%.2f\" yPos=\"%.2f\"/>\n", p.GetX() * 100, p.GetY() * 100);
}

std::string Line::Write() const
{
    std::string geometry = "\t\t<wall color=\"100\">\n";
    geometry += WritePoint(_point1);
    geometry += WritePoint(_point2);
    geometry += "\t\t</wall>\n";
    return geometry;
}
