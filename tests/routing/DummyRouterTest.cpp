/*
 * Pins down the little DummyRouter does: Init stores the building and logs a warning, and FindExit
 * sets exit index 1 but relies on an exit line the pedestrian already has.
 */
#include <gtest/gtest.h>

#include "common/ExpectFatal.h"
#include "common/TestLog.h"
#include "geometry/NavLine.h"
#include "agent/Pedestrian.h"
#include "routing/DummyRouter.h"

namespace {

TEST(DummyRouter, InitWarnsAndKeepsTheBuilding)
{
    // The log is shared, and the exact comparison below would fail on text left by earlier tests.
    TheTestLog().Clear();
    DummyRouter router{TestContext()};
    EXPECT_EQ(router.GetBuilding(), nullptr);
    // The router never looks into the building, so any address stands in for one.
    int stand_in = 0;
    Building* const building = reinterpret_cast<Building*>(&stand_in);
    router.Init(building);
    EXPECT_EQ(router.GetBuilding(), building);
    EXPECT_EQ(TheTestLog().Text(), "ERROR: \tdo not use this  <<Dummy>> router !!\n");
}

TEST(DummyRouter, SetsExitIndexOneAndKeepsTheExitLine)
{
    DummyRouter router{TestContext()};
    NavLine line(Point(0, 0), Point(1, 0));
    Pedestrian ped;
    ped.SetExitLine(&line);
    EXPECT_EQ(router.FindExit(&ped), 1);
    EXPECT_EQ(ped.GetExitIndex(), 1);
    EXPECT_EQ(ped.GetExitLine(), &line);
}

TEST(DummyRouterErrors, PedestrianWithoutExitLineEndsTheRun)
{
    DummyRouter router{TestContext()};
    router.SetID(5);
    Pedestrian ped;
    ped.SetID(12);
    // No SetExitLine call precedes this, so FindExit is fatal instead of returning 1.
    EXPECT_FATAL(router.FindExit(&ped),
                "ERROR: \tThe dummy router \\[5\\] sets no exit line and pedestrian \\[12\\]");
}

} // namespace
