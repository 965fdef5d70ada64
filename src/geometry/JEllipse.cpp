#include "geometry/JEllipse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/FatalError.h"
#include "base/OutputHandler.h"

JEllipse::JEllipse()
    : _vel(0.0, 0.0), _center(0.0, 0.0), _cosPhi(1.0), _sinPhi(0.0), _Xp(0.0), _Amin(0.18),
      _Av(0.53), _Bmin(0.2), _Bmax(0.25), _vel0(0.0)
{
}

double JEllipse::GetArea() const { return 3.141592653589793 * GetEA() * GetEB(); }

JEllipse::Shape JEllipse::GetShape() const
{
    return Shape{Point(_Xp, 0.0).CoordTransToCart(_center, _cosPhi, _sinPhi), GetEA(), GetEB()};
}

Point JEllipse::PointOnEllipse(const Point& p) const
{
    return PointOnEllipse(p, GetEA(), GetEB());
}

double JEllipse::EffectiveDistanceToEllipse(const JEllipse& E2, double* dist) const
{
    return EffectiveDistanceToEllipse(GetShape(), E2, E2.GetShape(), dist);
}

double JEllipse::MinimumDistanceToEllipse(const JEllipse& E2) const
{
    const Point& c1 = _center;
    const Point& c2 = E2._center;
    if ((c1 - c2).NormSquare() < 1e-6) {
        Fatal("ERROR: \tEllipse::MinimumDistanceToEllipse() m=0\n"
              "xc1: %f xc2: %f yc1: %f yc2: %f\n",
            c1.GetX(), c2.GetX(), c1.GetY(), c2.GetY());
    }
    // With both reference points at the centres (Xp = 0, as everywhere in a run) both reference
    // points, and so both boundary points, fall on this centre: the gap below is exactly 0, and
    // non-finite values give NaN, which the final max() turns into 0 as well.
    if (_Xp == 0.0 && E2._Xp == 0.0)
        return 0.0;
    // The other ellipse with its shape, velocity and orientation, moved to this centre.
    const Point n = (c2 - c1).Normalized();
    JEllipse tmp = E2;
    tmp.SetCenter(c1 + n * 0.0);
    double dist = 0.0;
    const double d = EffectiveDistanceToEllipse(tmp, &dist);
    return std::max(0.0, d);
}

double JEllipse::MinimumDistanceToLine(const Line& l) const
{
    const Point A = l.GetPoint1().CoordTransToEllipse(_center, _cosPhi, _sinPhi);
    const Point B = l.GetPoint2().CoordTransToEllipse(_center, _cosPhi, _sinPhi);
    const Point S = Line::ShortestPoint(A, B, Point(_Xp, 0.0));
    if (S == A || S == B)
        return 0.0;

    const double x1 = A.GetX();
    const double y1 = A.GetY();
    double dx = x1 - B.GetX();
    double dy = y1 - B.GetY();
    if (y1 * dx - x1 * dy < 0.0) {
        dx = -dx;
        dy = -dy;
    }
    const double len = std::sqrt(dx * dx + dy * dy);
    const Point n(-dy / len, dx / len);

    const double a = GetEA();
    const double b = GetEB();
    const double w = std::sqrt((n.GetY() / a) * (n.GetY() / a) + (n.GetX() / b) * (n.GetX() / b));
    const double nx2 = n.GetX() * n.GetX();
    const double ny2 = n.GetY() * n.GetY();
    return (b * ny2 / (a * w) + a * nx2 / (b * w)) - (a * nx2 + b * ny2);
}
