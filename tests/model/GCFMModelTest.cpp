#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/ExpectFatal.h"
#include "common/DynamicsWorld.h"
#include "common/TestLog.h"
#include "building/Hline.h"
#include "building/NormalSubRoom.h"
#include "building/Obstacle.h"
#include "building/Transition.h"
#include "geometry/Wall.h"
#include "model/GCFMModel.h"
#include "model/Mathematics.h"
#include "model/DirectionMiddlePoint.h"

namespace {

// The model with the default parameters of the options.
GCFMModel DefaultModel(DirectionStrategy* dir)
{
    return GCFMModel(TestContext(), dir, 0.4, 0.2, 2.0, 2.0, 0.1, 0.1, 3.0, 3.0);
}

// A free pedestrian (not in a building) with a circular body of radius 0.25 m.
std::unique_ptr<Pedestrian> Circle(int id, const Point& pos, const Point& v, double v0 = 1.34)
{
    auto ped = std::make_unique<Pedestrian>();
    ped->SetID(id);
    ped->SetPos(pos);
    ped->SetV(v);
    ped->SetV0Norm(v0);
    MakeCircle(ped.get(), 0.25);
    return ped;
}

void ExpectPoint(const Point& actual, double x, double y, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.GetX(), x, tolerance);
    EXPECT_NEAR(actual.GetY(), y, tolerance);
}

// The forces of the model on pedestrians, from their snapshot bodies as the step takes them.
GCFMModel::Body BodyOf(const Pedestrian& ped)
{
    return StepSnapshot::BodyOf(ped, -1);
}

// The pair force on p1 from p2; a NaN force comes back as zero.
Point PairForce(const GCFMModel& model, const Pedestrian* p1, const Pedestrian* p2)
{
    GCFMModel::PairOutcome outcome = GCFMModel::PairOutcome::Force;
    Point rejected;
    return model.ForceRepPed(BodyOf(*p1), BodyOf(*p2), outcome, rejected);
}

Point WallForce(const GCFMModel& model, const Pedestrian* ped, const Line& wall)
{
    const JEllipse& E = ped->GetEllipse();
    const JEllipse::Shape shape = E.GetShape();
    return model.ForceRepWall(E, shape, GCFMModel::RadiusBound(E, shape), wall);
}

// Walls, obstacle walls and repelling transitions of the subroom on the pedestrian.
Point RoomForce(const GCFMModel& model, const Pedestrian* ped, const SubRoom& subroom)
{
    std::vector<Wall> walls = subroom.GetAllWalls();
    for (const Obstacle* obstacle : subroom.GetAllObstacles())
        walls.insert(walls.end(), obstacle->GetAllWalls().begin(), obstacle->GetAllWalls().end());
    const JEllipse& E = ped->GetEllipse();
    return model.ForceRepRoom(E, E.GetShape(), walls.data(), walls.data() + walls.size(),
                              subroom.GetAllTransitions(), ped->GetExitLine());
}

Point StatPointForce(const GCFMModel& model, const Pedestrian* ped, const Point& x, double l,
                     double vn)
{
    const JEllipse& E = ped->GetEllipse();
    return model.ForceRepStatPoint(E, E.GetShape(), x, l, vn);
}

// A clock at the start of the step that begins at t (seconds, a whole number of steps dt).
Clock ClockAt(double t, double dt)
{
    Clock clock(dt);
    const long steps = std::lround(t / dt);
    for (long i = 0; i <= steps; ++i)
        clock.Advance();
    return clock;
}

class GCFM : public testing::Test {
protected:
    DirectionMiddlePoint middle;
    GCFMModel model = DefaultModel(&middle);
};

} // namespace

TEST_F(GCFM, WritesItsParametersPedestrianValueFirst)
{
    const GCFMModel m(TestContext(), &middle, 0.4, 0.2, 2.0, 2.5, 0.1, 0.15, 3.0, 3.5);
    EXPECT_EQ(m.writeParameter(), "\t\tNu: \t\tPed: 0.400000 \tWall: 0.200000\n"
                                  "\t\tInterp. Width: \tPed: 0.100000 \tWall: 0.150000\n"
                                  "\t\tMaxF: \t\tPed: 3.000000 \tWall: 3.500000\n"
                                  "\t\tDistEffMax: \tPed: 2.000000 \tWall: 2.500000\n");
    EXPECT_EQ(m.GetDirection(), &middle);
    EXPECT_DOUBLE_EQ(m.GetDistEffMaxWall(), 2.5);
    EXPECT_DOUBLE_EQ(m.GetIntpWidthWall(), 0.15);
    EXPECT_DOUBLE_EQ(m.GetMaxFWall(), 3.5);
}

