/*
 * Times two distance queries of JEllipse, one against other ellipses and one against wall lines.
 * Both start from the same ellipse at the origin and run it over 64 inputs, built before the timed
 * loop so that set-up stays out of the result. The inputs come from plain formulas without random
 * numbers, so repeated runs measure the same work.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/JEllipse.h"
#include "geometry/Line.h"

namespace {
// A walking pedestrian's ellipse at pos, heading along phi.
JEllipse Walker(const Point& pos, double phi, double speed)
{
    JEllipse e;
    e.SetV0(1.34);
    e.SetCenter(pos);
    e.SetCosPhi(std::cos(phi));
    e.SetSinPhi(std::sin(phi));
    e.SetV(Point(std::cos(phi), std::sin(phi)) * speed);
    return e;
}

// Neighbours around the origin at varied distances and orientations.
std::vector<JEllipse> Neighbours()
{
    std::vector<JEllipse> out;
    for (int i = 0; i < 64; ++i) {
        // The angle reaches 6.3 rad, about one full turn, while the distance grows from 0.3 to
        // 1.56 and the speed from 0 to 1.26.
        const double a = 0.1 * i;
        out.push_back(Walker(Point(std::cos(a) * (0.3 + 0.02 * i), std::sin(a) * (0.3 + 0.02 * i)),
            0.37 * i, 0.02 * i));
    }
    return out;
}

// Walls at varied orientations around the origin, most of them with an interior nearest point.
std::vector<Line> Walls()
{
    std::vector<Line> out;
    for (int i = 0; i < 64; ++i) {
        const double a = 0.1 * i;
        const Point c(std::cos(a) * 0.8, std::sin(a) * 0.8);
        // A unit vector, square to the radius at i = 0 and turned a further 0.05 rad each time; at
        // i = 31 the wall passes about 0.017 from the origin.
        const Point t(-std::sin(a + 0.05 * i), std::cos(a + 0.05 * i));
        out.emplace_back(c - t * 2.0, c + t * 2.0);
    }
    return out;
}
}

static void BM_EffectiveDistanceToEllipse(benchmark::State& state)
{
    const JEllipse self = Walker(Point(0, 0), 0.4, 1.1);
    const std::vector<JEllipse> others = Neighbours();
    for (auto _ : state) {
        for (const JEllipse& other : others) {
            double dist = 0.0;
            benchmark::DoNotOptimize(self.EffectiveDistanceToEllipse(other, &dist));
            benchmark::DoNotOptimize(dist);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(others.size()));
}
BENCHMARK(BM_EffectiveDistanceToEllipse);

static void BM_MinimumDistanceToLine(benchmark::State& state)
{
    const JEllipse self = Walker(Point(0, 0), 0.4, 1.1);
    const std::vector<Line> walls = Walls();
    for (auto _ : state) {
        for (const Line& wall : walls)
            benchmark::DoNotOptimize(self.MinimumDistanceToLine(wall));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(walls.size()));
}
BENCHMARK(BM_MinimumDistanceToLine);
