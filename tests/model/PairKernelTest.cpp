#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/Stream.h"
#include "agent/Pedestrian.h"
#include "model/DirectionMiddlePoint.h"
#include "model/GCFMModel.h"
#include "model/PairKernel.h"
#include "model/StepSnapshot.h"
#include "common/TestLog.h"

// The pair force four pairs at a time gives, lane by lane, the bits of the one-pair kernel.
namespace {

uint64_t Bits(double x)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// A pedestrian at pos with velocity v, desired speed v0 and mass (kg), oriented by v.
std::unique_ptr<Pedestrian> MakePedestrian(int id, const Point& pos, const Point& v, double v0,
                                           double mass)
{
    auto ped = std::make_unique<Pedestrian>();
    ped->SetID(id);
    ped->SetPos(pos);
    ped->SetV(v);
    ped->SetV0Norm(v0);
    ped->SetMass(mass);
    ped->SetPhiPed();
    return ped;
}

} // namespace

// Random pairs at every distance within the neighbourhood, deep overlaps, coinciding and
// nearly coinciding centres, standing and moving pedestrians, two parameter sets (the second
// with wide bands, so the outer band is reached within 2.2 m): every lane equals the one-pair
// kernel bit for bit, including the sign of zero.
TEST(PairKernel, EveryLaneGivesTheBitsOfTheOnePairKernel)
{
    DirectionMiddlePoint middle;
    struct Params { double nu, w, D, maxF; } const sets[] = {{0.4, 0.1, 2.0, 3.0},
                                                            {0.3, 0.6, 1.2, 2.0}};
    for (const Params& prm : sets) {
        SCOPED_TRACE(prm.w);
        const GCFMModel model(TestContext(), &middle, prm.nu, 0.2, prm.D, 2.0, prm.w, 0.1, prm.maxF, 3.0);
        const PairKernel kernel(prm.nu, prm.w, prm.D, prm.maxF);
        Stream random(17);
        size_t pushed = 0, deep = 0, band = 0;
        for (int round = 0; round < 3000; ++round) {
            const Point v(random.Next() < 0.1 ? 0.0 : 3.0 * random.Next() - 1.5,
                          3.0 * random.Next() - 1.5);
            auto own = MakePedestrian(round % 2 == 0 ? 5 : 500, Point(10.0, 10.0), v,
                                      0.5 + 1.5 * random.Next(), 60.0 + 30.0 * random.Next());
            std::vector<std::unique_ptr<Pedestrian>> others;
            for (int l = 0; l < 4; ++l) {
                const double kind = random.Next();
                // Offsets up to the cell size, a third of them deep overlaps, some coinciding.
                const double reach = kind < 0.33 ? 0.4 : 2.2;
                Point offset(reach * (2.0 * random.Next() - 1.0), reach * (2.0 * random.Next() - 1.0));
                if (kind > 0.97)
                    offset = Point(0.0, 0.0);
                else if (kind > 0.94)
                    offset = Point(1e-4 * random.Next(), 0.0);
                const Point w(random.Next() < 0.2 ? 0.0 : 3.0 * random.Next() - 1.5,
                              3.0 * random.Next() - 1.5);
                others.push_back(MakePedestrian(100 + l, own->GetPos() + offset, w,
                                                0.5 + 1.5 * random.Next(), 70.0));
            }
            const StepSnapshot::Body ownBody = StepSnapshot::BodyOf(*own, 0);
            StepSnapshot::Hot hot[4];
            const StepSnapshot::Hot* lanes[4];
            for (int l = 0; l < 4; ++l) {
                hot[l] = StepSnapshot::HotOf(StepSnapshot::BodyOf(*others[l], 0));
                lanes[l] = &hot[l];
            }
            double fx[4], fy[4];
            bool notANumber[4];
            kernel.Four(PairKernel::OwnOf(ownBody), lanes, fx, fy, notANumber);
            for (int l = 0; l < 4; ++l) {
                GCFMModel::PairOutcome outcome = GCFMModel::PairOutcome::Force;
                Point rejected;
                const Point expected = model.ForceRepPed(ownBody, StepSnapshot::BodyOf(*others[l], 0),
                                                         outcome, rejected);
                ASSERT_EQ(outcome, GCFMModel::PairOutcome::Force);
                ASSERT_FALSE(notANumber[l]);
                ASSERT_EQ(Bits(fx[l]), Bits(expected.GetX())) << "round " << round << " lane " << l;
                ASSERT_EQ(Bits(fy[l]), Bits(expected.GetY())) << "round " << round << " lane " << l;
                if (expected.GetX() != 0.0 || expected.GetY() != 0.0) {
                    ++pushed;
                    const double d = (others[l]->GetPos() - own->GetPos()).Norm();
                    deep += d < 0.3;
                    band += d > 1.0;
                }
            }
        }
        // The table reaches every branch: many pushes, deep overlaps and far pairs among them.
        EXPECT_GT(pushed, 2000u);
        EXPECT_GT(deep, 200u);
        EXPECT_GT(band, 200u);
    }
}

// A non-finite velocity gives a NaN force: the lane says so, as the one-pair kernel rejects it.
TEST(PairKernel, ANotANumberForceIsFlaggedInItsLaneOnly)
{
    const PairKernel kernel(0.4, 0.1, 2.0, 3.0);
    auto own = MakePedestrian(1, Point(0.0, 0.0), Point(1.0, 0.0), 1.3, 80.0);
    auto near = MakePedestrian(2, Point(0.7, 0.0), Point(0.0, 0.0), 1.3, 80.0);
    auto odd = MakePedestrian(3, Point(0.7, 0.1), Point(0.0, 0.0), 1.3, 80.0);
    odd->SetV(Point(std::nan(""), 0.0));
    StepSnapshot::Hot hot[4] = {StepSnapshot::HotOf(StepSnapshot::BodyOf(*near, 0)),
                                StepSnapshot::HotOf(StepSnapshot::BodyOf(*odd, 0)),
                                StepSnapshot::HotOf(StepSnapshot::BodyOf(*near, 0)),
                                StepSnapshot::HotOf(StepSnapshot::BodyOf(*near, 0))};
    const StepSnapshot::Hot* lanes[4] = {&hot[0], &hot[1], &hot[2], &hot[3]};
    double fx[4], fy[4];
    bool notANumber[4];
    kernel.Four(PairKernel::OwnOf(StepSnapshot::BodyOf(*own, 0)), lanes, fx, fy, notANumber);
    EXPECT_FALSE(notANumber[0]);
    EXPECT_TRUE(notANumber[1]);
    EXPECT_FALSE(notANumber[2]);
    EXPECT_LT(fx[0], 0.0);  // pushed back, away from the one ahead
    EXPECT_EQ(Bits(fx[0]), Bits(fx[2]));
}
