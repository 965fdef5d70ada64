#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "agent/Pedestrian.h"
#include "building/Building.h"
#include "building/Room.h"
#include "common/DynamicsWorld.h"
#include "common/ExpectFatal.h"
#include "common/Stream.h"
#include "population/Population.h"
#include "population/SubRoomIndex.h"

namespace {

// three_subrooms.xml: room 0 "hall" with subrooms 0 and 1, room 1 "north" with subroom 0, and the
// room "outside" added behind them.
class Listing : public testing::Test {
protected:
    void SetUp() override { building = LoadDynamicsBuilding("three_subrooms.xml"); }

    // A pedestrian owned by the population, standing in no subroom yet.
    Pedestrian* Make(int id)
    {
        auto owned = std::make_unique<Pedestrian>();
        Pedestrian* ped = owned.get();
        ped->SetID(id);
        population.Add(std::move(owned));
        return ped;
    }

    void Enter(Pedestrian* ped, int room, int subroom)
    {
        ped->SetRoomID(room, building->GetRoom(room)->GetCaption());
        ped->SetSubRoomID(subroom);
        population.Enter(*ped);
    }

    // The ids in the subroom, in the listing's order, after the listing caught up.
    std::vector<int> Ids(int room, int subroom)
    {
        population.ListMembers(*building);
        std::vector<int> ids;
        for (const Pedestrian* ped : population.Members().Of(room, subroom))
            ids.push_back(ped->GetID());
        return ids;
    }

    std::unique_ptr<Building> building;
    Population population{TestContext()}; // destroyed before the building
};

using IdList = std::vector<int>;

} // namespace

TEST_F(Listing, EachSubroomListsItsMembersInTheOrderTheyEnteredIt)
{
    Pedestrian* one = Make(1);
    Pedestrian* two = Make(2);
    Pedestrian* three = Make(3);
    Pedestrian* four = Make(4);
    Enter(three, 0, 1);
    Enter(one, 0, 0);
    Enter(four, 0, 1);
    Enter(two, 1, 0);
    // Neither the population's order nor the ids: the order of entry.
    EXPECT_EQ(Ids(0, 1), (IdList{3, 4}));
    std::vector<int> all;
    for (const Pedestrian* ped : population.Members().All())
        all.push_back(ped->GetID());
    EXPECT_EQ(all, (IdList{1, 3, 4, 2})); // subroom by subroom in the building's order

    // 3 crosses into subroom 0, where 1 stands: listed after it; 4 keeps its place.
    population.Leave(*three);
    Enter(three, 0, 0);
    EXPECT_EQ(Ids(0, 0), (IdList{1, 3}));
    EXPECT_EQ(Ids(0, 1), (IdList{4}));
    // Entering again puts 1 behind 3.
    Enter(one, 0, 0);
    EXPECT_EQ(Ids(0, 0), (IdList{3, 1}));
    // Leaving keeps the order of the others and destroys nobody.
    population.Leave(*three);
    EXPECT_EQ(Ids(0, 0), (IdList{1}));
    EXPECT_EQ(Ids(0, 1), (IdList{4}));
    EXPECT_EQ(population.Members().Size(), 3u);
    EXPECT_EQ(population.Find(3), three);
    EXPECT_EQ(population.Size(), 4);
}

TEST_F(Listing, ANewcomerWithAnEarlierStampIsListedBeforeThoseWhoEnteredLater)
{
    Pedestrian* a = Make(1);
    Pedestrian* b = Make(2);
    Enter(a, 0, 0); // stamp 1
    Enter(b, 0, 0); // stamp 2
    Enter(a, 0, 0); // stamp 3
    Enter(b, 0, 0); // stamp 4
    EXPECT_EQ(Ids(0, 0), (IdList{1, 2}));
    // Placed elsewhere with stamp 2 (as the distributor does before handing over): it came in
    // before both of them.
    auto owned = std::make_unique<Pedestrian>();
    owned->SetID(3);
    owned->SetRoomID(0, "hall");
    owned->SetSubRoomID(0);
    owned->SetSubRoomEntry(2);
    population.Add(std::move(owned));
    EXPECT_EQ(Ids(0, 0), (IdList{3, 1, 2}));
    // Later entries still come last.
    Pedestrian* d = Make(4);
    Enter(d, 0, 0);
    EXPECT_EQ(Ids(0, 0), (IdList{3, 1, 2, 4}));
}

// Random entries, moves, exits and removals against lists kept the way subrooms kept them
// (appended on entry, erased on leaving): the listing is the same after every step.
TEST_F(Listing, MatchesListsAppendedOnEntryAndErasedOnLeavingThroughManySteps)
{
    const int places[][2] = {{0, 0}, {0, 1}, {1, 0}, {2, 0}};
    std::vector<std::vector<int>> lists(4);
    std::vector<Pedestrian*> peds;
    std::vector<int> where; // index of places, -1 for none
    Stream stream(7);
    int nextID = 1;
    for (int step = 0; step < 400; ++step) {
        const int changes = 1 + static_cast<int>(stream.Next() * 4);
        for (int c = 0; c < changes; ++c) {
            const double what = stream.Next();
            if (what < 0.25 || peds.empty()) {
                peds.push_back(Make(nextID));
                where.push_back(-1);
                ++nextID;
                continue;
            }
            const size_t i = static_cast<size_t>(stream.Next() * static_cast<double>(peds.size()));
            Pedestrian* ped = peds[i];
            if (where[i] >= 0) {
                std::vector<int>& from = lists[static_cast<size_t>(where[i])];
                from.erase(std::find(from.begin(), from.end(), ped->GetID()));
            }
            if (what < 0.85) {
                const int to = static_cast<int>(stream.Next() * 4);
                Enter(ped, places[to][0], places[to][1]);
                lists[static_cast<size_t>(to)].push_back(ped->GetID());
                where[i] = to;
            } else if (what < 0.93) {
                population.Leave(*ped);
                where[i] = -1;
            } else {
                ped->ScheduleRemoval();
                population.RemoveScheduled(*building);
                peds.erase(peds.begin() + static_cast<long>(i));
                where.erase(where.begin() + static_cast<long>(i));
            }
        }
        for (size_t k = 0; k < 4; ++k)
            ASSERT_EQ(Ids(places[k][0], places[k][1]), lists[k]) << "step " << step << ", place " << k;
    }
    EXPECT_GT(population.Members().Size(), 20u);
}

TEST_F(Listing, OutsideTheBuildingNothingIsListedAndNobodyMayStandThere)
{
    Enter(Make(1), 0, 1);
    population.ListMembers(*building);
    EXPECT_TRUE(population.Members().Of(0, 2).empty());
    EXPECT_TRUE(population.Members().Of(9, 0).empty());
    EXPECT_TRUE(population.Members().Of(-1, 0).empty());
    EXPECT_EQ(population.Members().Slots(), 4u);

    Enter(Make(2), 1, 3); // room 1 has one subroom
    EXPECT_FATAL(population.ListMembers(*building),
                 "ERROR: \tpedestrian 2 stands in room 1, subroom 3, which the building does not have");
}

TEST_F(Listing, ReadingTheListingBeforeItCaughtUpIsFatal)
{
    Pedestrian* ped = Make(1);
    population.ListMembers(*building);
    EXPECT_TRUE(population.Members().All().empty());
    Enter(ped, 0, 0);
    EXPECT_FATAL(population.Members(), "ERROR: \tthe subroom listing was read before it was rebuilt");
    population.ListMembers(*building);
    EXPECT_EQ(population.Members().Of(0, 0).size(), 1u);
}