// --- Pedestrian repulsion ---

TEST_F(GCFM, PedestrianRepulsionByEffectiveDistance)
{
    // p1 walks at 1 m/s straight at p2, who stands: K = 1, f = -(0.4 * 1.34 + 1)^2.
    struct Case {
        double centreDistance;
        double forceX;
    };
    const Case cases[] = {
        {1.0, -4.718592},           // Deff 0.5: f / Deff
        // Deff -0.2, overlap deeper than 0.1: the cap maxFPed * f0 / 0.1, f0 = -(0.4 * 1.34)^2
        // (without the relative speed)
        {0.3, -8.61888},
        // Deff 0: middle of the inner band, from the cap to f / 0.1:
        // 0.5 * cap + 0.5 * f / 0.1 - 0.125 * 0.2 * (-(f / 0.1) / 0.1)
        {0.5, -22.00416},
        {2.45, -0.6126980609418283}, // Deff 1.95: outer band
        {2.5, 0.0},                 // Deff 2: cut-off
    };
    for (const Case& c : cases) {
        const auto p1 = Circle(1, Point(0.0, 0.0), Point(1.0, 0.0));
        const auto p2 = Circle(2, Point(c.centreDistance, 0.0), Point(0.0, 0.0));
        const Point F = PairForce(model, p1.get(), p2.get());
        EXPECT_NEAR(F.GetX(), c.forceX, 1e-9) << "distance " << c.centreDistance;
        EXPECT_DOUBLE_EQ(F.GetY(), 0.0);
    }
}

TEST_F(GCFM, NoPedestrianRepulsionWhenStandingWalkingApartOrPassingBy)
{
    const auto standing = Circle(1, Point(0.0, 0.0), Point(0.0005, 0.0));
    const auto other = Circle(2, Point(0.8, 0.0), Point(-1.0, 0.0));
    ExpectPoint(PairForce(model, standing.get(), other.get()), 0.0, 0.0, 0.0);

    const auto west = Circle(3, Point(0.0, 0.0), Point(-1.0, 0.0));
    const auto east = Circle(4, Point(0.8, 0.0), Point(1.0, 0.0));
    ExpectPoint(PairForce(model, west.get(), east.get()), 0.0, 0.0, 0.0);
    ExpectPoint(PairForce(model, east.get(), west.get()), 0.0, 0.0, 0.0);

    const auto passing = Circle(5, Point(0.0, 0.0), Point(0.0, 1.0));
    ExpectPoint(PairForce(model, passing.get(), east.get()), 0.0, 0.0, 0.0);

    // The pushed pedestrian feels the one walking at it.
    EXPECT_GT(PairForce(model, other.get(), standing.get()).GetX(), 0.0);
}

TEST_F(GCFM, CoincidingCentresGiveAFiniteForceAlongTheXAxisFromTheLowerId)
{
    // Centres on top of each other, and 0.5 mm apart (within the minimum distance's 1 mm).
    for (const double dx : {0.0, 0.0005}) {
        SCOPED_TRACE(dx);
        const auto p1 = Circle(1, Point(1.0, 1.0), Point(1.0, 0.0));
        const auto p2 = Circle(2, Point(1.0 + dx, 1.0), Point(-1.0, 0.0));
        // Each walks towards the other along x: p1 is pushed to -x, p2 to +x, by the same amount.
        const Point on1 = PairForce(model, p1.get(), p2.get());
        const Point on2 = PairForce(model, p2.get(), p1.get());
        ASSERT_TRUE(std::isfinite(on1.GetX()) && std::isfinite(on1.GetY()));
        EXPECT_LT(on1.GetX(), 0.0);
        EXPECT_EQ(on1.GetY(), 0.0);
        EXPECT_NEAR(on2.GetX(), -on1.GetX(), 1e-9);
        EXPECT_EQ(on2.GetY(), 0.0);
        // The overlap lies in the inner band (the effective distance is 0): the force is
        // hermite_interp at 0 between the cap 3 f0 / 0.1, f0 = -(0.4 * 1.34)^2, and f / 0.1,
        // f = -(0.4 * 1.34 + 2)^2.
        const double f = -(0.4 * 1.34 + 2.0) * (0.4 * 1.34 + 2.0);
        const double f0 = -(0.4 * 1.34) * (0.4 * 1.34);
        if (dx == 0.0) {
            EXPECT_NEAR(on1.GetX(), hermite_interp(0.0, -0.1, 0.1, 3.0 * f0 / 0.1, f / 0.1, 0.0, -(f / 0.1) / 0.1),
                        1e-9);
        }
    }
    // Standing, or walking along the other axis, it feels nothing, as for distinct centres.
    for (const Point& v : {Point(0.0, 0.0), Point(0.0, 1.0), Point(-1.0, 0.0)}) {
        const auto p1 = Circle(1, Point(1.0, 1.0), v);
        const auto p2 = Circle(2, Point(1.0, 1.0), Point(0.0, 0.0));
        ExpectPoint(PairForce(model, p1.get(), p2.get()), 0.0, 0.0, 0.0);
    }
}

