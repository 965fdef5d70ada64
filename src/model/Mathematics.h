#ifndef ZEN_MODEL_MATHEMATICS_H
#define ZEN_MODEL_MATHEMATICS_H

// Cubic Hermite interpolant on [x1, x2] with values y1, y2 and slopes dy1, dy2 at the ends,
// evaluated at t. Requires x1 <= t <= x2 and x1 < x2; otherwise the process ends (status 1).
double hermite_interp(double t, double x1, double x2, double y1, double y2, double dy1, double dy2);

#endif
