/*
 * Loads intact geometry files and checks the building made from them: rooms, subrooms, walls,
 * doors, goals and the room placed around it all. One fixture reads a small file that leaves out
 * optional attributes, which shows the defaults and how lookups fail. The parameterised suite and
 * the last test load the example geometries and compare counts, outlines and connections. Loading
 * comes first, then the surrounding room, then the geometry initialisation, and areas are read
 * after that last step.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <string>

#include "common/ExpectFatal.h"
#include "common/TestLog.h"
#include "building/Building.h"
#include "population/Population.h"
#include "building/Crossing.h"
#include "building/Hline.h"
#include "building/Obstacle.h"
#include "building/Room.h"
#include "building/Stair.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "agent/Pedestrian.h"

namespace {

std::string Data(const std::string& name) { return std::string(ZEN_TEST_DATA) + "/building/" + name; }
// Examples live in a folder of their own, apart from the test data, and are the same files that
// real runs load.
std::string Example(const std::string& name) { return std::string(ZEN_EXAMPLES) + "/" + name; }

// Each test gets a freshly loaded building, so a test may add rooms, doors or help lines without
// disturbing the others.
class DefaultsTest : public ::testing::Test {
protected:
    // Loading alone is done here; a test that needs areas has to call InitGeometry itself.
    void SetUp() override { building.LoadBuilding(Data("defaults.xml")); }
    Building building{TestContext()};
};

TEST_F(DefaultsTest, CaptionsElevationsAndWalls)
{
    EXPECT_EQ(building.GetCaption(), "virtual building");
    ASSERT_EQ(building.GetNumberOfRooms(), 3);
    Room* first = building.GetRoom(0);
    // The argument of GetRoom is a position, not the id from the file: the room at position 0 has
    // id 3.
    EXPECT_EQ(first->GetID(), 3);
    EXPECT_EQ(first->GetCaption(), "room 3");
    EXPECT_DOUBLE_EQ(first->GetZPos(), 57.0);
    EXPECT_DOUBLE_EQ(building.GetRoom(1)->GetZPos(), 6.0);
    EXPECT_DOUBLE_EQ(building.GetRoom(2)->GetZPos(), 0.0);
    // The overload taking a text searches by caption and gives the same object as the position.
    EXPECT_EQ(building.GetRoom("second"), building.GetRoom(1));

    // Five vertices repeating the first give four walls, four repeating the first give three.
    EXPECT_EQ(first->GetSubRoom(0)->GetNumberOfWalls(), 4);
    EXPECT_EQ(first->GetSubRoom(1)->GetNumberOfWalls(), 3);
    EXPECT_EQ(first->GetSubRoom(1)->GetRoomID(), 3);
    EXPECT_EQ(first->GetSubRoom(1)->GetSubRoomID(), 1);
    const Wall& wall = first->GetSubRoom(1)->GetWall(1);
    EXPECT_EQ(wall.GetPoint1(), Point(20, -5));
    EXPECT_EQ(wall.GetPoint2(), Point(10, 5));
}

TEST_F(DefaultsTest, DoorsAndTheirSides)
{
    // The crossing takes its first and last vertex.
    Crossing* crossing = building.GetAllCrossings().at(0);
    EXPECT_EQ(crossing->GetPoint1(), Point(10, -1));
    EXPECT_EQ(crossing->GetPoint2(), Point(10, 1));
    EXPECT_EQ(crossing->GetRoom1(), building.GetRoom(0));
    // Here the room is named by its id, 3, not by its position 0. Given one side of the door, the
    // call returns the other side.
    EXPECT_EQ(crossing->GetOtherSubRoom(3, 0), building.GetRoom(0)->GetSubRoom(1));
    // Goals are listed by the unique id of the door, which is a separate number from the id in the
    // file.
    EXPECT_EQ(building.GetRoom(0)->GetSubRoom(1)->GetAllGoalIDs(),
              std::vector<int>{crossing->GetUniqueID()});

    // Unlike rooms, transitions are found by their id, so 5 works although the file has just two
    // of them.
    Transition* exit = building.GetTransition(5);
    EXPECT_EQ(exit->GetCaption(), "door 5");
    EXPECT_EQ(exit->GetType(), "normal");
    // A door without a second room is an exit, and its second side is null, so callers have to
    // check before using it.
    EXPECT_TRUE(exit->IsExit());
    EXPECT_EQ(exit->GetRoom2(), nullptr);
    EXPECT_EQ(exit->GetSubRoom1(), building.GetRoom(0)->GetSubRoom(0));
    EXPECT_EQ(building.GetRoom(0)->GetAllTransitionsIDs(), std::vector<int>{exit->GetUniqueID()});

    // room2_id given but no subroom2_id: that side stays open.
    Transition* half = building.GetTransition("half");
    EXPECT_EQ(half->GetID(), 6);
    EXPECT_EQ(half->GetType(), "emergency");
    EXPECT_EQ(half->GetRoom2(), nullptr);
    EXPECT_EQ(half->GetSubRoom2(), nullptr);
    EXPECT_TRUE(half->IsExit());
    EXPECT_TRUE(building.GetRoom(2)->GetAllTransitionsIDs().empty());
}

TEST_F(DefaultsTest, SurroundingRoomAndGeometry)
{
    building.AddSurroundingRoom();
    // The surrounding room is appended behind the three from the file, so their positions do not
    // change.
    ASSERT_EQ(building.GetNumberOfRooms(), 4);
    Room* outside = building.GetRoom(3);
    EXPECT_EQ(outside->GetCaption(), "outside");
    // The new room takes its position as id. The first room of this file has id 3 too, so the two
    // are told apart here by position.
    EXPECT_EQ(outside->GetID(), 3);
    ASSERT_EQ(outside->GetNumberOfSubRooms(), 1);
    SubRoom* box = outside->GetSubRoom(0);
    EXPECT_EQ(box->GetSubRoomID(), 0);
    EXPECT_EQ(box->GetRoomID(), 3);
    ASSERT_EQ(box->GetNumberOfWalls(), 4);
    // The walls run clockwise from the lower left corner: up the left side, along the top, down
    // the right side and back along the bottom, each starting where the one before ended.
    EXPECT_EQ(box->GetWall(0).GetPoint1(), Point(-10, -15));
    EXPECT_EQ(box->GetWall(0).GetPoint2(), Point(-10, 15));
    EXPECT_EQ(box->GetWall(1).GetPoint2(), Point(30, 15));
    EXPECT_EQ(box->GetWall(2).GetPoint2(), Point(30, -15));
    EXPECT_EQ(box->GetWall(3).GetPoint2(), Point(-10, -15));

    building.InitGeometry();
    // The box reaches from -10 to 30 in x and from -15 to 15 in y, which gives 40 by 30, or 1200.
    EXPECT_DOUBLE_EQ(box->GetArea(), 40.0 * 30.0);
    EXPECT_DOUBLE_EQ(building.GetRoom(0)->GetSubRoom(0)->GetArea(), 100.0);
    EXPECT_DOUBLE_EQ(building.GetRoom(0)->GetSubRoom(1)->GetArea(), 50.0);
}

TEST_F(DefaultsTest, Lookups)
{
    // An id of -1 gives null, whereas an unknown positive id is fatal, as the checks below show.
    EXPECT_EQ(building.GetTransition(-1), nullptr);
    EXPECT_EQ(building.GetGoal(-1), nullptr);
    EXPECT_EQ(building.GetGoal(5), building.GetTransition(5));
    // Goals share one lookup for both kinds of door: id 5 leads to a transition and id 0 to the
    // crossing.
    EXPECT_EQ(building.GetGoal(0), building.GetAllCrossings().at(0));
    // One crossing and two transitions make three goals; the help line added below counts as the
    // fourth.
    EXPECT_EQ(building.GetNumberOfGoals(), 3);

    auto hline = std::make_unique<Hline>();
    hline->SetID(40);
    building.AddHline(std::move(hline));
    EXPECT_EQ(building.GetNumberOfGoals(), 4);

    // Three rooms give the valid positions 0 to 2, so 3 is the first one beyond the end. Negative
    // positions are fatal as well, unlike negative ids of transitions and goals.
    EXPECT_FATAL(building.GetRoom(3),
                "ERROR: Wrong 'index' in CBuiling::GetRoom\\(\\) index: 3 size: 3");
    EXPECT_FATAL(building.GetRoom(-1), "GetRoom\\(\\) index: -1");
    EXPECT_FATAL(building.GetRoom("nowhere"),
                "Warning: Room not found with caption nowhere");
    // The second number in the message is how many transitions there are, not the highest id,
    // which is 6 here.
    EXPECT_FATAL(building.GetTransition(9),
                "ERROR: Wrong 'index' \\[9\\] > \\[2\\] in Routing::GetTransition\\(\\)");
    EXPECT_FATAL(building.GetTransition("nowhere"),
                "WARNING: No Transition with Caption: nowhere");
    EXPECT_FATAL(building.GetGoal(9),
                "ERROR: Wrong 'index' \\[9\\] > \\[1\\] in Routing::GetGoal\\(\\), counts in map= \\[0\\]");
    // A help line is counted among the goals but cannot be fetched as one, and the message says
    // so.
    EXPECT_FATAL(building.GetGoal(40), "ERROR: .*40.*help line");
}

TEST_F(DefaultsTest, DuplicateIdsAreFatal)
{
    auto crossing = std::make_unique<Crossing>();
    // The crossing in the file already has id 0.
    crossing->SetID(0);
    EXPECT_FATAL(building.AddCrossing(std::move(crossing)),
                "ERROR: Duplicate index for crossing found \\[0\\] in Routing::AddCrossing\\(\\)");
    auto transition = std::make_unique<Transition>();
    // The transition captioned half already has id 6.
    transition->SetID(6);
    EXPECT_FATAL(building.AddTransition(std::move(transition)),
                "ERROR: Duplicate index for transition found \\[6\\] in Routing::AddTransition\\(\\)");
}

TEST_F(DefaultsTest, PedestriansAreListedInTheirSubroomsAndFoundInThePopulation)
{
    Population population{TestContext()}; // destroyed before the building
    for (int id = 1; id <= 3; ++id) {
        auto ped = std::make_unique<Pedestrian>();
        ped->SetID(id);
        // Room positions are used here, so the pedestrians 1, 2 and 3 go to the positions 0, 1 and
        // 2, one in each room.
        ped->SetRoomID(id - 1, building.GetRoom(id - 1)->GetCaption());
        ped->SetSubRoomID(0);
        // Entering comes before adding, because the move hands the pedestrian over to the
        // population and leaves this pointer null.
        population.Enter(*ped);
        population.Add(std::move(ped));
    }
    // The lists per subroom are filled by this call, so it has to follow the last addition.
    population.ListMembers(building);
    EXPECT_EQ(population.Size(), 3);
    // The size is asserted, not just expected, since the next line reads the first element.
    ASSERT_EQ(population.Members().Of(1, 0).size(), 1u);
    // Pedestrian 2 was put at position 1, subroom 0, and both ways of finding it have to give the
    // same object.
    EXPECT_EQ(population.Find(2), population.Members().Of(1, 0)[0]);
    EXPECT_EQ(population.Find(4), nullptr);
}

// --- The example geometries that the runs use ---

struct ExampleCase {
    const char* file;
    int rooms;         // file rooms
    int subrooms;      // over the file rooms
    int transitions;
    int exits;
    int crossings;
};

// The parameter as ctest shows it in the test name.
void PrintTo(const ExampleCase& c, std::ostream* os) { *os << c.file; }

class ExampleGeometryTest : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(ExampleGeometryTest, LoadsAndBuildsEveryOutline)
{
    const ExampleCase& c = GetParam();
    Building building{TestContext()};
    building.LoadBuilding(Example(c.file));
    // The rooms are counted before the surrounding one is added, and the loop below stops at the
    // same number, so the outside is left out of the totals.
    ASSERT_EQ(building.GetNumberOfRooms(), c.rooms);
    building.AddSurroundingRoom();
    building.InitGeometry();

    int subrooms = 0;
    for (int r = 0; r < c.rooms; ++r) {
        Room* room = building.GetRoom(r);
        // In the example files ids and positions agree, unlike in the defaults file; the same
        // holds for the subrooms.
        EXPECT_EQ(room->GetID(), r);
        for (int s = 0; s < room->GetNumberOfSubRooms(); ++s) {
            SubRoom* sub = room->GetSubRoom(s);
            EXPECT_EQ(sub->GetSubRoomID(), s);
            EXPECT_GT(sub->GetArea(), 0.0);
            // This holds for the shapes used here. A strongly concave outline, such as a U, can
            // have its centroid outside, so a new example of that kind would fail without being
            // wrong.
            EXPECT_TRUE(sub->IsInSubRoom(sub->GetCentroid()));
            ++subrooms;
        }
    }
    EXPECT_EQ(subrooms, c.subrooms);
    EXPECT_EQ(static_cast<int>(building.GetAllTransitions().size()), c.transitions);
    EXPECT_EQ(static_cast<int>(building.GetAllCrossings().size()), c.crossings);
    int exits = 0;
    for (const auto& entry : building.GetAllTransitions())
        exits += entry.second->IsExit() ? 1 : 0;
    EXPECT_EQ(exits, c.exits);
}

// In the building example two of the three transitions are exits; the third, the main door, joins
// the two rooms. The two crossings connect subrooms within a room.
INSTANTIATE_TEST_SUITE_P(Examples, ExampleGeometryTest,
                         ::testing::Values(ExampleCase{"corridor/geo.xml", 1, 1, 1, 1, 0},
                                           ExampleCase{"bottleneck/geo.xml", 1, 1, 1, 1, 0},
                                           ExampleCase{"building/geo.xml", 2, 4, 3, 2, 2}));

TEST(ExampleBuildingTest, StairObstacleAndDoors)
{
    Building building{TestContext()};
    building.LoadBuilding(Example("building/geo.xml"));
    building.AddSurroundingRoom();
    building.InitGeometry();

    // Subrooms are handed out by their base type, so the cast also checks that the loader made a
    // stair of this one.
    const Stair* stair = dynamic_cast<const Stair*>(building.GetRoom(1)->GetSubRoom(1));
    ASSERT_NE(stair, nullptr);
    EXPECT_EQ(stair->GetPolygon().size(), 4u);
    EXPECT_EQ(stair->GetUp(), Point(36, 5));
    EXPECT_EQ(stair->GetDown(), Point(30, 5));
    // The point lies halfway between the upper end at x 36 and the lower end at x 30.
    EXPECT_TRUE(stair->IsInSubRoom(Point(33, 5)));

    SubRoom* hall = building.GetRoom(0)->GetSubRoom(0);
    ASSERT_EQ(hall->GetAllObstacles().size(), 1u);
    const Obstacle* pillar = hall->GetAllObstacles()[0];
    EXPECT_EQ(pillar->GetCaption(), "pillar");
    EXPECT_EQ(pillar->GetPolygon().size(), 4u);
    EXPECT_TRUE(pillar->Contains(Point(4.5, 7.5)));
    EXPECT_FALSE(hall->IsInSubRoom(Point(-1, 5)));

    Transition* mainDoor = building.GetTransition("main door");
    EXPECT_FALSE(mainDoor->IsExit());
    // Seen from room 0, subroom 1, the far side of the main door is subroom 0 of room 1.
    EXPECT_EQ(mainDoor->GetOtherSubRoom(0, 1), building.GetRoom(1)->GetSubRoom(0));
    EXPECT_EQ(mainDoor->GetOtherRoom(1), building.GetRoom(0));
    EXPECT_TRUE(building.GetRoom(0)->GetSubRoom(1)->IsDirectlyConnectedWith(
        building.GetRoom(1)->GetSubRoom(0)));
    // A direct connection takes a shared door. The hall reaches the other room through subroom 1,
    // so the two do not count as connected.
    EXPECT_FALSE(hall->IsDirectlyConnectedWith(building.GetRoom(1)->GetSubRoom(0)));
    // An exit has nothing on its far side, not even the surrounding room that was added above.
    EXPECT_EQ(building.GetTransition(2)->GetOtherSubRoom(1, 1), nullptr);
    // With two rooms in the file, the outside gets the next id, 2.
    EXPECT_EQ(building.GetRoom("outside")->GetID(), 2);
}

}
