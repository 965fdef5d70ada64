#ifndef ZEN_GEOMETRY_POINT_H
#define ZEN_GEOMETRY_POINT_H

#include <cmath>

// A position or a vector in the plane (metres). Plain value type; every operation is inline
// and allocation-free because the force model calls them in its innermost loops.
class Point {
public:
    Point() : _x(0.0), _y(0.0) {}
    // x, y: coordinates in metres (or vector components)
    Point(double x, double y) : _x(x), _y(y) {}
    Point(const Point& orig) = default;
    Point& operator=(const Point& orig) = default;

    double GetX() const { return _x; }
    double GetY() const { return _y; }
    void SetX(double x) { _x = x; }
    void SetY(double y) { _y = y; }

    double Norm() const { return std::sqrt(_x * _x + _y * _y); }
    double NormSquare() const { return _x * _x + _y * _y; }
    // Unit vector in the same direction; the zero vector stays (0, 0).
    Point Normalized() const
    {
        const double norm = Norm();
        if (norm == 0.0)
            return Point(0.0, 0.0);
        return Point(_x / norm, _y / norm);
    }
    double ScalarP(const Point& p) const { return _x * p._x + _y * p._y; }
    // Positive when p lies counter-clockwise of this vector.
    double Det(const Point& p) const { return _x * p._y - _y * p._x; }
    // Rotation by the angle whose cosine and sine are given.
    Point Rotate(double cosPhi, double sinPhi) const
    {
        return Point(_x * cosPhi - _y * sinPhi, _x * sinPhi + _y * cosPhi);
    }
    // This point in the frame of an ellipse with the given centre and orientation
    // (translate, then rotate by -phi).
    Point CoordTransToEllipse(const Point& centre, double cosPhi, double sinPhi) const
    {
        const double dx = _x - centre._x;
        const double dy = _y - centre._y;
        return Point(cosPhi * dx + sinPhi * dy, -sinPhi * dx + cosPhi * dy);
    }
    // Inverse of CoordTransToEllipse: from the ellipse frame back to world coordinates.
    Point CoordTransToCart(const Point& centre, double cosPhi, double sinPhi) const
    {
        return Point(cosPhi * _x - sinPhi * _y + centre._x, sinPhi * _x + cosPhi * _y + centre._y);
    }

    Point operator+(const Point& p) const { return Point(_x + p._x, _y + p._y); }
    Point operator-(const Point& p) const { return Point(_x - p._x, _y - p._y); }
    // Equal within 1 mm per coordinate (strict).
    bool operator==(const Point& p) const
    {
        return std::fabs(_x - p._x) < 0.001 && std::fabs(_y - p._y) < 0.001;
    }
    // Different by more than 1 mm in one coordinate (strict); not the negation of ==.
    bool operator!=(const Point& p) const
    {
        return std::fabs(_x - p._x) > 0.001 || std::fabs(_y - p._y) > 0.001;
    }

private:
    double _x; // metres
    double _y; // metres
};

inline Point operator*(const Point& p, double f) { return Point(p.GetX() * f, p.GetY() * f); }
// No guard against a zero divisor: the result follows IEEE arithmetic.
inline Point operator/(const Point& p, double f) { return Point(p.GetX() / f, p.GetY() / f); }

#endif
