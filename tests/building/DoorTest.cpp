/*
 * Checks what Crossing, Transition and Hline report about the rooms and subrooms they belong to,
 * what lies on their other side, and the XML text they write. The fixture builds two rooms of
 * three subrooms, and its tests wire a fresh element to them by hand before asking it. A Crossing
 * finds its other side by subroom id and a Transition by room id; an id that fits neither side is
 * fatal. A Transition with one side set is an exit, and its missing side comes back as null.
 */
#include <gtest/gtest.h>

#include "common/ExpectFatal.h"
#include "building/Crossing.h"
#include "building/Hline.h"
#include "building/NormalSubRoom.h"
#include "building/Room.h"
#include "building/Transition.h"

namespace {

// Two rooms (ids 0 and 1), each with subrooms of ids 0..2, owned by the fixture.
class DoorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ids equal the array and loop indexes, so Sub(r, s) can look a subroom up by the same
        // numbers. Both rooms use subroom ids 0 to 2, which makes a subroom id alone ambiguous
        // between rooms.
        for (int r = 0; r < 2; ++r) {
            rooms[r].SetID(r);
            for (int s = 0; s < 3; ++s) {
                auto sub = std::make_unique<NormalSubRoom>();
                // The ids have to be set before AddSubRoom, because the move leaves sub empty.
                sub->SetRoomID(r);
                sub->SetSubRoomID(s);
                rooms[r].AddSubRoom(std::move(sub));
            }
        }
    }
    SubRoom* Sub(int r, int s) { return rooms[r].GetSubRoom(s); }

    Room rooms[2];
};

TEST_F(DoorTest, CrossingIsAlwaysOpenAndLinksTwoSubroomsBySubroomId)
{
    Crossing crossing;
    crossing.SetID(7);
    crossing.SetRoom1(&rooms[0]);
    crossing.SetSubRoom1(Sub(0, 0));
    crossing.SetSubRoom2(Sub(0, 1));

    EXPECT_TRUE(crossing.IsOpen());
    EXPECT_FALSE(crossing.IsExit());
    EXPECT_FALSE(crossing.IsTransition());
    EXPECT_TRUE(crossing.IsInRoom(0));
    EXPECT_FALSE(crossing.IsInRoom(1));
    EXPECT_TRUE(crossing.IsInSubRoom(1));
    EXPECT_FALSE(crossing.IsInSubRoom(2));
    EXPECT_EQ(crossing.GetOtherSubRoom(0, 0), Sub(0, 1));
    EXPECT_EQ(crossing.GetOtherSubRoom(0, 1), Sub(0, 0));
    // Decided by the subroom id only: the room id is not consulted.
    EXPECT_EQ(crossing.GetOtherSubRoom(5, 1), Sub(0, 0));
}

// The expected text carries the id given with SetID (7) and the two ids that were asked for.
// Subroom 2 exists in the room but is on neither side of this crossing.
TEST_F(DoorTest, CrossingOtherSubroomOfForeignSubroomIsFatal)
{
    Crossing crossing;
    crossing.SetID(7);
    crossing.SetSubRoom1(Sub(0, 0));
    crossing.SetSubRoom2(Sub(0, 1));
    EXPECT_FATAL(crossing.GetOtherSubRoom(0, 2),
                "Crossing::GetOtherSubRoom No exit found on the other side\n ID=7, roomID=0, "
                "subroomID=2");
}

// Only the first side is set. That alone makes the transition an exit, and the null results are
// the regular answer for the outside, not an error.
TEST_F(DoorTest, ExitTransitionHasNullOtherSide)
{
    Transition exit;
    exit.SetRoom1(&rooms[0]);
    exit.SetSubRoom1(Sub(0, 2));

    EXPECT_TRUE(exit.IsTransition());
    EXPECT_TRUE(exit.IsExit());
    EXPECT_TRUE(exit.IsInRoom(0));
    EXPECT_EQ(exit.GetOtherSubRoom(0, 2), nullptr);
    EXPECT_EQ(exit.GetOtherRoom(0), nullptr);
}

