/*
 * Checks what a router keeps about itself and how a pedestrian hands its route choice to the
 * router it was given. A stub with a fixed answer replaces real path finding, so these tests load
 * no building. The last test covers a pedestrian that was never given a router.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/ExpectFatal.h"
#include "agent/Pedestrian.h"
#include "agent/Router.h"
#include "common/TestLog.h"

namespace {
// The smallest concrete router: always chooses exit 7.
class FixedRouter : public Router {
public:
    FixedRouter() : Router(TestContext()) {}
    int FindExit(Pedestrian* p) override
    {
        // Counted so that a test can show one FindRoute makes exactly one call here.
        ++calls;
        p->SetExitIndex(7);
        return 7;
    }
    void Init(Building*) override {}
    int calls = 0;
};
}

TEST(Router, IdAndStrategyAreUnsetUntilGiven)
{
    FixedRouter r;
    EXPECT_EQ(r.GetID(), -1);
    EXPECT_EQ(static_cast<int>(r.GetStrategy()), -1);
    r.SetID(4);
    r.SetStrategy(ROUTING_QUICKEST);
    EXPECT_EQ(r.GetID(), 4);
    EXPECT_EQ(r.GetStrategy(), ROUTING_QUICKEST);
}

TEST(Router, FinalDestinationsKeepOrderAndDuplicates)
{
    FixedRouter r;
    EXPECT_TRUE(r.GetFinalDestinations().empty());
    r.AddFinalDestinationID(3);
    r.AddFinalDestinationID(-1);
    r.AddFinalDestinationID(3);
    std::vector<int> copy = r.GetFinalDestinations();
    EXPECT_EQ(copy, (std::vector<int>{3, -1, 3}));
    copy.push_back(9); // a copy: the router's list is unchanged
    EXPECT_EQ(r.GetFinalDestinations().size(), 3u);
}

TEST(Router, PedestrianFindRouteAsksItsRouter)
{
    FixedRouter r;
    Pedestrian p;
    p.SetRouter(&r);
    EXPECT_EQ(p.GetRouter(), &r);
    EXPECT_EQ(p.FindRoute(), 7);
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(p.GetExitIndex(), 7);
}

TEST(RouterErrors, FindRouteWithoutARouterStops)
{
    Pedestrian p;
    // The id is set because the expected message names it.
    p.SetID(12);
    EXPECT_FATAL(p.FindRoute(), "ERROR: \tPedestrian 12 has no router");
}