TEST_F(GCFM, PedestrianRepulsionCarriesTheMass)
{
    const auto p1 = Circle(1, Point(0.0, 0.0), Point(1.0, 0.0));
    const auto p2 = Circle(2, Point(1.0, 0.0), Point(0.0, 0.0));
    p1->SetMass(80.0);
    EXPECT_NEAR(PairForce(model, p1.get(), p2.get()).GetX(), 80.0 * -4.718592, 1e-7);
}

TEST_F(GCFM, NanRepulsionIsRejectedAsZero)
{
    const GCFMModel broken(TestContext(), &middle, NAN, 0.2, 2.0, 2.0, 0.1, 0.1, 3.0, 3.0);
    const auto p1 = Circle(1, Point(0.0, 0.0), Point(1.0, 0.0));
    const auto p2 = Circle(2, Point(1.0, 0.0), Point(0.0, 0.0));
    GCFMModel::PairOutcome outcome = GCFMModel::PairOutcome::Force;
    Point rejected;
    ExpectPoint(broken.ForceRepPed(BodyOf(*p1), BodyOf(*p2), outcome, rejected), 0.0, 0.0, 0.0);
    EXPECT_EQ(outcome, GCFMModel::PairOutcome::NotANumber);
    EXPECT_TRUE(std::isnan(rejected.GetX()) && std::isnan(rejected.GetY()));
}

// --- Wall repulsion ---

TEST_F(GCFM, WallRepulsionActsOnTheInteriorOfLongWallsOnly)
{
    const Wall wall(Point(-5.0, 0.0), Point(5.0, 0.0));
    // 0.5 m above the wall, walking at it: deff = 0.25, Q = (0.2 * 1.34 + 1)^2, F = Q / deff.
    const auto above = Circle(1, Point(0.0, 0.5), Point(0.0, -1.0));
    ExpectPoint(WallForce(model, above.get(), wall), 0.0, 6.431296);

    const auto beyondEnd = Circle(2, Point(6.0, 0.5), Point(-0.5, -1.0));
    ExpectPoint(WallForce(model, beyondEnd.get(), wall), 0.0, 0.0, 0.0);

    const auto standing = Circle(3, Point(0.0, 0.5), Point(0.0, 0.0));
    ExpectPoint(WallForce(model, standing.get(), wall), 0.0, 0.0, 0.0);

    const auto leaving = Circle(4, Point(0.0, 0.5), Point(0.0, 1.0));
    ExpectPoint(WallForce(model, leaving.get(), wall), 0.0, 0.0, 0.0);

    const Wall shortWall(Point(-0.045, 0.0), Point(0.045, 0.0)); // shorter than 0.1 m
    ExpectPoint(WallForce(model, above.get(), shortWall), 0.0, 0.0, 0.0);
    const Wall halfMetre(Point(-0.25, 0.0), Point(0.25, 0.0));
    ExpectPoint(WallForce(model, above.get(), halfMetre), 0.0, 6.431296);
}

TEST_F(GCFM, WithWallEndsTheEndPointOfASegmentRepelsTooAndAwayFromIt)
{
    const Wall wall(Point(-5.0, 0.0), Point(5.0, 0.0));
    const auto beyondEnd = Circle(2, Point(6.0, 0.5), Point(-0.5, -1.0));
    ExpectPoint(WallForce(model, beyondEnd.get(), wall), 0.0, 0.0, 0.0);
    GCFMModel::Options options;
    options.wallEnds = true;
    model.SetOptions(options);
    // Along the line from the end (5, 0) to the centre (6, 0.5), pushing the centre away.
    const Point f = WallForce(model, beyondEnd.get(), wall);
    EXPECT_GT(f.GetX(), 0.0);
    EXPECT_NEAR(f.GetX() * 0.5 - f.GetY() * 1.0, 0.0, 1e-12);
    // The interior is unchanged.
    const auto above = Circle(1, Point(0.0, 0.5), Point(0.0, -1.0));
    ExpectPoint(WallForce(model, above.get(), wall), 0.0, 6.431296);
}

