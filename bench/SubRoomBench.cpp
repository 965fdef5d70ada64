#include <benchmark/benchmark.h>

#include <vector>

#include "base/OutputHandler.h"
#include "building/NormalSubRoom.h"
#include "building/Stair.h"

namespace {

// Takes the messages of a closed outline (there are none) and keeps none.
class QuietLog : public OutputHandler {
public:
    void Write(std::string) override {}
};

// Query points on a grid over [-1, 11] x [-1, 11], inside and outside the test outlines.
std::vector<Point> QueryPoints()
{
    std::vector<Point> points;
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j)
            points.emplace_back(-1.0 + 12.0 * i / 31.0, -1.0 + 12.0 * j / 31.0);
    return points;
}

// The point-in-subroom test runs for every pedestrian on every step.
void BM_NormalSubRoomIsInSubRoom(benchmark::State& state)
{
    // An L-shaped room: a 10 x 10 square without its upper right quarter.
    QuietLog log;
    NormalSubRoom sub;
    const double xs[] = {0, 10, 10, 5, 5, 0};
    const double ys[] = {0, 0, 5, 5, 10, 10};
    for (int k = 0; k < 6; ++k)
        sub.AddWall(Wall(Point(xs[k], ys[k]), Point(xs[(k + 1) % 6], ys[(k + 1) % 6])));
    sub.ConvertLineToPoly(log, {});
    const std::vector<Point> points = QueryPoints();
    for (auto _ : state)
        for (const Point& p : points)
            benchmark::DoNotOptimize(sub.IsInSubRoom(p));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(points.size()));
}
BENCHMARK(BM_NormalSubRoomIsInSubRoom);

void BM_StairIsInSubRoom(benchmark::State& state)
{
    QuietLog log;
    Stair stair;
    stair.AddWall(Wall(Point(0, 0), Point(10, 0)));
    stair.AddWall(Wall(Point(10, 0), Point(10, 3)));
    stair.AddWall(Wall(Point(10, 3), Point(0, 3)));
    stair.AddWall(Wall(Point(0, 3), Point(0, 0)));
    stair.ConvertLineToPoly(log, {});
    const std::vector<Point> points = QueryPoints();
    for (auto _ : state)
        for (const Point& p : points)
            benchmark::DoNotOptimize(stair.IsInSubRoom(p));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(points.size()));
}
BENCHMARK(BM_StairIsInSubRoom);

}
