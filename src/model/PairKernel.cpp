#include "model/PairKernel.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// The helpers below take and return 32-byte vectors; they are inlined into this file's one
// caller, so the warning that such arguments pass differently with and without AVX is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// Two or four doubles and the masks their comparisons give (all bits set for true). The build
// for plain x86-64 uses the two-lane type, whose operations are single SSE2 instructions; a
// build with AVX the four-lane one.
typedef double V2 __attribute__((vector_size(16)));
typedef int64_t M2 __attribute__((vector_size(16)));

template <typename V> struct Lanes;
template <> struct Lanes<V2> {
    typedef M2 Mask;
    static V2 Splat(double x) { return V2{x, x}; }
    static V2 Load(const StepSnapshot::Hot* const* h, double StepSnapshot::Hot::*field)
    {
        return V2{h[0]->*field, h[1]->*field};
    }
    static V2 Sqrt(V2 a)
    {
#if defined(__SSE2__)
        return reinterpret_cast<V2>(_mm_sqrt_pd(reinterpret_cast<__m128d>(a)));
#else
        return V2{std::sqrt(a[0]), std::sqrt(a[1])};
#endif
    }
    static bool None(M2 m) { return !(m[0] | m[1]); }
};
#if defined(__AVX__)
typedef double V4 __attribute__((vector_size(32)));
typedef int64_t M4 __attribute__((vector_size(32)));
template <> struct Lanes<V4> {
    typedef M4 Mask;
    static V4 Splat(double x) { return V4{x, x, x, x}; }
    static V4 Load(const StepSnapshot::Hot* const* h, double StepSnapshot::Hot::*field)
    {
        return V4{h[0]->*field, h[1]->*field, h[2]->*field, h[3]->*field};
    }
    static V4 Sqrt(V4 a)
    {
        return reinterpret_cast<V4>(_mm256_sqrt_pd(reinterpret_cast<__m256d>(a)));
    }
    static bool None(M4 m) { return !(m[0] | m[1] | m[2] | m[3]); }
};
#endif

// |a|, the sign bit cleared (as std::fabs, also for -0 and NaN).
template <typename V> V Fabs(V a)
{
    typedef typename Lanes<V>::Mask M;
    return reinterpret_cast<V>(reinterpret_cast<M>(a) & INT64_MAX);
}

// std::max(0.0, a): a when 0 < a, else 0 (also for NaN and -0).
template <typename V> V MaxZero(V a)
{
    const V zero = Lanes<V>::Splat(0.0);
    return zero < a ? a : zero;
}

// hermite_interp (Mathematics) with the same operations in the same order; only called where
// its contract holds (x1 <= t <= x2, x1 < x2).
template <typename V> V Hermite(V t, V x1, V x2, V y1, V y2, V dy1, V dy2)
{
    const V h = x2 - x1;
    const V s = (t - x1) / h;
    const V s2 = s * s;
    const V s3 = s2 * s;
    return (2.0 * s3 - 3.0 * s2 + 1.0) * y1 + (s3 - 2.0 * s2 + s) * h * dy1
        + ((-2.0 * s3 + 3.0 * s2) * y2 + (s3 - s2) * h * dy2);
}

} // namespace

PairKernel::PairKernel(double nuPed, double intpWidth, double distEffMax, double maxF)
    : _nuPed(nuPed), _w(intpWidth), _D(distEffMax), _maxF(maxF)
{
}

PairKernel::Own PairKernel::OwnOf(const StepSnapshot::Body& body)
{
    const JEllipse& e = body.ellipse;
    const double speed2 = e.GetV().NormSquare();
    return Own{e.GetCenter().GetX(), e.GetCenter().GetY(), e.GetV().GetX(), e.GetV().GetY(),
               e.GetCosPhi(), e.GetSinPhi(), body.shape.ref.GetX(), body.shape.ref.GetY(),
               body.shape.ea, body.shape.eb, speed2, body.mass, e.GetV0(),
               static_cast<double>(body.id), !(std::sqrt(speed2) < 0.001)};
}

