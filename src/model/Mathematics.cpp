/*
 * Evaluates a cubic from end values and slopes, ending the process through Fatal when the interval
 * or t breaks the contract.
 */
#include "model/Mathematics.h"

#include <cstdlib>

#include "base/FatalError.h"
#include "base/OutputHandler.h"

namespace {
// The preconditions are a contract with the force model; they are checked in every build type.
void ContractFailed(const char* condition)
{
    Fatal("ERROR: \thermite_interp: Assertion `%s' failed.", condition);
}
}

double hermite_interp(double t, double x1, double x2, double y1, double y2, double dy1, double dy2)
{
    // Written as a negated conjunction so that a NaN argument fails too.
    if (!(t >= x1 && t <= x2))
        ContractFailed("t >= x1 && t <= x2 && \"Can only interpolate values inside the range\"");
    if (!(x2 > x1))
        ContractFailed("x2 > x1 && \"Intervals must be defined as x1 < x2\"");

    const double h = x2 - x1;
    // For x1 = 0, x2 = 2, t = 1: h = 2, s = 0.5, giving 0.5 * (y1 + y2) + 0.25 * (dy1 - dy2).
    const double s = (t - x1) / h;
    const double s2 = s * s;
    const double s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * y1 + (s3 - 2 * s2 + s) * h * dy1
        + ((-2 * s3 + 3 * s2) * y2 + (s3 - s2) * h * dy2);
}