TEST_F(GCFM, WallInterpolationBands)
{
    // e points from the pedestrian to the wall; v0 1.34, K 1, vn 1, r 0.25, l 0.
    const Point e(0.0, -1.0);
    const double Q = 1.607824;
    struct Case {
        double d;
        double forceY;
    };
    const Case cases[] = {
        {0.1, 3.0},                   // deff -0.15 <= l - w: the fixed cap maxFWall
        {0.25, 36.17604},             // deff 0: middle of the inner band
        {0.35, Q / 0.1},              // deff = l + w: the band meets the 1/deff law
        {1.25, Q / 1.0},              // 1/deff law
        {2.2, 0.41754432132964},      // deff 1.95: outer band
        {2.25, 0.0},                  // deff 2: cut-off
        {3.0, 0.0},
    };
    for (const Case& c : cases) {
        const Point F = model.ForceInterpolation(1.34, 1.0, e, 1.0, c.d, 0.25, 0.0);
        EXPECT_NEAR(F.GetY(), c.forceY, 1e-9) << "d " << c.d;
        EXPECT_DOUBLE_EQ(F.GetX(), 0.0);
    }
}

TEST_F(GCFM, WallForceAtTheCutOffFollowsTheMagnitudeLawExactly)
{
    // A walking, turned ellipse approaching a long wall at an angle, placed so that its
    // effective distance lies just inside and just outside the cut-off of 2 m.
    const Wall wall(Point(-50.0, 0.0), Point(50.0, 0.0));
    for (const double offset : {-1e-3, -1e-9, 0.0, 1e-9, 1e-3}) {
        auto ped = std::make_unique<Pedestrian>();
        ped->SetID(1);
        ped->SetV0Norm(1.34);
        ped->SetV(Point(0.6, -0.8));
        ped->SetPhiPed();
        ped->SetPos(Point(3.0, 10.0));
        const JEllipse& E = ped->GetEllipse();
        const Point S(3.0, 0.0);
        const double r =
            (E.PointOnEllipse(S.CoordTransToEllipse(E.GetCenter(), E.GetCosPhi(), E.GetSinPhi()))
             - E.GetCenter()).Norm();
        ped->SetPos(Point(3.0, 2.0 + r + offset));

        const Point dist = S - ped->GetPos();
        const double d = dist.Norm();
        const Point e = dist / d;
        const double K = ped->GetV().ScalarP(e) / ped->GetV().Norm();
        const double rHere =
            (E.PointOnEllipse(S.CoordTransToEllipse(E.GetCenter(), E.GetCosPhi(), E.GetSinPhi()))
             - E.GetCenter()).Norm();
        const Point expected = model.ForceInterpolation(
            1.34, K, e, wall.NormalComp(ped->GetV()), d, rHere, E.MinimumDistanceToLine(wall));
        const Point F = WallForce(model, ped.get(), wall);
        EXPECT_EQ(F.GetX(), expected.GetX()) << offset;
        EXPECT_EQ(F.GetY(), expected.GetY()) << offset;
        if (offset < 0.0) {
            EXPECT_GT(F.GetY(), 0.0) << offset;
        } else if (offset > 1e-6) {
            EXPECT_EQ(F.GetY(), 0.0) << offset;
        }
    }
}

TEST_F(GCFM, ForceRepStatPointNeedsMotionTowardsThePoint)
{
    const auto ped = Circle(1, Point(0.0, 0.5), Point(0.0, -1.0));
    ExpectPoint(StatPointForce(model, ped.get(), Point(0.0, 0.0), 0.0, 1.0), 0.0, 6.431296);
    ExpectPoint(StatPointForce(model, ped.get(), Point(0.0, 0.5005), 0.0, 1.0), 0.0, 0.0, 0.0);
    ExpectPoint(StatPointForce(model, ped.get(), Point(0.0, 1.0), 0.0, 1.0), 0.0, 0.0, 0.0);
}

TEST_F(GCFM, OpenExitDoesNotRepelItsOwnPedestriansButAClosedOneDoes)
{
    NormalSubRoom subroom;
    Transition exit;
    exit.SetUniqueID(1);
    exit.SetPoint1(Point(20.0, -1.0));
    exit.SetPoint2(Point(20.0, 1.0));
    subroom.AddTransition(&exit);
    Hline elsewhere;
    elsewhere.SetUniqueID(2);
    elsewhere.SetPoint1(Point(0.0, 0.0));
    elsewhere.SetPoint2(Point(0.0, 1.0));

    const auto ped = Circle(1, Point(19.5, 0.0), Point(1.0, 0.0));
    ped->SetExitLine(&exit);
    ExpectPoint(RoomForce(model, ped.get(), subroom), 0.0, 0.0, 0.0);

    exit.Close();
    ExpectPoint(RoomForce(model, ped.get(), subroom), -6.431296, 0.0);

    exit.Open();
    ped->SetExitLine(&elsewhere); // an open transition that is not the exit acts like a wall
    ExpectPoint(RoomForce(model, ped.get(), subroom), -6.431296, 0.0);
}

