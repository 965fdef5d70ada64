/*
 * Checks the state a pedestrian carries through a run: identity and ellipse, chosen exits, desired
 * direction with smooth turning, jam and rerouting times, door knowledge and the last position
 * inside a subroom. Many calls under test change state as they answer, so the order and number of
 * calls matter. GetV0 with a target stores the direction it returns and counts a running turn down
 * by one, and ChangedSubRoom records what it has just compared. Time comes either from the
 * pedestrian's own time step or, for door knowledge, from a Clock that the test sets by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "common/ExpectFatal.h"
#include "geometry/NavLine.h"
#include "agent/Clock.h"
#include "agent/Pedestrian.h"
#include "agent/NavLineState.h"

namespace {
const double kPi = 3.141592653589793;

// Pedestrian standing at the origin that faces east (stored desired direction (1, 0)).
class PedestrianTurning : public testing::Test {
protected:
    void SetUp() override
    {
        ped.SetV0Norm(1.34);
        // Asking for a direction is what stores it: from the origin to (5, 0) gives (1, 0), the
        // start of every turn made with this pedestrian.
        ped.GetV0(Point(5, 0));
        ped.SetSmoothTurning(true); // the first request is always dropped
        ped.SetSmoothTurning(true);
    }
    Pedestrian ped;
};

double Angle(const Point& p) { return std::atan2(p.GetY(), p.GetX()); }

// A simulated clock of its own for every knowledge test.
class PedestrianKnowledge : public testing::Test {
protected:
    // The pedestrians get a pointer to this clock; as a fixture member it outlives those created
    // in a test body.
    Clock clock;
};
}

TEST(Pedestrian, Defaults)
{
    const Pedestrian p;
    EXPECT_EQ(p.GetID(), 0);
    EXPECT_EQ(p.GetHeight(), 160.0);
    EXPECT_EQ(p.GetAge(), 30.0);
    EXPECT_EQ(p.GetMass(), 1.0);
    EXPECT_EQ(p.GetTau(), 0.5);
    EXPECT_EQ(p.Getdt(), 0.01);
    EXPECT_EQ(p.GetGender(), "male");
    // From here on, -1 means that no room, subroom, exit, group or destination has been set.
    EXPECT_EQ(p.GetRoomID(), -1);
    EXPECT_EQ(p.GetSubRoomID(), -1);
    EXPECT_EQ(p.GetExitIndex(), -1);
    EXPECT_EQ(p.GetGroup(), -1);
    EXPECT_EQ(p.GetExitLine(), nullptr);
    EXPECT_EQ(p.GetRouter(), nullptr);
    EXPECT_EQ(p.GetFinalDestination(), -1);
    EXPECT_EQ(p.GetTimeInJam(), 0.0);
    EXPECT_EQ(p.DoorKnowledgeCount(), 0);
    EXPECT_EQ(p.GetDestinationCount(), 0);
    EXPECT_EQ(p.GetV0().Norm(), 0.0);
    EXPECT_EQ(p.GetEllipse().GetAmin(), 0.18);
    EXPECT_FALSE(p.IsReadyForRerouting());
}

TEST(Pedestrian, AccessorsReachTheEllipse)
{
    Pedestrian p;
    p.SetRoomID(2, "hall");
    p.SetSubRoomID(3);
    EXPECT_EQ(p.GetRoomCaption(), "hall");
    // Room 2 and subroom 3 combine to 2 * 1000 + 3.
    EXPECT_EQ(p.GetUniqueRoomID(), 2003);
    p.SetPos(Point(1, 2));
    p.SetV(Point(0, 1.34));
    p.SetV0Norm(1.34);
    EXPECT_EQ(p.GetEllipse().GetCenter().GetY(), 2.0);
    EXPECT_EQ(p.GetEllipse().GetV().GetY(), 1.34);
    EXPECT_EQ(p.GetEllipse().GetV0(), 1.34);
    EXPECT_NEAR(p.GetLargerAxis(), 0.8902, 1e-12);
    EXPECT_NEAR(p.GetSmallerAxis(), 0.2, 1e-12);
    JEllipse e;
    e.SetAmin(0.3);
    e.SetCenter(Point(7, 7));
    // Replaces the whole ellipse, so the position moves too: it is the centre of the ellipse, not
    // a separate value.
    p.SetEllipse(e);
    EXPECT_EQ(p.GetPos().GetX(), 7.0);
    EXPECT_EQ(p.GetEllipse().GetAmin(), 0.3);

    NavLine exit(Point(0, 10), Point(10, 10));
    p.SetExitLine(&exit);
    // From (7, 7) the nearest point of the exit line is (7, 10), hence 3.
    EXPECT_DOUBLE_EQ(p.GetDistanceToNextTarget(), 3.0);
}

// Two records are kept apart here: the mental map, with one exit per room and subroom, and the
// history, which grows with every SetExitIndex. The next destination is looked up in the map under
// the current room and subroom, the last destination and the count come from the history.
TEST(Pedestrian, MentalMapAndHistory)
{
    Pedestrian p;
    p.SetRoomID(2, "r");
    p.SetSubRoomID(3);
    EXPECT_EQ(p.GetNextDestination(), -1);
    EXPECT_EQ(p.GetLastDestination(), -1);
    p.SetExitIndex(4);
    EXPECT_EQ(p.GetExitIndex(), 4);
    EXPECT_EQ(p.GetNextDestination(), 4);
    EXPECT_EQ(p.GetDestinationCount(), 1);
    p.SetExitIndex(6); // overwrites the entry, appends to the history
    EXPECT_EQ(p.GetNextDestination(), 6);
    EXPECT_EQ(p.GetDestinationCount(), 2);
    p.SetSubRoomID(1);
    EXPECT_EQ(p.GetNextDestination(), -1); // never visited
    // Forgets the exits of all subrooms and the current exit index, but not the history: 6 is
    // still the last destination and the count stays 2.
    p.ClearMentalMap();
    EXPECT_EQ(p.GetExitIndex(), -1);
    p.SetSubRoomID(3);
    EXPECT_EQ(p.GetNextDestination(), -1);
    EXPECT_EQ(p.GetLastDestination(), 6);
    EXPECT_EQ(p.GetDestinationCount(), 2);
}

TEST(Pedestrian, PathListsRoomAndExitPerSubroom)
{
    Pedestrian p;
    EXPECT_EQ(p.GetPath(), "");
    p.SetRoomID(2, "b");
    p.SetSubRoomID(0);
    p.SetExitIndex(7);
    p.SetRoomID(1, "a");
    p.SetSubRoomID(1);
    p.SetExitIndex(5);
    // The entries come out by room, not in the order visited: room 2 was set first but is listed
    // second. Each entry reads room:exit>, without the subroom.
    EXPECT_EQ(p.GetPath(), "1:5>2:7>");
}

TEST(Pedestrian, ChangedSubRoomRecordsTheLastSeen)
{
    Pedestrian p;
    p.SetRoomID(0, "r");
    p.SetSubRoomID(0);
    // The first call finds a new place and records it, so the same question asked again gives
    // false. Calling it twice in one step would lose the change.
    EXPECT_TRUE(p.ChangedSubRoom());
    EXPECT_FALSE(p.ChangedSubRoom());
    p.SetSubRoomID(1);
    EXPECT_TRUE(p.ChangedSubRoom());
    EXPECT_FALSE(p.ChangedSubRoom());
    // The subroom index stays 1; a new room alone must count as a change.
    p.SetRoomID(1, "s");
    EXPECT_TRUE(p.ChangedSubRoom());
}

TEST(Pedestrian, OrientationFollowsTheVelocity)
{
    Pedestrian p;
    p.SetV(Point(0, -2));
    p.SetPhiPed();
    EXPECT_NEAR(p.GetEllipse().GetCosPhi(), 0.0, 1e-15);
    EXPECT_NEAR(p.GetEllipse().GetSinPhi(), -1.0, 1e-15);
    p.SetV(Point(0.0009, -0.0005)); // standing: keeps the orientation
    p.SetPhiPed();
    EXPECT_NEAR(p.GetEllipse().GetSinPhi(), -1.0, 1e-15);
    // A slow but real movement turns the ellipse: the length is 0.005, so the cosine is 0.003 /
    // 0.005 = 0.6 and the sine 0.004 / 0.005 = 0.8.
    p.SetV(Point(0.003, 0.004));
    p.SetPhiPed();
    EXPECT_NEAR(p.GetEllipse().GetCosPhi(), 0.6, 1e-12);
    EXPECT_NEAR(p.GetEllipse().GetSinPhi(), 0.8, 1e-12);
}

TEST(Pedestrian, DesiredDirectionWithoutTurning)
{
    Pedestrian p;
    p.SetPos(Point(1, 1));
    // The way from (1, 1) to (4, 5) is (3, 4) with length 5, which gives (0.6, 0.8). The call
    // without a target then reads the same direction back from the pedestrian.
    const Point d = p.GetV0(Point(4, 5));
    EXPECT_NEAR(d.GetX(), 0.6, 1e-12);
    EXPECT_NEAR(d.GetY(), 0.8, 1e-12);
    EXPECT_NEAR(p.GetV0().GetY(), 0.8, 1e-12);
    // There is no direction to normalise, and the answer is the zero vector.
    const Point zero = p.GetV0(Point(1, 1)); // target at the position
    EXPECT_EQ(zero.Norm(), 0.0);
}

TEST(Pedestrian, FirstSmoothTurningRequestIsIgnored)
{
    Pedestrian p;
    p.GetV0(Point(1, 0));
    p.SetSmoothTurning(true); // dropped
    // With the request dropped, the quarter turn from east to north happens in this one call.
    EXPECT_NEAR(p.GetV0(Point(0, 1)).GetY(), 1.0, 1e-12);
    p.SetSmoothTurning(true);
    EXPECT_NEAR(p.GetV0(Point(-1, 0)).GetY(), 1.0, 1e-12); // turn started: still the old direction
}

// With the default time step of 0.01 s, two seconds are 200 calls. Whole-number division gives an
// interval of 200 / 15 = 13 calls between rotations, and 90 degrees in 15 steps are 6 degrees
// each. The position never changes, so only the count drives the turn.
TEST_F(PedestrianTurning, NinetyDegreeTurnInFifteenStepsOverTwoSeconds)
{
    std::vector<Point> seen;
    for (int call = 1; call <= 200; ++call)
        seen.push_back(ped.GetV0(Point(0, 5)));
    // Remaining counts 200, 199, ...: rotations at 195, 182, ..., 13, each by 6 degrees.
    for (int call = 1; call <= 199; ++call) {
        const int remaining = 201 - call;
        // Call 6 has 195 remaining and shows the first step, call 19 has 182 and shows the second;
        // call 188, with 13 remaining, reaches (195 - 13) / 13 + 1 = 15.
        const int expected = remaining > 195 ? 0 : (195 - remaining) / 13 + 1;
        EXPECT_NEAR(Angle(seen[call - 1]), expected * (kPi / 2) / 15, 1e-9) << "call " << call;
    }
    EXPECT_NEAR(Angle(seen[198]), kPi / 2, 1e-9); // all 15 steps done
    // Exact comparison works here because this direction is computed from the target again, not
    // reached by summed rotations.
    EXPECT_EQ(seen[199].GetX(), 0.0);             // the turn ended: the straight direction
    EXPECT_EQ(seen[199].GetY(), 1.0);
    // A new request is accepted again once the turn is over.
    ped.SetSmoothTurning(true);
    // The first call of the new turn still returns the old direction, north, which shows that the
    // request was accepted; a dropped one would give east at once.
    EXPECT_NEAR(Angle(ped.GetV0(Point(5, 0))), kPi / 2, 1e-9);
}

TEST_F(PedestrianTurning, RequestDuringATurnIsIgnored)
{
    ped.GetV0(Point(0, 5)); // remaining count 200 -> 199
    ped.SetSmoothTurning(false);
    EXPECT_NEAR(Angle(ped.GetV0(Point(0, 5))), 0.0, 1e-12); // still turning
    // A new turn request would restart the count at 200 and delay the first rotation.
    ped.SetSmoothTurning(true);
    // These calls have 198, 197 and 196 remaining, so the sixth call, at 195, must rotate. Had the
    // request restarted the count at the third call, the first rotation would come only at the
    // eighth.
    for (int call = 3; call <= 5; ++call)
        EXPECT_NEAR(Angle(ped.GetV0(Point(0, 5))), 0.0, 1e-12) << call;
    EXPECT_NEAR(Angle(ped.GetV0(Point(0, 5))), (kPi / 2) / 15, 1e-9); // count 195
}

TEST_F(PedestrianTurning, FastWalkerBreaksOffTheTurn)
{
    EXPECT_NEAR(Angle(ped.GetV0(Point(0, 5))), 0.0, 1e-12);
    // The first call has started the turn. At speed 0.91 the next one gives it up and returns the
    // direction to the target, with none of the 15 steps taken.
    ped.SetV(Point(0.91, 0));
    const Point d = ped.GetV0(Point(0, 5));
    EXPECT_NEAR(d.GetX(), 0.0, 1e-12);
    EXPECT_NEAR(d.GetY(), 1.0, 1e-12);
}

TEST_F(PedestrianTurning, ThreeHundredFiftyDegreesFoldAndStartNoTurn)
{
    // atan2 differences of +350 and -350 degrees fold to -10 and +10 degrees.
    for (const double sign : {1.0, -1.0}) {
        const double from = -sign * 175.0 * kPi / 180;
        const double to = sign * 175.0 * kPi / 180;
        // Each sign needs a fresh pedestrian, because the start direction has to be stored and the
        // first request used up again.
        Pedestrian p;
        p.GetV0(Point(std::cos(from), std::sin(from)));
        p.SetSmoothTurning(true);
        p.SetSmoothTurning(true);
        // Without folding, 350 degrees would count as a large turn and this call would return the
        // old direction.
        const Point d = p.GetV0(Point(std::cos(to), std::sin(to)));
        EXPECT_NEAR(Angle(d), to, 1e-12) << sign;
    }
}

TEST_F(PedestrianTurning, SmallTurnIsDirect)
{
    // 60 degrees are about 1.047 rad, while the 90 degrees of the other tests are about 1.571 and
    // start a turn.
    const double to = 60.0 * kPi / 180; // below 1.22 rad
    EXPECT_NEAR(Angle(ped.GetV0(Point(std::cos(to), std::sin(to)))), to, 1e-12);
}

TEST_F(PedestrianTurning, LargeTimeStepTurnsEveryStep)
{
    // 2 / 0.2 = 10 steps; the interval 10 / 15 would be 0 and is taken as 1.
    ped.Setdt(0.2);
    for (int call = 1; call <= 9; ++call)
        EXPECT_NEAR(Angle(ped.GetV0(Point(0, 5))), call * (kPi / 2) / 15, 1e-9) << call;
    // Nine calls have turned 9 * 6 = 54 degrees. The tenth ends the turn and jumps the remaining
    // 36 degrees to the target direction.
    EXPECT_NEAR(Angle(ped.GetV0(Point(0, 5))), kPi / 2, 1e-12);
}

TEST(Pedestrian, JamPatienceIsStrict)
{
    Pedestrian p;
    p.Setdt(0.5);
    for (int i = 0; i < 10; ++i)
        p.UpdateTimeInJam();
    // The step 0.5 is exact in binary, so ten updates sum to exactly 5.0 and test the limit
    // itself; only the eleventh, at 5.5, exceeds it.
    EXPECT_EQ(p.GetTimeInJam(), 5.0);
    EXPECT_FALSE(p.IsFeelingLikeInJam());
    p.UpdateTimeInJam();
    EXPECT_TRUE(p.IsFeelingLikeInJam());
    p.ResetTimeInJam();
    EXPECT_EQ(p.GetTimeInJam(), 0.0);
    EXPECT_FALSE(p.IsFeelingLikeInJam());
}

TEST(Pedestrian, ReroutingCountDown)
{
    Pedestrian p;
    p.Setdt(0.5);
    // One second at 0.5 s per update takes two updates; the pedestrian is ready when the second
    // has used up the time.
    p.RerouteIn(1.0);
    EXPECT_FALSE(p.IsReadyForRerouting());
    p.UpdateReroutingTime();
    EXPECT_FALSE(p.IsReadyForRerouting());
    p.UpdateReroutingTime();
    EXPECT_TRUE(p.IsReadyForRerouting());
    p.ResetRerouting();
    EXPECT_FALSE(p.IsReadyForRerouting()); // the count is -1 but nothing is armed
}

TEST_F(PedestrianKnowledge, AddKnownClosedDoorKeepsExistingKnowledge)
{
    Pedestrian p;
    p.SetClock(&clock);
    clock.Set(2.0);
    p.AddKnownClosedDoor(8);
    EXPECT_EQ(p.GetKnownClosedDoors(), (std::set<int>{8}));
    // An open entry learnt from someone else stays open.
    std::map<int, NavLineState> openDoor;
    // A default state is open and may be shared at any time, so the merge accepts it at once.
    openDoor[3] = NavLineState();
    p.MergeKnownClosedDoors(&openDoor);
    // The count covers open and closed entries alike, while GetKnownClosedDoors leaves door 3 out.
    EXPECT_EQ(p.DoorKnowledgeCount(), 2);
    p.AddKnownClosedDoor(3);
    p.AddKnownClosedDoor(8);
    EXPECT_EQ(p.GetKnownClosedDoors(), (std::set<int>{8}));
    EXPECT_EQ(p.DoorKnowledgeCount(), 2);
}

TEST_F(PedestrianKnowledge, KnowledgeIsPassedOnAfterTheWaitingTime)
{
    Pedestrian a;
    a.SetClock(&clock);
    Pedestrian b;
    b.SetClock(&clock);
    Pedestrian c;
    c.SetClock(&clock);
    clock.Set(3.4);
    a.AddKnownClosedDoor(5); // stored as 3 s
    // Sharing needs a time strictly later than 3 + 1.5 = 4.5, so this merge must leave b without
    // even an entry for the door.
    clock.Set(4.5);
    b.MergeKnownClosedDoors(&a.GetKnownDoors());
    EXPECT_EQ(b.DoorKnowledgeCount(), 0);
    clock.Set(4.51);
    b.MergeKnownClosedDoors(&a.GetKnownDoors());
    EXPECT_EQ(b.GetKnownClosedDoors(), (std::set<int>{5}));
    // b learnt it at 4 s (truncated) and waits another 1.5 s before passing it on.
    clock.Set(5.5);
    c.MergeKnownClosedDoors(&b.GetKnownDoors());
    EXPECT_EQ(c.DoorKnowledgeCount(), 0);
    clock.Set(5.6);
    c.MergeKnownClosedDoors(&b.GetKnownDoors());
    EXPECT_EQ(c.GetKnownClosedDoors(), (std::set<int>{5}));
}

TEST_F(PedestrianKnowledge, MergeKeepsOwnKnowledgeAndMergingItselfChangesNothing)
{
    Pedestrian a;
    a.SetClock(&clock);
    Pedestrian b;
    b.SetClock(&clock);
    clock.Set(1.0);
    a.AddKnownClosedDoor(1);
    a.AddKnownClosedDoor(2);
    clock.Set(6.0);
    b.AddKnownClosedDoor(2);
    // Source and target are the same map here, so the merge has to cope with reading the entries
    // it may be updating.
    a.MergeKnownClosedDoors(&a.GetKnownDoors());
    EXPECT_EQ(a.GetKnownClosedDoors(), (std::set<int>{1, 2}));
    // What a learnt at 1 s is old enough to share at 6 s. Door 1 is new to b; door 2 it already
    // knows as closed, and it stays so.
    b.MergeKnownClosedDoors(&a.GetKnownDoors());
    EXPECT_EQ(b.GetKnownClosedDoors(), (std::set<int>{1, 2}));
    EXPECT_EQ(b.GetGlobalTime(), 6.0);
    EXPECT_EQ(Pedestrian().GetGlobalTime(), 0.0); // in no building yet
}

TEST(PedestrianErrors, DistanceWithoutAnExitLineStops)
{
    Pedestrian p;
    p.SetID(3);
    EXPECT_FATAL(p.GetDistanceToNextTarget(),
        "ERROR: \tPedestrian 3 has no exit line");
}

TEST(Pedestrian, TheLastInsidePositionHoldsOnlyInTheSubroomItWasRecordedFor)
{
    Pedestrian ped;
    Point at;
    // The return value tells whether the position written to the argument may be used.
    EXPECT_FALSE(ped.LastInside(at)); // none recorded yet
    ped.SetRoomID(1, "annex");
    ped.SetSubRoomID(2);
    ped.SetLastInside(Point(3.0, 4.0));
    ASSERT_TRUE(ped.LastInside(at));
    EXPECT_DOUBLE_EQ(at.GetX(), 3.0);
    EXPECT_DOUBLE_EQ(at.GetY(), 4.0);
    ped.SetSubRoomID(0); // gone through a door into another subroom of its room
    EXPECT_FALSE(ped.LastInside(at));
    ped.SetRoomID(0, "hall");
    ped.SetSubRoomID(2); // the same subroom index in another room
    EXPECT_FALSE(ped.LastInside(at));
    // Leaving did not erase the record: it is matched against the current room and subroom, so
    // returning to room 1, subroom 2 makes it valid again without a new SetLastInside.
    ped.SetRoomID(1, "annex");
    EXPECT_TRUE(ped.LastInside(at)); // back where it was recorded
}
