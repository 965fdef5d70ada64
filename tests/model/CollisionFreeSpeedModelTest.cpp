#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/CollisionFreeSpeedModel.h"

namespace {

CollisionFreeSpeedModel MakeModel()
{
    CollisionFreeSpeedModel::Parameters p;
    p.diameter = 0.3;
    p.timeGap = 1.0;
    p.pedStrength = 5.0;
    p.pedRange = 0.1;
    p.wallStrength = 5.0;
    p.wallRange = 0.02;
    return CollisionFreeSpeedModel(nullptr, p);
}

struct SpeedCase {
    double spacing; // metres
    double v0;      // m/s
    double speed;   // min(v0, max(0, (s - 0.3) / 1))
};

// The parameter as ctest shows it beside the test name: stable text, not the bytes.
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << "spacing " << c.spacing << " m, v0 " << c.v0 << " m/s"; }

class SpeedLaw : public testing::TestWithParam<SpeedCase> {};

struct TravelCase {
    const char* name;
    Point at, e;    // centre, unit direction
    Point a, b;     // segment
    double travel;  // expected, derived in the comment of the table
};

// The parameter as ctest shows it beside the test name: stable text, not the bytes.
void PrintTo(const TravelCase& c, std::ostream* os) { *os << c.name; }

class FreeTravel : public testing::TestWithParam<TravelCase> {};

} // namespace

TEST_P(SpeedLaw, IsTheSpacingLessTheDiameterOverTheTimeGapCappedByTheDesiredSpeed)
{
    const SpeedCase& c = GetParam();
    EXPECT_NEAR(MakeModel().Speed(c.spacing, c.v0), c.speed, 1e-12);
}

// l = 0.3 m, T = 1 s.
INSTANTIATE_TEST_SUITE_P(Cases, SpeedLaw,
                         testing::Values(SpeedCase{std::numeric_limits<double>::infinity(), 1.34, 1.34},
                                         SpeedCase{2.0, 1.34, 1.34},  // (2 - 0.3) / 1 = 1.7 > v0
                                         SpeedCase{1.0, 1.34, 0.7},   // (1 - 0.3) / 1
                                         SpeedCase{0.3, 1.34, 0.0},   // touching
                                         SpeedCase{0.2, 1.34, 0.0})); // overlapping: no negative speed

TEST(CollisionFreeSpeedModelTest, TheTimeStepMayBeHalfTheTimeGap)
{
    EXPECT_DOUBLE_EQ(MakeModel().MaxTimeStep(), 0.5);
}

TEST_P(FreeTravel, IsHowFarTheBodyMovesBeforeItTouchesTheSegment)
{
    const TravelCase& c = GetParam();
    const double travel = CollisionFreeSpeedModel::FreeTravel(c.at, c.e, c.a, c.b, 0.15);
    if (std::isinf(c.travel))
        EXPECT_TRUE(std::isinf(travel)) << travel;
    else
        EXPECT_NEAR(travel, c.travel, 1e-12);
}

// A disk of radius 0.15 m; the wall from (0, 0) to (0, 10) unless said otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreeTravel,
    testing::Values(
        // 1 m from the wall, straight at it: 1 - 0.15.
        TravelCase{"headOn", Point(1, 5), Point(-1, 0), Point(0, 0), Point(0, 10), 0.85},
        // At 60 degrees to the wall's normal: (1 - 0.15) / cos 60 = 1.7.
        TravelCase{"slanted", Point(1, 5), Point(-0.5, std::sqrt(0.75)), Point(0, 0), Point(0, 10), 1.7},
        // Along it or away from it: never.
        TravelCase{"along", Point(1, 5), Point(0, 1), Point(0, 0), Point(0, 10), HUGE_VAL},
        TravelCase{"away", Point(1, 5), Point(1, 0), Point(0, 0), Point(0, 10), HUGE_VAL},
        // Beyond the end (0, 10), moving across the wall's line 0.1 m above the end: the end
        // cap, at x with x^2 + 0.1^2 = 0.15^2 on the near side: 1 - sqrt(0.0125).
        TravelCase{"pastTheEnd", Point(1, 10.1), Point(-1, 0), Point(0, 0), Point(0, 10), 1 - std::sqrt(0.0125)},
        // Beside the wall's line but beyond its end (a door's jamb), walking along the line
        // towards the end: it meets the end's cap after 1 - sqrt(0.15^2 - 0.05^2), not the side.
        TravelCase{"towardsTheJamb", Point(0.05, 11), Point(0, -1), Point(0, 0), Point(0, 10), 1 - std::sqrt(0.02)},
        // Touching it: into it 0, out of it never.
        TravelCase{"touchingInto", Point(0.1, 5), Point(-1, 0), Point(0, 0), Point(0, 10), 0.0},
        TravelCase{"touchingOut", Point(0.1, 5), Point(1, 0), Point(0, 0), Point(0, 10), HUGE_VAL}),
    [](const testing::TestParamInfo<TravelCase>& info) { return std::string(info.param.name); });