TEST_F(GCFM, WallsOfObstaclesRepel)
{
    NormalSubRoom subroom;
    subroom.AddWall(Wall(Point(-5.0, -5.0), Point(5.0, -5.0)));
    auto pillar = std::make_unique<Obstacle>(); // handed to the subroom
    pillar->AddWall(Wall(Point(-1.0, 0.0), Point(1.0, 0.0)));
    subroom.AddObstacle(std::move(pillar));
    const auto ped = Circle(1, Point(0.0, 0.5), Point(0.0, -1.0));
    ExpectPoint(RoomForce(model, ped.get(), subroom), 0.0, 6.431296);
}

// --- Elliptical bodies ---

namespace {
// A pedestrian with the default (speed-dependent) ellipse, oriented along its velocity.
std::unique_ptr<Pedestrian> Walker(int id, const Point& pos, const Point& v, double v0)
{
    auto ped = std::make_unique<Pedestrian>();
    ped->SetID(id);
    ped->SetPos(pos);
    ped->SetV(v);
    ped->SetV0Norm(v0);
    ped->SetPhiPed();
    return ped;
}
} // namespace

TEST_F(GCFM, PedestrianRepulsionOfObliqueEllipsesInEveryBand)
{
    // Neither body is a circle and they do not face each other: the effective distance and
    // the direction depend on both ellipse frames.
    struct Case {
        Point other;
        double forceX;
        double forceY;
    };
    const Case cases[] = {
        // Deff -0.248: the cap, which leaves out the relative speed (1.0 here): the full force
        // scaled by (0.4 * 1.2)^2 / (0.4 * 1.2 + 1)^2
        {Point(0.6, 0.25), -60.6178844709079 * (0.48 * 0.48) / (1.48 * 1.48),
         -25.2574518628783 * (0.48 * 0.48) / (1.48 * 1.48)},
        {Point(0.9, 0.4), -22.2588221975486, -9.89280986557718},    // Deff 0.088: inner band (below)
        {Point(2.6, 0.9), -1.13485175959279, -0.392833301397505},   // Deff 1.849: f / Deff
        {Point(2.7, 0.95), -0.378957785384071, -0.133336998561062}, // Deff 1.960: outer band
    };
    const auto p1 = Walker(1, Point(0.0, 0.0), Point(0.8, 0.3), 1.2);
    for (const Case& c : cases) {
        const auto p2 = Walker(2, c.other, Point(-0.2, 0.1), 1.0);
        Point expected(c.forceX, c.forceY);
        if (c.other.GetX() == 0.9) {
            // In the inner band only the value at its inner end (the cap) changed: by the
            // Hermite weight of that end, 2 s^3 - 3 s^2 + 1, times the change of the cap.
            const double deff = p1->GetEllipse().EffectiveDistanceToEllipse(p2->GetEllipse(), nullptr);
            const double s = (deff + 0.1) / 0.2;
            const Point ep12 = c.other / c.other.Norm();
            const double K = std::pow(p1->GetV().ScalarP(ep12), 2) / p1->GetV().NormSquare();
            const double vrel = (p1->GetV() - p2->GetV()).ScalarP(ep12);
            const double oldCap = 3.0 * -std::sqrt(K) * std::pow(0.48 + vrel, 2) / 0.1;
            const double newCap = 3.0 * -std::sqrt(K) * 0.48 * 0.48 / 0.1;
            expected = expected + ep12 * ((2 * s * s * s - 3 * s * s + 1) * (newCap - oldCap));
        }
        ExpectPoint(PairForce(model, p1.get(), p2.get()), expected.GetX(), expected.GetY(), 1e-9);
    }
}

