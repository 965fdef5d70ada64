#include <gtest/gtest.h>

#include "agent/NavLineState.h"

TEST(NavLineState, StartsOpenAndShareable)
{
    NavLineState s;
    EXPECT_FALSE(s.closed());
    EXPECT_TRUE(s.isShareable(0.0));
}

TEST(NavLineState, ClosureIsSharedOnlyAfterTheWaitingTime)
{
    NavLineState s;
    s.close(3.4); // stored as 3 s
    EXPECT_TRUE(s.closed());
    EXPECT_FALSE(s.isShareable(3.9));
    EXPECT_FALSE(s.isShareable(4.5)); // strictly later than 3 + 1.5
    EXPECT_TRUE(s.isShareable(4.51));
    // The time of information was reset: shareable from now on, at any time.
    EXPECT_TRUE(s.isShareable(0.0));
}

TEST(NavLineState, MergeTakesOnlyLaterClosures)
{
    NavLineState early;
    early.close(3.0);
    NavLineState late;
    late.close(7.2);

    NavLineState fresh; // no closing time: takes anything
    EXPECT_TRUE(fresh.mergeDoor(early, 10.7));
    EXPECT_TRUE(fresh.closed());
    // The information time is the merge time, truncated: not shareable before 11.5 s.
    EXPECT_FALSE(fresh.isShareable(11.5));
    EXPECT_TRUE(fresh.isShareable(11.6));

    EXPECT_FALSE(fresh.mergeDoor(early, 12.0)); // same closing time
    EXPECT_TRUE(fresh.mergeDoor(late, 12.0));   // strictly later
    EXPECT_FALSE(fresh.mergeDoor(early, 13.0)); // now holds 7

    NavLineState open;
    NavLineState other;
    EXPECT_TRUE(other.mergeDoor(open, 1.0)); // an open state is taken over too
    EXPECT_FALSE(other.closed());
}
