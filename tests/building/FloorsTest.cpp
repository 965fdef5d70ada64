#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "common/Scratch.h"
#include "common/ExpectFatal.h"
#include "common/TestFiles.h"
#include "building/Building.h"
#include "building/Floors.h"
#include "building/Room.h"
#include "building/Stair.h"
#include "building/SubRoom.h"
#include "common/TestLog.h"

namespace {

const std::string kSwitchback = std::string(ZEN_TEST_DATA) + "/floors/switchback.xml";

void Load(Building& building, const std::string& file)
{
    building.LoadBuilding(file);
    building.AddSurroundingRoom();
    building.InitGeometry();
}

TEST(Floors, TheSwitchbackStairRisesFromTheLowerHallToTheUpperOne)
{
    Building building{TestContext()};
    Load(building, kSwitchback);
    const Stair* stair = dynamic_cast<const Stair*>(building.GetRoom(2)->GetSubRoom(0));
    ASSERT_NE(stair, nullptr);
    // The down point (x = 10) leads to hall A (zpos 0), the up point (x = 0) to hall B (zpos 3).
    EXPECT_DOUBLE_EQ(stair->GetDownElevation(), 0.0);
    EXPECT_DOUBLE_EQ(stair->GetUpElevation(), 3.0);
    const struct {
        double x;
        double z;
    } along[] = {{10.0, 0.0}, {5.0, 1.5}, {0.0, 3.0}, {-1.0, 3.0}, {12.0, 0.0}};
    for (const auto& c : along)
        EXPECT_DOUBLE_EQ(stair->GetFloorElevation(Point(c.x, 7.0)), c.z) << "x " << c.x;
    EXPECT_DOUBLE_EQ(building.GetRoom(1)->GetSubRoom(1)->GetFloorElevation(Point(-1, 3)), 3.0);
    EXPECT_DOUBLE_EQ(building.GetRoom(0)->GetSubRoom(0)->GetFloorElevation(Point(15, 3)), 0.0);
    EXPECT_EQ(Floors::Count(building), 2);
    Floors::CheckDoors(building, kSwitchback); // every door joins subrooms where they meet
}

TEST(Floors, OneFloorBuildingsAndTheSameFloorTest)
{
    Building building{TestContext()};
    Load(building, std::string(ZEN_EXAMPLES) + "/building/geo.xml");
    EXPECT_EQ(Floors::Count(building), 1);
    EXPECT_TRUE(Floors::SameFloor(0.0, 0.99));
    EXPECT_FALSE(Floors::SameFloor(0.0, 1.0));
    EXPECT_FALSE(Floors::SameFloor(3.0, 0.0));
}

// The switchback building with one edit, written to a temporary file.
std::string Edited(const std::string& from, const std::string& to)
{
    std::string text = ReadFile(kSwitchback);
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    // One file per test: ctest runs the tests of this file at the same time.
    const std::string file = ScratchDir() + "floors_edited_" +
                             testing::UnitTest::GetInstance()->current_test_info()->name() + ".xml";
    std::ofstream(file) << text;
    return file;
}

TEST(Floors, ADoorOrStairJoiningFloorsItDoesNotTouchIsRefusedByName)
{
    const struct {
        const char* what;
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        // hall B raised to 6 m: the stair's head (3 m given) no longer meets it
        {"stair head", "<up px=\"0\" py=\"7\"/>", "<up px=\"0\" py=\"7\" pz=\"3\"/>", nullptr},
        {"upper hall moved", "caption=\"hall B\" zpos=\"3\"", "caption=\"hall B\" zpos=\"6\"",
         nullptr},
        // the stair's foot given at 1.5 m, above hall A
        {"stair foot", "<down px=\"10\" py=\"7\"/>", "<down px=\"10\" py=\"7\" pz=\"1.5\"/>",
         "transition 2 in file <.*> joins stair 0 of room 2 at elevation 1.50 m with subroom 0 of "
         "room 0 at elevation 0.00 m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Building building{TestContext()};
        const std::string file = Edited(c.from, c.to);
        Load(building, file);
        if (c.message == nullptr) {
            // A given head elevation that matches, or a hall moved with its stair: accepted.
            Floors::CheckDoors(building, file);
            continue;
        }
        EXPECT_FATAL(Floors::CheckDoors(building, file), c.message);
        std::remove(file.c_str());
    }
}

TEST(Floors, AStairWhoseHeadIsGivenBelowTheUpperHallIsRefused)
{
    Building building{TestContext()};
    const std::string file = Edited("<up px=\"0\" py=\"7\"/>", "<up px=\"0\" py=\"7\" pz=\"2\"/>");
    Load(building, file);
    EXPECT_FATAL(Floors::CheckDoors(building, file),
                 "transition 1 in file <.*> joins subroom 1 of room 1 at elevation 3.00 m with stair 0 "
                 "of room 2 at elevation 2.00 m: a door can only join floors that meet there");
    std::remove(file.c_str());
}

} // namespace