TEST_F(GCFM, WallRepulsionOfAnObliqueEllipseInEveryBand)
{
    // An oblique wall and a walker approaching it at an angle: the radius towards the wall
    // point is taken in the ellipse frame and the boundary correction l is not 0.
    const Wall wall(Point(-3.0, -0.4), Point(3.0, 0.2));
    struct Case {
        double y;
        double forceX;
        double forceY;
    };
    const Case cases[] = {
        {0.15, -0.298511157062989, 2.98511157062997},   // deff -0.288: the fixed cap
        {0.5, -0.949571317263458, 9.49571317263467},    // deff 0.060: inner band
        {0.6, -0.432356358994662, 4.32356358994666},    // deff 0.159: Q / deff
        {2.4, -0.0176104105299948, 0.176104105299948},  // deff 1.951: outer band
    };
    for (const Case& c : cases) {
        const auto ped = Walker(1, Point(0.3, c.y), Point(0.5, -0.6), 1.34);
        ExpectPoint(WallForce(model, ped.get(), wall), c.forceX, c.forceY, 1e-9);
    }
}

// --- The time step ---

class GCFMStep : public testing::Test {
protected:
    void Load(const std::string& geometry)
    {
        building = LoadDynamicsBuilding(geometry);
    }
    void Start()
    {
        testing::internal::CaptureStdout();
        StartPedestrians(*building, population, 0.01);
        population.InitGrid(*building, 2.2);
        population.RebuildGrid();
        testing::internal::GetCapturedStdout();
    }
    // One step of the model from t (seconds) by 0.01 s.
    void StepAt(double t)
    {
        const Clock clock = ClockAt(t, 0.01);
        model.Step(clock, *building, population);
    }

    DirectionMiddlePoint middle;
    GCFMModel model = DefaultModel(&middle);
    std::unique_ptr<Building> building;
    FixedRouter router;
    Population population{TestContext()}; // destroyed first: its pedestrians refer to the router and the rooms
};