template <typename V>
void PairKernel::Lanes(const Own& o, const StepSnapshot::Hot* const* h, double* fx, double* fy,
                       bool* notANumber) const
{
    typedef ::Lanes<V> L;
    typedef typename L::Mask M;
    const int count = static_cast<int>(sizeof(V) / sizeof(double));
    const V zero = L::Splat(0.0);
#define ZEN_LANES(field) L::Load(h, &StepSnapshot::Hot::field)
    const V c2x = ZEN_LANES(cx), c2y = ZEN_LANES(cy);
    const V v2x = ZEN_LANES(vx), v2y = ZEN_LANES(vy);
    const V cos2 = ZEN_LANES(cosPhi), sin2 = ZEN_LANES(sinPhi);
    const V r2x = ZEN_LANES(refx), r2y = ZEN_LANES(refy);
    const V ea2 = ZEN_LANES(ea), eb2 = ZEN_LANES(eb);
    const V id2 = ZEN_LANES(id);
#undef ZEN_LANES

    // Distance of the reference points; direction from the own centre to the other's.
    const V drx = o.refx - r2x;
    const V dry = o.refy - r2y;
    const V dist = L::Sqrt(drx * drx + dry * dry);
    const V tx = c2x - o.cx;
    const V ty = c2y - o.cy;
    const M far = dist >= 1e-6;
    M approaching = reinterpret_cast<M>(zero) == 0;  // every lane
    if (!o.moving)
        approaching = ~approaching;
    // Moving away from the other or across: no force (both reference points are centres).
    approaching &= ~(far & (o.vx * tx + o.vy * ty <= 0.0));
    // Coinciding centres: the x axis from the lower id towards the higher one.
    const V axis = L::Splat(o.id) <= id2 ? L::Splat(1.0) : L::Splat(-1.0);
    const V ex = far ? tx / dist : axis;
    const V ey = far ? ty / dist : zero;
    const V vrel = (o.vx - v2x) * ex + (o.vy - v2y) * ey;
    const V proj = o.vx * ex + o.vy * ey;
    const V pm = MaxZero(proj);
    const V K = (pm * pm) / o.speed2;
    approaching &= ~(K < 1e-6);
    if (L::None(approaching)) {
        for (int l = 0; l < count; ++l) {
            fx[l] = 0.0;
            fy[l] = 0.0;
            notANumber[l] = false;
        }
        return;
    }

    // Effective distance: each reference point seen from the other ellipse's frame, the
    // boundary point of each ellipse towards the other's reference point.
    const V p1x = o.refx - c2x;
    const V p1y = o.refy - c2y;
    const V q1x = cos2 * p1x + sin2 * p1y;
    const V q1y = -sin2 * p1x + cos2 * p1y;
    const V p2x = r2x - o.cx;
    const V p2y = r2y - o.cy;
    const V q2x = o.cosPhi * p2x + o.sinPhi * p2y;
    const V q2y = -o.sinPhi * p2x + o.cosPhi * p2y;
    // Boundary of the own ellipse facing the other's reference point.
    const V rr1 = q2x * q2x + q2y * q2y;
    const V n1 = L::Sqrt(rr1);
    const V a1x = q2x / n1 * o.ea;
    const V a1y = q2y / n1 * o.eb;
    const M centre1 = rr1 < 1e-6;
    const V b1x = centre1 ? L::Splat(o.cx) : o.cosPhi * a1x - o.sinPhi * a1y + o.cx;
    const V b1y = centre1 ? L::Splat(o.cy) : o.sinPhi * a1x + o.cosPhi * a1y + o.cy;
    // Boundary of the other ellipse facing the own reference point.
    const V rr2 = q1x * q1x + q1y * q1y;
    const V n2 = L::Sqrt(rr2);
    const V a2x = q1x / n2 * ea2;
    const V a2y = q1y / n2 * eb2;
    const M centre2 = rr2 < 1e-6;
    const V b2x = centre2 ? c2x : cos2 * a2x - sin2 * a2y + c2x;
    const V b2y = centre2 ? c2y : sin2 * a2x + cos2 * a2y + c2y;
    const V g1x = o.refx - b1x, g1y = o.refy - b1y;
    const V g2x = r2x - b2x, g2y = r2y - b2y;
    const V deff = dist - L::Sqrt(g1x * g1x + g1y * g1y) - L::Sqrt(g2x * g2x + g2y * g2y);

    // With centred reference points the minimum distance is 0: the bands lie at -w..w.
    const double D = _D;
    const double w = _w;
    const double smin = 0.0 - w;
    const double smax = 0.0 + w;
    const V push = (_nuPed * o.v0) + MaxZero(vrel);
    const V root = L::Sqrt(K);
    const V f = -o.mass * root * push * push;
    const double push0 = _nuPed * o.v0;
    const V cap = _maxF * (-o.mass * root * push0 * push0) / smax;
    const double s = D - w;
    // The outer band, the inner band or the plain law; a band is computed only when a lane
    // falls in it (most pairs of a crowd fall in neither).
    const M inOuter = deff >= s;
    const M inInner = ~inOuter & (deff < smax);
    V g = f / Fabs(deff);
    if (!L::None(inOuter)) {
        const V outer = Hermite(deff, L::Splat(s), L::Splat(D), f / s, zero, -(f / s) / s, zero);
        g = inOuter ? outer : g;
    }
    if (!L::None(inInner & ~(deff <= smin))) {
        const V inner = Hermite(deff, L::Splat(smin), L::Splat(smax), cap, f / smax, zero,
                                -(f / smax) / smax);
        g = inInner ? inner : g;
    }
    const V Fx = ex * g;
    const V Fy = ey * g;
    const M nan = (Fx != Fx) | (Fy != Fy);
    const M deep = deff <= smin;
    const M none = ~approaching | (deff >= D);
    for (int l = 0; l < count; ++l) {
        notANumber[l] = false;
        if (none[l]) {
            fx[l] = 0.0;
            fy[l] = 0.0;
        } else if (deep[l]) {
            // Capped at deep overlaps, as the one-pair kernel (no NaN test there).
            fx[l] = ex[l] * cap[l];
            fy[l] = ey[l] * cap[l];
        } else {
            fx[l] = Fx[l];
            fy[l] = Fy[l];
            notANumber[l] = nan[l] != 0;
        }
    }
}

void PairKernel::Four(const Own& own, const StepSnapshot::Hot* const others[4], double fx[4],
                      double fy[4], bool notANumber[4]) const
{
#if defined(__AVX__)
    Lanes<V4>(own, others, fx, fy, notANumber);
#else
    Lanes<V2>(own, others, fx, fy, notANumber);
    Lanes<V2>(own, others + 2, fx + 2, fy + 2, notANumber + 2);
#endif
}
