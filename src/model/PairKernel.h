#ifndef ZEN_MODEL_PAIRKERNEL_H
#define ZEN_MODEL_PAIRKERNEL_H

#include "model/StepSnapshot.h"

// The pedestrian pair repulsion of the generalized centrifugal force model for bodies whose
// reference points are their centres, four pairs at a time. Every lane does the IEEE operations
// of the one-pair kernel (GCFMModel) in the same order, and the branches of that kernel become
// masks, so each lane's force has the one-pair kernel's bits whatever the instruction set (the
// build turns off fused multiply-add contraction).
class PairKernel {
public:
    // nuPed: repulsion strength (>= 0); intpWidth: half-width of the interpolation bands
    // (metres, > 0); distEffMax: cut-off of the effective distance (metres, > 0); maxF: cap factor.
    PairKernel(double nuPed, double intpWidth, double distEffMax, double maxF);

    // What every pair of one pedestrian shares, taken once from its snapshot entry.
    struct Own {
        double cx, cy;     // centre (metres)
        double vx, vy;     // velocity (m/s)
        double cosPhi, sinPhi;
        double refx, refy; // reference point (metres)
        double ea, eb;     // semi-axes (metres)
        double speed2;     // squared speed (m^2/s^2)
        double mass;       // kg
        double v0;         // desired speed (m/s)
        double id;         // pedestrian id
        bool moving;       // not standing (speed >= 0.001 m/s)
    };
    static Own OwnOf(const StepSnapshot::Body& body);

    // The forces on own from the four bodies others[0..3] (N); notANumber[l] is true when lane
    // l's force had a NaN component: fx, fy then hold that force, which is not to be applied.
    void Four(const Own& own, const StepSnapshot::Hot* const others[4], double fx[4],
              double fy[4], bool notANumber[4]) const;

private:
    // The forces of as many pairs as V has lanes (V: a GCC vector of doubles).
    template <typename V>
    void Lanes(const Own& own, const StepSnapshot::Hot* const* others, double* fx, double* fy,
               bool* notANumber) const;

    double _nuPed;
    double _w;        // metres
    double _D;        // metres
    double _maxF;
};

#endif