TEST_F(GCFMStep, SinglePedestrianAcceleratesTowardsItsTarget)
{
    Load("corridor.xml");
    router.SetRoute(0, building->GetTransition(0));
    Pedestrian* ped = AddPedestrian(building.get(), population, &router, 1, 0, 0, Point(5.0, 0.0));
    Start();
    StepAt(0.0);
    EXPECT_NEAR(ped->GetV().Norm(), 0.0268, 1e-12);
    ExpectPoint(ped->GetV(), 0.0268, 0.0, 1e-12);
    ExpectPoint(ped->GetPos(), 5.000268, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(ped->GetEllipse().GetCosPhi(), 1.0);
    EXPECT_DOUBLE_EQ(ped->GetTimeInJam(), 0.01); // slower than 0.1 m/s
}

TEST_F(GCFMStep, AllAccelerationsComeFromTheStateBeforeTheStep)
{
    Load("corridor.xml");
    router.SetRoute(0, building->GetTransition(0));
    Pedestrian* a = AddPedestrian(building.get(), population, &router, 1, 0, 0, Point(5.0, 0.0), Point(1.0, 0.0));
    Pedestrian* b = AddPedestrian(building.get(), population, &router, 2, 0, 0, Point(6.2, 0.0), Point(-0.5, 0.0));
    Start();
    // Expected from the frozen state: driving force towards (20, 0) plus the mutual repulsion
    // (the walls do not act: the pedestrians walk along them or beyond their ends).
    const Point repA = PairForce(model, a, b);
    const Point repB = PairForce(model, b, a);
    ASSERT_LT(repA.GetX(), 0.0);
    ASSERT_GT(repB.GetX(), 0.0);
    const Point accA = (Point(1.34, 0.0) - a->GetV()) / 0.5 + repA;
    const Point accB = (Point(1.34, 0.0) - b->GetV()) / 0.5 + repB;
    const Point vA = a->GetV() + accA * 0.01;
    const Point vB = b->GetV() + accB * 0.01;
    const Point xA = a->GetPos() + vA * 0.01;
    const Point xB = b->GetPos() + vB * 0.01;

    StepAt(1.0);
    ExpectPoint(a->GetV(), vA.GetX(), vA.GetY(), 1e-12);
    ExpectPoint(b->GetV(), vB.GetX(), vB.GetY(), 1e-12);
    ExpectPoint(a->GetPos(), xA.GetX(), xA.GetY(), 1e-12);
    ExpectPoint(b->GetPos(), xB.GetX(), xB.GetY(), 1e-12);
    EXPECT_DOUBLE_EQ(a->GetTimeInJam(), 0.0); // faster than 0.1 m/s
}

TEST_F(GCFMStep, ContactPushesOverlappingStandingBodiesApart)
{
    Load("corridor.xml");
    router.SetRoute(0, building->GetTransition(0));
    Pedestrian* a = AddPedestrian(building.get(), population, &router, 1, 0, 0, Point(5.0, 0.0));
    Pedestrian* b = AddPedestrian(building.get(), population, &router, 2, 0, 0, Point(5.2, 0.0));
    Start();
    const double depth = -a->GetEllipse().EffectiveDistanceToEllipse(b->GetEllipse(), nullptr);
    ASSERT_GT(depth, 0.0);
    GCFMModel::Options options;
    options.contactStiffness = 20.0;
    model.SetOptions(options);
    StepAt(0.0);
    // Standing, so no pair force: the driving force (1.34 / 0.5 m/s^2 along x) and the contact
    // 20 * depth, away from the other body, over 0.01 s.
    EXPECT_NEAR(a->GetV().GetX(), (1.34 / 0.5 - 20.0 * depth) * 0.01, 1e-12);
    EXPECT_NEAR(b->GetV().GetX(), (1.34 / 0.5 + 20.0 * depth) * 0.01, 1e-12);
    EXPECT_NE(model.writeParameter().find("Options: \twall_ends false, contact 20.000000"), std::string::npos);
}

TEST_F(GCFMStep, AStiffContactChangesAVelocityByAtMostAThirdOfAMetrePerSecondInAStep)
{
    Load("corridor.xml");
    router.SetRoute(0, building->GetTransition(0));
    Pedestrian* a = AddPedestrian(building.get(), population, &router, 1, 0, 0, Point(5.0, 0.0));
    Pedestrian* b = AddPedestrian(building.get(), population, &router, 2, 0, 0, Point(5.2, 0.0));
    Start();
    GCFMModel::Options options;
    options.contactStiffness = 10000.0; // 10,000 * depth * 0.01 s is far beyond 0.3 m/s
    model.SetOptions(options);
    StepAt(0.0);
    EXPECT_NEAR(a->GetV().GetX(), 1.34 / 0.5 * 0.01 - 0.3, 1e-12);
    EXPECT_NEAR(b->GetV().GetX(), 1.34 / 0.5 * 0.01 + 0.3, 1e-12);
}

TEST_F(GCFMStep, OnItsExitLineAPedestrianKeepsItsStoredDirection)
{
    Load("corridor.xml");
    router.SetRoute(0, building->GetTransition(0)); // (20, -1)-(20, 1), middle (20, 0)
    Pedestrian* ped = AddPedestrian(building.get(), population, &router, 1, 0, 0, Point(10.0, 0.5));
    Start();
    StepAt(0.0);
    const Point stored = Point(10.0, -0.5).Normalized();
    ExpectPoint(ped->GetV0(), stored.GetX(), stored.GetY(), 1e-12);

    // 0.002 m from the exit line: the target (almost straight down) is not consulted.
    ped->SetPos(Point(19.998, 0.5));
    ped->SetV(Point(1.0, 0.0));
    StepAt(0.01);
    const Point v = Point(1.0, 0.0) + (stored * 1.34 - Point(1.0, 0.0)) / 0.5 * 0.01;
    ExpectPoint(ped->GetV(), v.GetX(), v.GetY(), 1e-12);
    ExpectPoint(ped->GetV0(), stored.GetX(), stored.GetY(), 1e-12);
}

TEST_F(GCFMStep, OnlyPedestriansOfTheSameOrAConnectedSubroomInteract)
{
    // The same step with and without the neighbours 2 and 4: pedestrian 1 moves the same,
    // pedestrian 3 is pushed back.
    struct Outcome {
        Point south;
        Point west;
    };
    const auto run = [this](bool neighbours) {
        Load("three_subrooms.xml");
        Population crowd{TestContext()};
        router.SetRoute(0, building->GetAllCrossings().at(0));
        router.SetRoute(1, building->GetTransition(1));
        router.SetRoute(1000, building->GetTransition(2));
        // Room 0 subroom 1 and room 1 touch only at the corner (10, 10): no shared door.
        Pedestrian* south = AddPedestrian(building.get(), crowd, &router, 1, 0, 1,
                                          Point(10.2, 9.8), Point(-0.7, 0.7));
        if (neighbours)
            AddPedestrian(building.get(), crowd, &router, 2, 1, 0, Point(9.8, 10.2), Point(0.7, -0.7));
        // Room 0 subrooms 0 and 1 share the crossing.
        Pedestrian* west = AddPedestrian(building.get(), crowd, &router, 3, 0, 0, Point(9.8, 5.0),
                                         Point(1.0, 0.0));
        if (neighbours)
            AddPedestrian(building.get(), crowd, &router, 4, 0, 1, Point(10.2, 5.0), Point(-1.0, 0.0));
        testing::internal::CaptureStdout();
        StartPedestrians(*building, crowd, 0.01);
        testing::internal::GetCapturedStdout();
        crowd.InitGrid(*building, 2.2);
        crowd.RebuildGrid();
        const Clock clock = ClockAt(0.0, 0.01);
        model.Step(clock, *building, crowd);
        return Outcome{south->GetV(), west->GetV()};
    };
    const Outcome alone = run(false);
    const Outcome together = run(true);
    EXPECT_EQ(together.south.GetX(), alone.south.GetX());
    EXPECT_EQ(together.south.GetY(), alone.south.GetY());
    EXPECT_LT(together.west.GetX(), alone.west.GetX());
}

TEST_F(GCFMStep, PedestrianFasterThanDesiredLeavesWithTheNextUpdateNotEvacuated)
{
    Load("corridor.xml");
    router.SetRoute(0, building->GetTransition(0));
    AddPedestrian(building.get(), population, &router, 1, 0, 0, Point(5.0, 0.0), Point(1.34 + 0.6, 0.0));
    Pedestrian* other = AddPedestrian(building.get(), population, &router, 2, 0, 0, Point(2.0, 3.0));
    Start();
    TheTestLog().Clear();
    testing::internal::CaptureStderr();
    StepAt(3.0);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind(
                  "GCFMModel::calculateForce() WARNING: actual velocity (1.940000) of iped 1 is bigger than "
                  "desired velocity (1.340000) at time: 3.000000s\n",
                  0),
              0u);
    EXPECT_NE(TheTestLog().Text().find("\tCRITICAL: one ped was removed due to high velocity"), std::string::npos);
    EXPECT_NE(TheTestLog().Text().find("pedestrian [1] removed at t="), std::string::npos);
    EXPECT_NE(TheTestLog().Text().find("not evacuated: faster than its desired speed + 0.5 m/s"), std::string::npos);
    // The step goes on for everybody; the building update takes it out, counted.
    ASSERT_EQ(population.GetAll().size(), 2u);
    testing::internal::CaptureStdout();
    UpdatePedestrians(*building, population);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(population.GetAll().size(), 1u);
    EXPECT_EQ(population.GetAll()[0].get(), other);
    EXPECT_EQ(population.Members().Of(0, 0).size(), 1u);
    EXPECT_EQ(population.GetNumberRemovedWithoutExit(), 1);
}