TEST(CollisionFreeSpeedModelTest, AWallRepelsWithItsStrengthAtContactAndFadesWithItsRange)
{
    const CollisionFreeSpeedModel model = MakeModel();
    // At contact (centre l/2 = 0.15 m from the wall): a_w = 5 away from the wall.
    const Point contact = model.WallRepulsion(Point(0.15, 5), Point(0, 0), Point(0, 10));
    EXPECT_NEAR(contact.GetX(), 5.0, 1e-12);
    EXPECT_NEAR(contact.GetY(), 0.0, 1e-12);
    // One range further: 5 / e.
    const Point further = model.WallRepulsion(Point(0.17, 5), Point(0, 0), Point(0, 10));
    EXPECT_NEAR(further.GetX(), 5.0 / std::exp(1.0), 1e-12);
    // Beyond the end the end point repels, along the line from it.
    const Point jamb = model.WallRepulsion(Point(0, 10.15), Point(0, 0), Point(0, 10));
    EXPECT_NEAR(jamb.GetX(), 0.0, 1e-12);
    EXPECT_NEAR(jamb.GetY(), 5.0, 1e-9);
}

namespace {
CollisionFreeSpeedModel MakeModelWith(double behindWeight, double directionTime, bool bodyGap)
{
    CollisionFreeSpeedModel::Parameters p;
    p.diameter = 0.3;
    p.timeGap = 1.0;
    p.behindWeight = behindWeight;
    p.directionTime = directionTime;
    p.bodyGap = bodyGap;
    return CollisionFreeSpeedModel(nullptr, p);
}
} // namespace

TEST(CollisionFreeSpeedModelTest, TheGapAheadIsTheCentreDistanceLessTheDiameterOrTheGapOfTheBodies)
{
    const CollisionFreeSpeedModel centres = MakeModelWith(1.0, 0.0, false);
    const CollisionFreeSpeedModel bodies = MakeModelWith(1.0, 0.0, true);
    const Point e(1, 0);
    // Straight ahead both are the distance less l: 1 - 0.3.
    EXPECT_NEAR(centres.GapAhead(Point(1, 0), e), 0.7, 1e-12);
    EXPECT_NEAR(bodies.GapAhead(Point(1, 0), e), 0.7, 1e-12);
    // 0.18 m to the side, 1 m ahead: the centres are sqrt(1.0324) apart; the bodies touch when
    // the centres are sqrt(0.09 - 0.0324) = 0.24 apart along the line: 0.76 m of travel.
    EXPECT_NEAR(centres.GapAhead(Point(1, 0.18), e), std::sqrt(1.0324) - 0.3, 1e-12);
    EXPECT_NEAR(bodies.GapAhead(Point(1, 0.18), e), 0.76, 1e-12);
    // Behind, or l or more to the side: nobody ahead.
    EXPECT_TRUE(std::isinf(centres.GapAhead(Point(-1, 0), e)));
    EXPECT_TRUE(std::isinf(bodies.GapAhead(Point(1, 0.3), e)));
}

TEST(CollisionFreeSpeedModelTest, ANeighbourBehindWeighsTheBehindWeightAndOneAheadFully)
{
    const CollisionFreeSpeedModel model = MakeModelWith(0.2, 0.0, false);
    const Point e0(0, 1);
    EXPECT_NEAR(model.NeighbourWeight(e0, Point(0, 2)), 1.0, 1e-12);   // ahead
    EXPECT_NEAR(model.NeighbourWeight(e0, Point(0, -2)), 0.2, 1e-12);  // behind: lambda
    EXPECT_NEAR(model.NeighbourWeight(e0, Point(0.5, 0)), 0.6, 1e-12); // beside: (1 + lambda) / 2
    EXPECT_NEAR(MakeModelWith(1.0, 0.0, false).NeighbourWeight(e0, Point(0, -2)), 1.0, 1e-12);
}

TEST(CollisionFreeSpeedModelTest, TheDirectionTurnsAtTheRateOfItsRelaxationTime)
{
    const CollisionFreeSpeedModel model = MakeModelWith(1.0, 0.5, false);
    // dt / tau = 0.1 of the way from (1, 0) to (0, 1), normalised: (0.9, 0.1) / |(0.9, 0.1)|.
    const Point e = model.RelaxedDirection(Point(1, 0), Point(0, 1), 0.05);
    EXPECT_NEAR(e.GetX(), 0.9 / std::sqrt(0.82), 1e-12);
    EXPECT_NEAR(e.GetY(), 0.1 / std::sqrt(0.82), 1e-12);
    // A step as long as tau or longer takes the law's direction.
    const Point at = model.RelaxedDirection(Point(1, 0), Point(0, 1), 0.6);
    EXPECT_NEAR(at.GetX(), 0.0, 1e-12);
    EXPECT_NEAR(at.GetY(), 1.0, 1e-12);
    // Turning straight round half way passes through no direction: the law's.
    const Point round = MakeModelWith(1.0, 0.1, false).RelaxedDirection(Point(1, 0), Point(-1, 0), 0.05);
    EXPECT_NEAR(round.GetX(), -1.0, 1e-12);
}
