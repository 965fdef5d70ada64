#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "building/Building.h"
#include "building/Hline.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "agent/Pedestrian.h"
#include "routing/CornerWayPoints.h"
#include "routing/GlobalRouter.h"
#include "agent/RoutingEngine.h"
#include "routing/RoutingLoader.h"
#include "common/TestLog.h"

namespace {

const std::string kData = std::string(ZEN_TEST_DATA) + "/integrity/";
const double kOff = CornerWayPoints::kClearance / std::sqrt(2.0);

std::unique_ptr<Building> Load(const std::string& geometry)
{
    auto building = std::make_unique<Building>(TestContext());
    building->LoadBuilding(kData + geometry);
    building->AddSurroundingRoom();
    building->InitGeometry();
    RoutingLoader files(TestContext(), *building, nullptr);
    files.LoadTraffic("");
    files.LoadRouting("");
    return building;
}

bool Has(const std::vector<Point>& points, double x, double y)
{
    for (const Point& p : points)
        if (std::fabs(p.GetX() - x) < 1e-9 && std::fabs(p.GetY() - y) < 1e-9)
            return true;
    return false;
}

TEST(CornerWayPoints, StandInFrontOfTheInwardCornersOfAnOutlineAndEveryCornerOfAnObstacle)
{
    // The L: only its inward corner (4, 4) can hide anything; its other corners bulge outwards.
    auto l = Load("lshape.xml");
    const CornerWayPoints lPoints(l->GetRoom(0)->GetSubRoom(0), l.get());
    ASSERT_EQ(lPoints.GetPoints().size(), 1u);
    EXPECT_TRUE(Has(lPoints.GetPoints(), 4.0 - kOff, 4.0 - kOff));

    // The hall is convex; each corner of its pillar (6.5..7.5 x 4.5..5.5) has a way point.
    auto pillar = Load("pillar.xml");
    const CornerWayPoints pPoints(pillar->GetRoom(0)->GetSubRoom(0), pillar.get());
    ASSERT_EQ(pPoints.GetPoints().size(), 4u);
    for (const auto& [x, y] : {std::pair<double, double>{6.5 - kOff, 4.5 - kOff}, {7.5 + kOff, 4.5 - kOff},
                               {7.5 + kOff, 5.5 + kOff}, {6.5 - kOff, 5.5 + kOff}})
        EXPECT_TRUE(Has(pPoints.GetPoints(), x, y)) << x << ", " << y;
    // Each way point carries a help line of its own, centred on it.
    for (size_t i = 0; i < pPoints.GetPoints().size(); ++i) {
        EXPECT_NEAR((pPoints.GetLine(i)->GetCentre() - pPoints.GetPoints()[i]).Norm(), 0.0, 1e-12);
        EXPECT_TRUE(pPoints.HasLine(pPoints.GetLine(i)->GetUniqueID()));
        EXPECT_GE(pPoints.GetLine(i)->GetUniqueID(), 0);
    }
}

TEST(CornerWayPoints, ThePillarsShadowIsLeftAroundItsCornersAndTheDoorTakesOverWhenInSight)
{
    auto building = Load("pillar.xml");
    GlobalRouter router{TestContext()};
    router.Init(building.get());
    const int exit = building->GetTransition(0)->GetUniqueID();

    Pedestrian ped;
    ped.SetID(1);
    ped.SetRoomID(0, "hall");
    ped.SetSubRoomID(0);
    ped.SetV0Norm(1.3);
    ped.SetRouter(&router);
    // Right behind the pillar, slightly below its axis: the door (x = 10, y 4.5..5.5) is hidden.
    ped.SetPos(Point(5.5, 4.9));
    const int first = router.FindExit(&ped);
    ASSERT_NE(first, exit);
    ASSERT_NE(ped.GetExitLine(), nullptr);
    // The way point at the pillar's nearer lower corner.
    EXPECT_NEAR(ped.GetExitLine()->GetCentre().GetX(), 6.5 - kOff, 1e-9);
    EXPECT_NEAR(ped.GetExitLine()->GetCentre().GetY(), 4.5 - kOff, 1e-9);

    // Walking on, it keeps the way points until the door is in sight.
    ped.SetPos(Point(6.1, 4.35));
    EXPECT_NE(router.FindExit(&ped), exit);
    EXPECT_NEAR(ped.GetExitLine()->GetCentre().GetX(), 7.5 + kOff, 1e-9);
    ped.SetPos(Point(8.0, 4.0));
    EXPECT_EQ(router.FindExit(&ped), exit);
    EXPECT_EQ(ped.GetExitIndex(), exit);
}

} // namespace
