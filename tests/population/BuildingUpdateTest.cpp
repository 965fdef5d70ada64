/*
 * Tests what one building update does to pedestrians whose positions have changed: moving them
 * into the next subroom or room, taking them out at an exit, and handling those pushed through a
 * wall or left without a route. A typical test adds pedestrians in their starting subrooms, calls
 * the fixture's start helper to route them and bin the grid, shifts them with SetPos and then runs
 * one update. Results are read from the pedestrian, the subroom listing, the population's list,
 * the test log and captured standard output. Other tests cover starting orientation, direct
 * deletion and the pathway records written as pedestrians leave.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/Scratch.h"
#include "common/DynamicsWorld.h"
#include "common/TestFiles.h"
#include "common/TestLog.h"
#include "building/Crossing.h"
#include "building/Hline.h"
#include "building/Transition.h"

namespace {

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// three_subrooms.xml: room 0 "hall" with subrooms 0 and 1 joined by crossing 0, exit transition
// 1 "exit_east" from subroom 1, transition 2 "door_north" from room 0 subroom 0 to room 1 "north".
class BuildingUpdate : public testing::Test {
protected:
    // googletest builds a new fixture object for each test, so a route changed or a door used in
    // one test doesn't carry over to the next.
    void SetUp() override
    {
        building = LoadDynamicsBuilding("three_subrooms.xml");
        crossing = building->GetAllCrossings().at(0);
        exitEast = building->GetTransition(1);
        doorNorth = building->GetTransition(2);
        // The keys used here fit 1000 * room + subroom: 0 for 0/0, 1 for 0/1 and 1000 for 1/0.
        router.SetRoute(0, crossing);       // room 0 subroom 0
        router.SetRoute(1, exitEast);       // room 0 subroom 1
        router.SetRoute(1000, doorNorth);   // room 1 subroom 0
    }

    // The position must lie in the given room and subroom, since tests add first and move the
    // pedestrian only after Start.
    Pedestrian* Add(int id, int room, int subroom, const Point& pos)
    {
        return AddPedestrian(building.get(), population, &router, id, room, subroom, pos);
    }

    // Routes everybody, builds the grid and runs one update with pedestrians moved beforehand.
    void Start()
    {
        StartPedestrians(*building, population, 0.01);
        // 2.2 is the cell size of the grid; the pedestrians must have been added by now to be
        // routed and binned with the others.
        population.InitGrid(*building, 2.2);
    }

    // googletest allows one stdout capture at a time, so a caller must have closed its own before
    // calling this.
    std::string UpdateCapturingStdout()
    {
        testing::internal::CaptureStdout();
        UpdatePedestrians(*building, population);
        return testing::internal::GetCapturedStdout();
    }

    // Who stands in that subroom, in the listing's order.
    std::vector<Pedestrian*> Listed(int room, int subroom)
    {
        // Renews the listing before it is read, so a test sees the state after its latest update
        // without a separate call.
        population.ListMembers(*building);
        const SubRoomIndex::Members members = population.Members().Of(room, subroom);
        // Copies the pointers out, so a result can still be compared after a later call has
        // renewed the listing.
        return std::vector<Pedestrian*>(members.begin(), members.end());
    }

    std::unique_ptr<Building> building;
    Population population{TestContext()}; // destroyed before the building
    FixedRouter router;
    // The three door pointers are borrowed from the building and are not deleted here.
    Crossing* crossing = nullptr;
    Transition* exitEast = nullptr;
    Transition* doorNorth = nullptr;
};

} // namespace

TEST_F(BuildingUpdate, InitialOrientationFacesTheCentreOfTheFirstDoor)
{
    Pedestrian* ped = Add(1, 0, 0, Point(7.0, 1.0)); // door centre (10, 5): direction (3, 4)/5
    Start();
    EXPECT_DOUBLE_EQ(ped->Getdt(), 0.01);
    // The exit index holds the door's unique ID, which is what tests must compare with, not the
    // number in the XML file.
    EXPECT_EQ(ped->GetExitIndex(), crossing->GetUniqueID());
    EXPECT_NEAR(ped->GetEllipse().GetCosPhi(), 0.6, 1e-12);
    EXPECT_NEAR(ped->GetEllipse().GetSinPhi(), 0.8, 1e-12);
    EXPECT_EQ(ped->GetRoomID(), 0);
    EXPECT_EQ(ped->GetRoomCaption(), "hall");
}

// The vector from the pedestrian to the door centre has length zero here and so gives no
// direction; the orientation must stay at cos 1, sin 0, along the x axis, instead of becoming NaN.
TEST_F(BuildingUpdate, PedestrianOnTheCentreOfItsDoorKeepsTheDefaultOrientation)
{
    Pedestrian* ped = Add(1, 0, 0, Point(10.0, 5.0));
    Start();
    EXPECT_DOUBLE_EQ(ped->GetEllipse().GetCosPhi(), 1.0);
    EXPECT_DOUBLE_EQ(ped->GetEllipse().GetSinPhi(), 0.0);
    EXPECT_EQ(population.GetAll().size(), 1u);
}

TEST_F(BuildingUpdate, CrossingACrossingMovesThePedestrianIntoTheOtherSubroom)
{
    Pedestrian* ped = Add(1, 0, 0, Point(9.8, 5.0));
    Start();
    // Goes from 0.2 m west of the crossing at x = 10 to 0.2 m east of it, level with its centre at
    // y = 5.
    ped->SetPos(Point(10.2, 5.0));
    UpdateCapturingStdout();
    EXPECT_EQ(Listed(0, 0).size(), 0u);
    ASSERT_EQ(Listed(0, 1).size(), 1u);
    EXPECT_EQ(Listed(0, 1)[0], ped);
    EXPECT_EQ(ped->GetRoomID(), 0);
    EXPECT_EQ(ped->GetSubRoomID(), 1);
    EXPECT_EQ(ped->GetExitLine(), exitEast); // rerouted in the new subroom
}

TEST_F(BuildingUpdate, CrossingATransitionMovesThePedestrianIntoTheOtherRoom)
{
    Pedestrian* ped = Add(1, 0, 0, Point(5.0, 9.8));
    // Replaces the fixture's route to the crossing. It has to come before Start, which does the
    // routing.
    router.SetRoute(0, doorNorth);
    Start();
    ped->SetPos(Point(5.0, 10.2));
    UpdateCapturingStdout();
    ASSERT_EQ(Listed(1, 0).size(), 1u);
    EXPECT_EQ(ped->GetRoomID(), 1);
    EXPECT_EQ(ped->GetSubRoomID(), 0);
    EXPECT_EQ(ped->GetRoomCaption(), "north");
}

TEST_F(BuildingUpdate, LeavingByAnExitRemovesThePedestrian)
{
    Pedestrian* ped = Add(7, 0, 1, Point(19.8, 5.0));
    Add(8, 0, 1, Point(15.0, 5.0));
    Start();
    // After this update ped is no longer in the list that owned it, so the checks below go through
    // the population and don't touch the pointer.
    ped->SetPos(Point(20.2, 5.0));
    const std::string out = UpdateCapturingStdout();
    EXPECT_TRUE(Contains(out, "deleting 7\n"));
    EXPECT_EQ(population.GetAll().size(), 1u);
    EXPECT_EQ(population.GetAll()[0]->GetID(), 8);
    EXPECT_EQ(Listed(0, 1).size(), 1u);
}

// Guards the update against changes to the membership while it runs: if moving a made it pass over
// b, b would still be listed in subroom 0.
TEST_F(BuildingUpdate, TwoPedestriansCrossingInOneUpdateAreBothRelocated)
{
    Pedestrian* a = Add(1, 0, 0, Point(9.8, 4.5));
    Pedestrian* b = Add(2, 0, 0, Point(9.8, 5.5));
    Pedestrian* stays = Add(3, 0, 0, Point(5.0, 5.0));
    Start();
    a->SetPos(Point(10.2, 4.5));
    b->SetPos(Point(10.2, 5.5));
    UpdateCapturingStdout();
    ASSERT_EQ(Listed(0, 0).size(), 1u);
    EXPECT_EQ(Listed(0, 0)[0], stays);
    ASSERT_EQ(Listed(0, 1).size(), 2u);
    EXPECT_EQ(Listed(0, 1)[0], a);
    EXPECT_EQ(Listed(0, 1)[1], b);
}

TEST_F(BuildingUpdate, OneCrossingIntoASubroomWithPeopleInItIsListedAfterThem)
{
    // Subroom 1 is entered by 6, then 5; 1 crosses in from subroom 0.
    Pedestrian* six = Add(6, 0, 1, Point(15.0, 2.0));
    Pedestrian* five = Add(5, 0, 1, Point(15.0, 8.0));
    Pedestrian* one = Add(1, 0, 0, Point(9.8, 5.0));
    Start();
    one->SetPos(Point(10.2, 5.0));
    UpdateCapturingStdout();
    // The order is that of entry, not of ascending id: 6 and 5 were there first, and 1 comes last
    // as the newcomer.
    EXPECT_EQ(Listed(0, 1), (std::vector<Pedestrian*>{six, five, one}));
    // 6 is pushed back through the crossing: the others keep their order.
    six->SetPos(Point(9.95, 5.0));
    UpdateCapturingStdout();
    EXPECT_EQ(Listed(0, 0), (std::vector<Pedestrian*>{six}));
    EXPECT_EQ(Listed(0, 1), (std::vector<Pedestrian*>{five, one}));
    // And pushed in again: now behind both.
    six->SetPos(Point(10.05, 5.0));
    UpdateCapturingStdout();
    // This tells entry order from the order of adding: 6 was added first, yet its second entry
    // puts it last.
    EXPECT_EQ(Listed(0, 1), (std::vector<Pedestrian*>{five, one, six}));
    EXPECT_TRUE(Listed(0, 0).empty());
}

// Within one room, a pedestrian found in another subroom without having used a door is kept: it is
// logged as a warning, moved to the subroom it stands in and routed again from there.
TEST_F(BuildingUpdate, PedestrianPushedThroughAWallIntoAnotherSubroomIsRelocated)
{
    Pedestrian* ped = Add(1, 0, 0, Point(9.8, 1.0));
    Start();
    ped->SetPos(Point(10.5, 1.0)); // subroom 1, far from the crossing
    // Drops what was logged so far, so that the matches below can come only from the update.
    TheTestLog().Clear();
    UpdateCapturingStdout();
    const std::string log = TheTestLog().Text();
    EXPECT_TRUE(Contains(log, "WARNING: Building::update() pedestrian [1] left the room/subroom "
                              "[hall][0/0] via unknown exit[??"));
    EXPECT_TRUE(Contains(log, "Position: (10.500000, 1.000000)"));
    EXPECT_TRUE(Contains(log, "pedestrian 1 relocated from room/subroom [hall] 0/0 to [hall] 0/1 "));
    ASSERT_EQ(Listed(0, 1).size(), 1u);
    EXPECT_EQ(ped->GetSubRoomID(), 1);
    EXPECT_EQ(ped->GetExitLine(), exitEast);
    EXPECT_EQ(population.GetAll().size(), 1u);
}

// Unlike a push into another subroom of the same room, ending up in a different room without a
// door takes the pedestrian out of the run, even though (2, 10.3) lies inside room 1.
TEST_F(BuildingUpdate, PedestrianPushedOutOfItsRoomIsRemoved)
{
    Pedestrian* ped = Add(1, 0, 0, Point(2.0, 9.8));
    Start();
    ped->SetPos(Point(2.0, 10.3)); // in room 1, through the wall
    TheTestLog().Clear();
    const std::string out = UpdateCapturingStdout();
    // Not an evacuation: no "deleting" line of a pedestrian leaving, but counted and logged.
    EXPECT_FALSE(Contains(out, "deleting 1\n"));
    EXPECT_TRUE(Contains(TheTestLog().Text(), "pedestrian [1] removed at t="));
    EXPECT_TRUE(Contains(TheTestLog().Text(), "at (2.000000, 10.300000), not evacuated: pushed out of its room"));
    EXPECT_TRUE(population.GetAll().empty());
    EXPECT_EQ(Listed(1, 0).size(), 0u);
    // Keeps these removals apart from evacuations, which a smaller population alone would not
    // show.
    EXPECT_EQ(population.GetNumberRemovedWithoutExit(), 1);
}

TEST_F(BuildingUpdate, DeletePedFromSimAndUnknownPedestrians)
{
    Pedestrian* a = Add(1, 0, 0, Point(2.0, 2.0));
    Pedestrian* b = Add(2, 0, 0, Point(3.0, 2.0));
    Start();
    testing::internal::CaptureStdout();
    population.DeletePedFromSim(*building, a);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "deleting 1\n");
    EXPECT_EQ(Listed(0, 0).size(), 1u);
    EXPECT_EQ(population.GetAll().size(), 1u);

    // Standing in no subroom: nothing happens, the pedestrian stays.
    population.Leave(*b);
    testing::internal::CaptureStdout();
    // b is still in the population's list but belongs to no subroom after Leave, so the call must
    // print nothing and delete nothing.
    population.DeletePedFromSim(*building, b);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    population.Enter(*b);
    population.ListMembers(*building);
    ASSERT_EQ(Listed(0, 0).size(), 1u);
    EXPECT_EQ(Listed(0, 0)[0], b);
    EXPECT_EQ(population.GetAll().size(), 1u);

    // Not in the simulation: reported, and left to its owner.
    Pedestrian stranger;
    // stranger lives on the test's stack, so the population must not destroy it; its id is read
    // again after the call.
    stranger.SetID(77);
    testing::internal::CaptureStdout();
    population.DeletePedestrian(*building, &stranger);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Ped not found\n");
    EXPECT_EQ(stranger.GetID(), 77);
}

TEST_F(BuildingUpdate, PathwayRecordsNameTheDoorsUsed)
{
    const std::string file = ScratchFile("pathway_p0");
    Pedestrian* ped = Add(1, 0, 0, Point(9.8, 5.0));
    Pedestrian* north = Add(2, 1, 0, Point(5.0, 15.0));
    Start();
    TheTestLog().Clear();
    // Must come before the first removal, or that pedestrian's record would be missing from the
    // file.
    population.InitSavePedPathway(file);
    // Path "0:-1>1:<door_north>": no route (-1) gives no line, the door of room 1 does.
    north->SetRoomID(0, "hall");
    north->SetSubRoomID(1);
    north->SetExitIndex(-1);
    north->SetRoomID(1, "north");
    north->SetSubRoomID(0);
    testing::internal::CaptureStdout();
    population.DeletePedFromSim(*building, north);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Contains(TheTestLog().Text(), "#INFO:\tsaving pedestrian paths to [ " + file + " ]"));
    ped->SetPos(Point(10.2, 5.0)); // through the crossing (no caption: no record)
    UpdateCapturingStdout();
    ped->SetPos(Point(20.2, 5.0)); // out through exit_east
    UpdateCapturingStdout();
    ASSERT_TRUE(population.GetAll().empty());

    // Records follow the order of removal: first the pedestrian from room 1, then the one leaving
    // by exit_east. The file is read while the population still exists, so the records must have
    // been written out by then.
    EXPECT_EQ(ReadFile(file), "##pedestrian ways\n#nomenclature roomid  caption\n#data room exit_id\n"
                              "north door_north\nhall exit_east\n");
}

TEST_F(BuildingUpdate, PathwayFileThatCannotBeCreatedGoesToStandardOutput)
{
    // No pedestrian has been added, so this also runs the start with an empty population.
    Start();
    TheTestLog().Clear();
    testing::internal::CaptureStdout();
    population.InitSavePedPathway("/nonexistent-dir/pathway_p0");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Contains(TheTestLog().Text(),
                         "#INFO:\t Unable to open [ /nonexistent-dir/pathway_p0 ]\n#INFO:\t saving to stdout"));
    // The notice about the failed open goes to the log, so standard output holds exactly the three
    // header lines.
    EXPECT_EQ(out, "##pedestrian ways\n#nomenclature roomid  caption\n#data room exit_id\n");
}

TEST_F(BuildingUpdate, APedestrianWithoutRouteLeavesTheRunNotEvacuated)
{
    Pedestrian* ped = Add(1, 0, 0, Point(9.8, 5.0));
    Add(2, 0, 0, Point(2.0, 2.0));
    Start();
    // Done after Start, so the first routing in subroom 0 succeeds and the failure comes only when
    // the pedestrian arrives in subroom 1.
    router.SetRoute(1, nullptr);
    router.Refuse(1);
    ped->SetPos(Point(10.2, 5.0));
    TheTestLog().Clear();
    const std::string out = UpdateCapturingStdout();
    EXPECT_TRUE(Contains(TheTestLog().Text(), "Could not found a route for pedestrian"));
    EXPECT_TRUE(Contains(TheTestLog().Text(), "pedestrian [1] removed at t="));
    EXPECT_TRUE(Contains(TheTestLog().Text(), "not evacuated: no route"));
    ASSERT_EQ(population.GetAll().size(), 1u);
    // Pedestrian 2 never leaves subroom 0, so the failed routing must not affect it.
    EXPECT_EQ(population.GetAll()[0]->GetID(), 2);
    EXPECT_EQ(Listed(0, 1).size(), 0u);
    EXPECT_EQ(population.GetNumberRemovedWithoutExit(), 1);
}

// Being close to its exit line counts as passing a door only if that line is a door; near a help
// line the pedestrian is treated like one pushed through a wall.
TEST_F(BuildingUpdate, LeavingTheSubroomNearAHelpLineButNoDoorIsLost)
{
    Pedestrian* ped = Add(1, 0, 0, Point(9.8, 1.0));
    Start();
    Hline help;
    help.SetPoint1(Point(10.3, 0.0));
    help.SetPoint2(Point(10.3, 3.0));
    // Set after Start, whose routing has already given the pedestrian the crossing as its exit
    // line.
    ped->SetExitLine(&help);
    ped->SetPos(Point(10.2, 1.0)); // outside subroom 0, 0.1 from the help line, 3 m from a door
    TheTestLog().Clear();
    const std::string out = UpdateCapturingStdout();
    EXPECT_TRUE(Contains(TheTestLog().Text(), "WARNING: Building::update() pedestrian [1] left the room/subroom"));
    EXPECT_TRUE(Contains(TheTestLog().Text(), "pedestrian 1 relocated from room/subroom [hall] 0/0 to [hall] 0/1"));
    EXPECT_EQ(ped->GetSubRoomID(), 1);
}

// The door actually passed decides, not the one aimed at: 0.05 m beyond the open crossing is an
// ordinary passage into subroom 0/1.
TEST_F(BuildingUpdate, PushedThroughAnOpenDoorItWasNotHeadingForItGoesToItsOtherSide)
{
    Pedestrian* ped = Add(1, 0, 0, Point(9.8, 5.0));
    Start();
    ped->SetExitLine(doorNorth);  // heading north, pushed east through the crossing
    ped->SetPos(Point(10.05, 5.0));
    TheTestLog().Clear();
    UpdateCapturingStdout();
    // Neither the warning nor the relocation message may appear; both belong to pedestrians that
    // changed subroom without a door.
    EXPECT_FALSE(Contains(TheTestLog().Text(), "WARNING"));
    EXPECT_FALSE(Contains(TheTestLog().Text(), "relocated"));
    EXPECT_EQ(ped->GetRoomID(), 0);
    EXPECT_EQ(ped->GetSubRoomID(), 1);
    ASSERT_EQ(Listed(0, 1).size(), 1u);
    EXPECT_EQ(Listed(0, 0).size(), 0u);
}
