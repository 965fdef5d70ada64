#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/DynamicsWorld.h"
#include "building/Crossing.h"
#include "building/DoorPassage.h"
#include "building/Transition.h"

// Which door a pedestrian outside its subroom went through, beside the point where two doors
// meet: tests/data/dynamics/doors_meet.xml, the landing (room 0, subroom 0) with the crossing
// into the bay (x = 0, y 0..3) and the annex door (x = 0, y 3..6) meeting at (0, 3).
namespace {

enum class Door { Crossing, AnnexDoor };

struct PassCase {
    const char* name;
    Door heading;   // the pedestrian's exit line
    Point from;     // inside the landing's outline (metres)
    bool hasVia;    // a position in between, where it still counts as inside (on its exit line)
    Point via;
    Point to;       // outside the landing
    Door passed;    // the door it went through
};

// The parameter as ctest shows it beside the test name: stable text, not the bytes.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class DoorEnds : public testing::TestWithParam<PassCase> {
protected:
    void SetUp() override
    {
        building = LoadDynamicsBuilding("doors_meet.xml");
        landing = building->GetRoom(0)->GetSubRoom(0);
        crossing = building->GetAllCrossings().at(0);
        annexDoor = building->GetTransition(1);
        ped.SetRoomID(0, "hall");
        ped.SetSubRoomID(0);
    }
    Crossing* Of(Door d) const { return d == Door::Crossing ? crossing : annexDoor; }

    std::unique_ptr<Building> building;
    SubRoom* landing = nullptr;
    Crossing* crossing = nullptr;
    Transition* annexDoor = nullptr;
    Pedestrian ped;
};

} // namespace

TEST_P(DoorEnds, APedestrianOutsideItsSubroomPassedTheDoorItsPathWentThrough)
{
    const PassCase& c = GetParam();
    ped.SetExitLine(Of(c.heading));
    ped.SetPos(c.from);
    ASSERT_TRUE(DoorPassage::Inside(*landing, ped));
    if (c.hasVia) {
        ped.SetPos(c.via);
        ASSERT_FALSE(landing->IsInSubRoom(c.via));
        ASSERT_TRUE(DoorPassage::Inside(*landing, ped)); // on its exit line: still in the landing
    }
    ped.SetPos(c.to);
    ASSERT_FALSE(DoorPassage::Inside(*landing, ped));
    EXPECT_EQ(DoorPassage::Passed(*landing, ped), Of(c.passed));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoorEnds,
    testing::Values(
        // Heading for the annex door, 5 cm below its end: through the crossing into the bay.
        PassCase{"besideItsDoorThroughTheOther", Door::AnnexDoor, Point(-0.01, 2.95), false, Point(),
                 Point(0.01, 2.96), Door::Crossing},
        // The same just above the end: through its own door.
        PassCase{"besideTheEndThroughItsDoor", Door::AnnexDoor, Point(-0.01, 3.03), false, Point(),
                 Point(0.01, 3.05), Door::AnnexDoor},
        // Heading for the crossing, pushed through the annex door beside its end.
        PassCase{"besideTheCrossingThroughTheAnnexDoor", Door::Crossing, Point(-0.01, 3.10), false, Point(),
                 Point(0.01, 3.12), Door::AnnexDoor},
        // Through the meeting point itself: both doors, and the one it was heading for.
        PassCase{"throughTheMeetingPointHeadingForTheAnnex", Door::AnnexDoor, Point(-0.01, 2.99), false, Point(),
                 Point(0.01, 3.01), Door::AnnexDoor},
        PassCase{"throughTheMeetingPointHeadingForTheBay", Door::Crossing, Point(-0.01, 2.99), false, Point(),
                 Point(0.01, 3.01), Door::Crossing},
        // Walking along the door line to its door's end: beyond the crossing but 2 mm from the
        // annex door it still counts as in the landing; one step on, the path from where it was
        // last inside went through the crossing.
        PassCase{"alongTheDoorLine", Door::AnnexDoor, Point(-0.002, 2.90), true, Point(0.001, 2.998),
                 Point(0.02, 2.99), Door::Crossing},
        // Far from the meeting point nothing changes: its own door.
        PassCase{"farFromTheEnd", Door::Crossing, Point(-0.01, 1.0), false, Point(), Point(0.01, 1.0),
                 Door::Crossing}),
    [](const testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

TEST_F(DoorEnds, InsideIsTheSubroomsPedestrianTestAndRecordsOnlyPositionsWithinTheOutline)
{
    ped.SetExitLine(annexDoor);
    const struct {
        Point at;
        bool inside;   // the pedestrian test
        bool recorded; // within the outline
    } cases[] = {
        {Point(-1.0, 2.0), true, true},
        {Point(0.002, 3.001), true, false}, // beyond the door line, on its exit line
        {Point(0.02, 2.9), false, false},
    };
    for (const auto& c : cases) {
        Pedestrian p;
        p.SetRoomID(0, "hall");
        p.SetSubRoomID(0);
        p.SetExitLine(annexDoor);
        p.SetPos(c.at);
        EXPECT_EQ(DoorPassage::Inside(*landing, p), c.inside) << c.at.GetX() << ", " << c.at.GetY();
        EXPECT_EQ(DoorPassage::Inside(*landing, p), landing->IsInSubRoom(&p));
        Point recorded;
        ASSERT_EQ(p.LastInside(recorded), c.recorded) << c.at.GetX() << ", " << c.at.GetY();
        if (c.recorded) {
            EXPECT_DOUBLE_EQ(recorded.GetX(), c.at.GetX());
            EXPECT_DOUBLE_EQ(recorded.GetY(), c.at.GetY());
        }
    }
}

TEST_F(DoorEnds, WithoutARecordedPathItIsItsExitLineWithinReachElseTheNearestDoor)
{
    // Placed outside the landing without ever being inside it: the path is unknown.
    ped.SetExitLine(annexDoor);
    ped.SetPos(Point(0.01, 2.9));
    EXPECT_EQ(DoorPassage::Passed(*landing, ped), annexDoor);
    ped.SetPos(Point(0.01, 2.0)); // 1 m from the annex door
    EXPECT_EQ(DoorPassage::Passed(*landing, ped), crossing);
    ped.SetPos(Point(0.6, 1.0)); // farther than the reach from every door
    EXPECT_EQ(DoorPassage::Passed(*landing, ped), nullptr);
}