TEST_F(GCFMStep, SlightlyFastPedestrianIsNotStopped)
{
    Load("corridor.xml");
    router.SetRoute(0, building->GetTransition(0));
    Pedestrian* ped = AddPedestrian(building.get(), population, &router, 1, 0, 0, Point(5.0, 0.0),
                                    Point(1.34 + 0.4, 0.0));
    Start();
    StepAt(0.0);
    EXPECT_LT(ped->GetV().GetX(), 1.74); // slowed down by the driving force
}

TEST_F(GCFMStep, PedestrianWithoutExitLineEndsTheRun)
{
    Load("corridor.xml");
    router.SetRoute(0, building->GetTransition(0));
    Pedestrian* ped = AddPedestrian(building.get(), population, &router, 1, 0, 0, Point(5.0, 0.0));
    Start();
    ped->SetExitLine(nullptr);
    EXPECT_FATAL(StepAt(0.0),
                "ERROR: \tGCFMModel: pedestrian 1 has no exit line");
}

TEST_F(GCFMStep, CrowdWalksOutOfTheCorridor)
{
    // Steps, building updates and grid rebuilds as in a run, until the corridor is empty.
    Load("corridor.xml");
    router.SetRoute(0, building->GetTransition(0));
    int id = 1;
    for (int column = 0; column < 5; ++column)
        for (int row = 0; row < 4; ++row)
            AddPedestrian(building.get(), population, &router, id++, 0, 0,
                          Point(2.0 + 1.2 * column, -3.0 + 2.0 * row));
    Start();
    Clock clock(0.01);
    clock.Advance();
    int n = 1;
    testing::internal::CaptureStdout();
    for (; n <= 6000 && !population.GetAll().empty(); ++n) {
        model.Step(clock, *building, population);
        UpdatePedestrians(*building, population);
        clock.Advance();
        population.RebuildGrid();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(population.GetAll().empty()) << "after " << n << " steps";
    EXPECT_GT(n, 1000); // about 15 m at up to 1.34 m/s through a 2 m exit
    for (int i = 1; i <= 20; ++i)
        EXPECT_NE(out.find("deleting " + std::to_string(i) + "\n"), std::string::npos) << i;
    EXPECT_EQ(out.find("Ped not found"), std::string::npos);
}