// Both sides have subroom id 2, so only the room id can tell them apart. Subroom id 7 matches
// neither side, yet the answer is still the subroom of the opposite room.
TEST_F(DoorTest, TransitionDecidesByRoomIdOnly)
{
    Transition door;
    door.SetRoom1(&rooms[0]);
    door.SetSubRoom1(Sub(0, 2));
    door.SetRoom2(&rooms[1]);
    door.SetSubRoom2(Sub(1, 2));

    EXPECT_FALSE(door.IsExit());
    EXPECT_TRUE(door.IsInSubRoom(2));
    EXPECT_EQ(door.GetOtherSubRoom(1, 7), Sub(0, 2));
    EXPECT_EQ(door.GetOtherSubRoom(0, 7), Sub(1, 2));
    EXPECT_EQ(door.GetOtherRoom(0), &rooms[1]);
    EXPECT_EQ(door.GetOtherRoom(1), &rooms[0]);
    EXPECT_FATAL(door.GetOtherRoom(4),
                "Transition::GetOtherRoom\\(\\) wrong roomID \\[4\\]");
}

TEST_F(DoorTest, TransitionWithoutSidesIsAnExitInNoRoom)
{
    Transition door;
    EXPECT_TRUE(door.IsExit());
    EXPECT_FALSE(door.IsInRoom(0));
    // A missing side must not be mistaken for a room with id -1.
    EXPECT_FALSE(door.IsInRoom(-1));
    const std::string uid = std::to_string(door.GetUniqueID());
    // The message names the unique id, not the file id.
    EXPECT_FATAL(door.GetOtherSubRoom(0, 0),
                "Transition::GetOtherSubRoom No exit found on the other side\n ID=" + uid);
}

TEST_F(DoorTest, TransitionOpenClose)
{
    Transition door;
    EXPECT_TRUE(door.IsOpen());
    door.Close();
    EXPECT_FALSE(door.IsOpen());
    door.Open();
    EXPECT_TRUE(door.IsOpen());
}

TEST_F(DoorTest, HlineBelongsToItsRoomAndSubroom)
{
    Hline hline;
    hline.SetRoom(&rooms[1]);
    hline.SetSubRoom(Sub(1, 2));
    EXPECT_TRUE(hline.IsInRoom(1));
    EXPECT_FALSE(hline.IsInRoom(0));
    EXPECT_TRUE(hline.IsInSubRoom(2));
    EXPECT_FALSE(hline.IsInSubRoom(1));
}

// Coordinates are written multiplied by 100 with two decimals, so -2.25 becomes -225.00. The ID
// attribute holds the unique id, and the caption joins the id from SetID, the unique id and, for a
// transition, its own caption: 5_<unique id>_main. The unique ids are read back from the elements
// because the test does not set them. The spacing around the equals sign of color differs between
// the kinds and is part of the expected text.
TEST(DoorElementTest, ElementTextsOfTheThreeKinds)
{
    Crossing crossing;
    crossing.SetID(3);
    crossing.SetPoint1(Point(1.0, 2.0));
    crossing.SetPoint2(Point(1.5, -2.25));
    const int cu = crossing.GetUniqueID();
    EXPECT_EQ(crossing.WriteElement(),
              "\t\t<door ID=\"" + std::to_string(cu) + "\" color = \"250\" caption=\"3_"
                  + std::to_string(cu)
                  + "\">\n\t\t\t<point xPos=\"100.00\" yPos=\"200.00\"/>\n"
                    "\t\t\t<point xPos=\"150.00\" yPos=\"-225.00\"/>\n\t\t</door>\n");

    Transition transition;
    transition.SetID(5);
    transition.SetCaption("main");
    transition.SetPoint1(Point(0.0, 0.0));
    transition.SetPoint2(Point(0.0, 1.0));
    const int tu = transition.GetUniqueID();
    const Crossing& asCrossing = transition; // virtual dispatch
    EXPECT_EQ(asCrossing.WriteElement(),
              "\t\t<door ID=\"" + std::to_string(tu) + "\" color=\"180\" caption=\"5_"
                  + std::to_string(tu)
                  + "_main\">\n\t\t\t<point xPos=\"0.00\" yPos=\"0.00\"/>\n"
                    "\t\t\t<point xPos=\"0.00\" yPos=\"100.00\"/>\n\t\t</door>\n");

    // No end points are set, so both are written as 0.00.
    Hline hline;
    hline.SetID(9);
    const int hu = hline.GetUniqueID();
    EXPECT_EQ(hline.WriteElement(),
              "\t\t<door ID=\"" + std::to_string(hu) + "\" color = \"250\" caption=\"9_"
                  + std::to_string(hu)
                  + "\">\n\t\t\t<point xPos=\"0.00\" yPos=\"0.00\"/>\n"
                    "\t\t\t<point xPos=\"0.00\" yPos=\"0.00\"/>\n\t\t</door>\n");
}

}
