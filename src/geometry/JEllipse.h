#ifndef ZEN_GEOMETRY_JELLIPSE_H
#define ZEN_GEOMETRY_JELLIPSE_H

#include <cmath>

#include "geometry/Line.h"
#include "geometry/Point.h"

// Body of a pedestrian: an ellipse oriented along the walking direction whose semi-axis along
// the motion grows with speed and whose semi-axis across the motion shrinks with speed.
// Also holds the pedestrian's position, velocity, orientation and desired speed.
class JEllipse {
public:
    JEllipse();
    JEllipse(const JEllipse& orig) = default;
    JEllipse& operator=(const JEllipse& orig) = default;

    // v: velocity in m/s
    void SetV(const Point& v) { _vel = v; }
    // pos: centre in metres
    void SetCenter(const Point& pos) { _center = pos; }
    // c: cosine of the orientation (written together with the sine)
    void SetCosPhi(double c) { _cosPhi = c; }
    // s: sine of the orientation
    void SetSinPhi(double s) { _sinPhi = s; }
    // xp: abscissa of the reference point in the ellipse frame (metres)
    void SetXp(double xp) { _Xp = xp; }
    // a_min: semi-axis along the motion at standstill (metres, > 0)
    void SetAmin(double a_min) { _Amin = a_min; }
    // a_v: growth of that semi-axis per unit of speed (seconds, >= 0)
    void SetAv(double a_v) { _Av = a_v; }
    // b_min: semi-axis across the motion at the desired speed (metres, > 0)
    void SetBmin(double b_min) { _Bmin = b_min; }
    // b_max: semi-axis across the motion at standstill (metres, > 0)
    void SetBmax(double b_max) { _Bmax = b_max; }
    // v0: desired speed (m/s, > 0 before EB is evaluated)
    void SetV0(double v0) { _vel0 = v0; }

    const Point& GetV() const { return _vel; }
    const Point& GetCenter() const { return _center; }
    double GetCosPhi() const { return _cosPhi; }
    double GetSinPhi() const { return _sinPhi; }
    double GetXp() const { return _Xp; }
    double GetAmin() const { return _Amin; }
    double GetAv() const { return _Av; }
    double GetBmin() const { return _Bmin; }
    double GetBmax() const { return _Bmax; }
    double GetV0() const { return _vel0; }

    // Semi-axis along the motion at the current speed (metres).
    double GetEA() const { return _Amin + _Av * _vel.Norm(); }
    // Semi-axis across the motion at the current speed (metres); not clamped.
    double GetEB() const { return _Bmax - _vel.Norm() * (_Bmax - _Bmin) / _vel0; }
    // pi * EA * EB (square metres).
    double GetArea() const;

    // What the distance queries need from one ellipse in its current state: the reference point
    // in world coordinates and both semi-axes. Computed once when one ellipse meets many others
    // in a step; the queries that take it give the same results as those that compute it.
    struct Shape {
        Point ref; // reference point (Xp, 0) in world coordinates (metres)
        double ea; // GetEA() (metres)
        double eb; // GetEB() (metres)
    };
    Shape GetShape() const;

    // Boundary point (world coordinates) whose parameter angle is the polar angle of p;
    // p is given in the ellipse frame. Near the origin the centre is returned.
    Point PointOnEllipse(const Point& p) const;
    // The same with this ellipse's semi-axes given (ea = GetEA(), eb = GetEB(); metres).
    Point PointOnEllipse(const Point& p, double ea, double eb) const;
    // Gap between the two boundaries along the line of the reference points (negative when
    // they overlap); *dist receives the distance of the reference points (metres) unless null.
    double EffectiveDistanceToEllipse(const JEllipse& other, double* dist) const;
    // The same with both shapes given (own = GetShape(), otherShape = other.GetShape()).
    double EffectiveDistanceToEllipse(const Shape& own, const JEllipse& other,
                                      const Shape& otherShape, double* dist) const;
    // Never-negative gap measured with the other ellipse placed at this centre; coinciding
    // centres are fatal (throw FatalError).
    double MinimumDistanceToEllipse(const JEllipse& other) const;
    // Boundary correction for the wall l (world coordinates, metres).
    double MinimumDistanceToLine(const Line& l) const;

private:
    Point _vel;     // velocity (m/s)
    Point _center;  // position (metres)
    double _cosPhi; // orientation of the semi-axis along the motion
    double _sinPhi;
    double _Xp;     // reference point abscissa in the ellipse frame (metres)
    double _Amin;   // metres
    double _Av;     // seconds
    double _Bmin;   // metres
    double _Bmax;   // metres
    double _vel0;   // desired speed (m/s)
};

// The two below run for every pair of neighbours in every step: inline, so that the force
// kernel can interleave their square roots and divisions with its own.
inline Point JEllipse::PointOnEllipse(const Point& p, double ea, double eb) const
{
    const double r2 = p.GetX() * p.GetX() + p.GetY() * p.GetY();
    if (r2 < 1e-6)
        return _center;
    const double r = std::sqrt(r2);
    const Point q(p.GetX() / r * ea, p.GetY() / r * eb);
    return q.CoordTransToCart(_center, _cosPhi, _sinPhi);
}

inline double JEllipse::EffectiveDistanceToEllipse(const Shape& own, const JEllipse& E2,
                                                   const Shape& otherShape, double* dist) const
{
    // Reference points in world coordinates.
    const Point& P1 = own.ref;
    const Point& P2 = otherShape.ref;
    // Each reference point seen from the other ellipse's frame.
    const Point Q1 = P1.CoordTransToEllipse(E2._center, E2._cosPhi, E2._sinPhi);
    const Point Q2 = P2.CoordTransToEllipse(_center, _cosPhi, _sinPhi);
    const double d = (P1 - P2).Norm();
    if (dist != nullptr)
        *dist = d;
    const Point R1 = PointOnEllipse(Q2, own.ea, own.eb); // boundary of this ellipse facing P2
    const Point R2 = E2.PointOnEllipse(Q1, otherShape.ea, otherShape.eb);
    return d - (P1 - R1).Norm() - (P2 - R2).Norm();
}

#endif
