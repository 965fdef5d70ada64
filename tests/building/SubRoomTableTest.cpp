/*
 * Checks the flat table that numbers the subrooms of a building and answers, by index, which ones
 * are connected and which walls they have. Each test loads a building, calls Build and compares
 * the table with the building's own subrooms. The table reflects the building at the time of
 * Build, and Matches tells whether that still holds.
 */
#include <gtest/gtest.h>

#include <memory>

#include "common/DynamicsWorld.h"
#include "building/Obstacle.h"
#include "building/SubRoomTable.h"

TEST(SubRoomTable, ConnectionsAreThoseOfTheSubrooms)
{
    std::unique_ptr<Building> building = LoadDynamicsBuilding("three_subrooms.xml");
    SubRoomTable table;
    table.Build(building.get());
    ASSERT_TRUE(table.Matches(building.get()));
    // Room 0 (two subrooms), room 1 (one), "outside" (one).
    ASSERT_EQ(table.Size(), 4u);
    // Indexes run through the rooms in order and through the subrooms within each room, so (1, 0)
    // follows (0, 1) as index 2. A pair that does not exist gives -1, including a negative room
    // id.
    EXPECT_EQ(table.IndexOf(0, 0), 0);
    EXPECT_EQ(table.IndexOf(0, 1), 1);
    EXPECT_EQ(table.IndexOf(1, 0), 2);
    EXPECT_EQ(table.IndexOf(2, 0), 3);
    EXPECT_EQ(table.IndexOf(0, 2), -1);
    EXPECT_EQ(table.IndexOf(-1, 0), -1);
    EXPECT_EQ(table.IndexOf(3, 0), -1);
    EXPECT_EQ(table.GetSubRoom(2), building->GetRoom(1)->GetSubRoom(0));
    // GetRoom takes a table index, not a room id: index 1 is subroom 1 of room 0.
    EXPECT_EQ(table.GetRoom(1), building->GetRoom(0));
    int connected = 0;
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) {
            const bool expected = table.GetSubRoom(a)->IsDirectlyConnectedWith(table.GetSubRoom(b));
            EXPECT_EQ(table.AreConnected(a, b), expected) << a << " " << b;
            // The diagonal is compared above but not counted, so each connected pair adds two. A
            // total of 4 also shows that index 3, the outside, has no neighbour here.
            connected += expected && a != b;
        }
    }
    // 0-1 (the crossing) and 0-2 (the north door), both ways; 1 and 2 share no door.
    EXPECT_EQ(connected, 4);
    EXPECT_TRUE(table.AreConnected(0, 1));
    EXPECT_TRUE(table.AreConnected(2, 0));
    EXPECT_FALSE(table.AreConnected(1, 2));
}

TEST(SubRoomTable, WallsOfASubroomThenThoseOfItsObstacles)
{
    std::unique_ptr<Building> building = LoadDynamicsBuilding("three_subrooms.xml");
    SubRoom* sub = building->GetRoom(0)->GetSubRoom(1);
    auto pillarOwned = std::make_unique<Obstacle>();
    // The plain pointer is kept because ownership moves to the subroom below, while the pillar's
    // walls are still needed for the comparison.
    Obstacle* pillar = pillarOwned.get();
    pillar->AddWall(Wall(Point(14, 4.5), Point(15, 4.5)));
    pillar->AddWall(Wall(Point(15, 4.5), Point(15, 5.5)));
    sub->AddObstacle(std::move(pillarOwned));
    SubRoomTable table;
    table.Build(building.get());
    const Wall* begin = table.WallsBegin(1);
    const Wall* end = table.WallsEnd(1);
    // Begin and end delimit one contiguous run: the subroom's own walls and then the pillar's two.
    ASSERT_EQ(end - begin, static_cast<long>(sub->GetAllWalls().size() + 2));
    size_t i = 0;
    for (const Wall& wall : sub->GetAllWalls())
        EXPECT_EQ(begin[i++].GetUniqueID(), wall.GetUniqueID());
    EXPECT_EQ(begin[i++].GetUniqueID(), pillar->GetAllWalls()[0].GetUniqueID());
    EXPECT_EQ(begin[i].GetUniqueID(), pillar->GetAllWalls()[1].GetUniqueID());
    // The neighbouring subroom's run must not have taken in the pillar's walls.
    EXPECT_EQ(table.WallsEnd(0) - table.WallsBegin(0),
              static_cast<long>(building->GetRoom(0)->GetSubRoom(0)->GetAllWalls().size()));
}

TEST(SubRoomTable, NoLongerMatchesAnotherOrAChangedBuilding)
{
    std::unique_ptr<Building> building = LoadDynamicsBuilding("three_subrooms.xml");
    std::unique_ptr<Building> other = LoadDynamicsBuilding("corridor.xml");
    SubRoomTable table;
    EXPECT_FALSE(table.Matches(building.get()));
    table.Build(building.get());
    EXPECT_TRUE(table.Matches(building.get()));
    EXPECT_FALSE(table.Matches(other.get()));
    // One added wall is enough to make the table stale, so it has to be built again after a change
    // to the geometry.
    building->GetRoom(1)->GetSubRoom(0)->AddWall(Wall(Point(2, 12), Point(3, 12)));
    EXPECT_FALSE(table.Matches(building.get()));
}
