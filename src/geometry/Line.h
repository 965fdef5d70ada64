#ifndef ZEN_GEOMETRY_LINE_H
#define ZEN_GEOMETRY_LINE_H

#include <string>

#include "geometry/Point.h"

// Directed segment from point1 to point2; base of walls, doors and help lines.
// The unique id is -1 until the building that registers the segment gives it one (copies keep
// it); a segment built for a test is never numbered, so it changes no other segment's id.
// The distance operations are inline: the force model runs them for every wall in every step.
class Line {
public:
    Line();
    // p1, p2: end points in metres (expected distinct)
    Line(const Point& p1, const Point& p2);
    Line(const Line& orig);
    Line& operator=(const Line& orig) = default;
    virtual ~Line();

    void SetPoint1(const Point& p);
    void SetPoint2(const Point& p);
    const Point& GetPoint1() const { return _point1; }
    const Point& GetPoint2() const { return _point2; }
    const Point& GetCentre() const { return _centre; }
    int GetUniqueID() const { return _uid; }
    // Set by the building, from its own counter, when it creates or registers the segment.
    void SetUniqueID(int uid) { _uid = uid; }

    double Length() const;
    double LengthSquare() const { return (_point1 - _point2).NormSquare(); }
    // Distance from p to the closest point of the segment.
    double DistTo(const Point& p) const { return (p - ShortestPoint(p)).Norm(); }

    // Foot of the perpendicular from p on the infinite line (not clamped).
    Point LotPoint(const Point& p) const;
    // The same for the line through point1 and point2 (metres).
    static Point LotPoint(const Point& point1, const Point& point2, const Point& p);
    // Closest point of the segment to p (clamped to the end points).
    Point ShortestPoint(const Point& p) const { return ShortestPoint(_point1, _point2, p); }
    // The same for the segment from point1 to point2 (metres), without constructing a Line
    // (which would take a unique id).
    static Point ShortestPoint(const Point& point1, const Point& point2, const Point& p)
    {
        // The parameter runs from point2 at 0 to point1 at 1.
        const Point d = point1 - point2;
        const double t = (p - point2).ScalarP(d) / d.ScalarP(d);
        if (t < 0.0)
            return point2;
        if (t > 1.0)
            return point1;
        return point2 + d * t;
    }
    // Unit normal; independent of the orientation (y >= 0, (1, 0) for a vertical segment).
    Point NormalVec() const;
    static Point NormalVec(const Point& point1, const Point& point2);
    // Absolute size of the component of v along NormalVec() when v = a*t + b*n.
    double NormalComp(const Point& v) const;

    // Parameter test along the dominant axis (no collinearity check); a segment shorter than
    // 0.05 in x and y is fatal (throws FatalError).
    bool IsInLine(const Point& p) const;
    static bool IsInLine(const Point& point1, const Point& point2, const Point& p);
    // p lies on the closed segment (tolerance 0.001 on the cross product).
    bool IsInLineSegment(const Point& p) const { return IsInLineSegment(_point1, _point2, p); }
    // The same for the segment from point1 to point2 (metres), without constructing a Line.
    static bool IsInLineSegment(const Point& point1, const Point& point2, const Point& p);
    // The two closed segments meet (touching counts).
    bool IntersectionWith(const Line& l) const;
    // The closed segments a-b and c-e meet (touching counts).
    static bool SegmentsIntersect(const Point& a, const Point& b, const Point& c, const Point& e);
    // The segment enters and leaves the disc of centre m and radius r (metres).
    bool IntersectionWithCircle(const Point& m, double r) const;

    // Same end points in either orientation.
    bool operator==(const Line& l) const;
    // No end point in common.
    bool operator!=(const Line& l) const;

    // Element text of the trajectory geometry: a wall element with colour "100".
    virtual std::string Write() const;

protected:
    // Text of one end point element, shared by the writers of derived kinds.
    static std::string WritePoint(const Point& p);

private:
    Point _point1; // metres
    Point _point2; // metres
    Point _centre; // always (point1 + point2) * 0.5
    int _uid;      // unique among the segments of one building; -1 when not numbered
};

#endif
