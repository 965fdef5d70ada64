/*
 * Checks how the routing engine stores routers and trips, finds routers by strategy or id, and
 * passes initialisation and destinations on to them. Routers that write their initialisation and
 * destruction into a journal make the order of calls and the ownership visible. The journal
 * belongs to the test and is declared before the engine, since routers still write to it while the
 * engine is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ExpectFatal.h"
#include "common/TestLog.h"
#include "agent/Router.h"
#include "agent/RoutingEngine.h"

namespace {

// Records the calls it receives in a shared journal.
class RecordingRouter : public Router {
public:
    RecordingRouter(int id, RoutingStrategy strategy, std::vector<std::string>* journal)
        : Router(TestContext()), _journal(journal)
    {
        SetID(id);
        SetStrategy(strategy);
    }
    ~RecordingRouter() override { _journal->push_back("delete " + std::to_string(GetID())); }
    int FindExit(Pedestrian*) override { return -1; }
    void Init(Building*) override { _journal->push_back("init " + std::to_string(GetID())); }

private:
    std::vector<std::string>* _journal; // not owned
};

// A recording router handed to the engine, which owns it; returns it.
Router* Register(RoutingEngine& engine, int id, RoutingStrategy strategy, std::vector<std::string>* journal)
{
    auto router = std::make_unique<RecordingRouter>(id, strategy, journal);
    // Taken before the move, which leaves the unique_ptr null; the pointer is valid only as long
    // as the engine keeps the router.
    Router* added = router.get();
    engine.AddRouter(std::move(router));
    return added;
}

TEST(RoutingEngine, LookupsByStrategyAndId)
{
    std::vector<std::string> journal;
    RoutingEngine engine{TestContext()};
    Router* local = Register(engine, 7, ROUTING_LOCAL_SHORTEST, &journal);
    Router* global = Register(engine, 8, ROUTING_GLOBAL_SHORTEST, &journal);
    // Shares id 7 with the first router but not its strategy, so both are accepted and only the
    // lookup by id is ambiguous.
    Router* quickest = Register(engine, 7, ROUTING_QUICKEST, &journal);

    EXPECT_EQ(engine.GetRouter(ROUTING_LOCAL_SHORTEST), local);
    EXPECT_EQ(engine.GetRouter(ROUTING_GLOBAL_SHORTEST), global);
    EXPECT_EQ(engine.GetRouter(ROUTING_QUICKEST), quickest);
    EXPECT_EQ(engine.GetRouter(ROUTING_DYNAMIC), nullptr);
    // Same id, different strategies: the first registered wins.
    EXPECT_EQ(engine.GetRouter(7), local);
    EXPECT_EQ(engine.GetRouter(8), global);
    EXPECT_EQ(engine.GetRouter(9), nullptr);
}

TEST(RoutingEngine, NoDefaultRouterWithoutStrategyZero)
{
    std::vector<std::string> journal;
    RoutingEngine engine{TestContext()};
    // Registered with id 0 under another strategy, so a lookup by strategy that fell back on the
    // id or on the only router would show up here.
    engine.AddRouter(std::make_unique<RecordingRouter>(0, ROUTING_QUICKEST, &journal));
    EXPECT_EQ(engine.GetRouter(ROUTING_LOCAL_SHORTEST), nullptr);
}

TEST(RoutingEngineErrors, DuplicateStrategyNamesTheNewRouter)
{
    // Both routers share a strategy but have different ids, so the [2] in the message shows that
    // the rejected newcomer is named, not the router already held.
    EXPECT_FATAL(
        {
            std::vector<std::string> journal;
            RoutingEngine engine{TestContext()};
            engine.AddRouter(std::make_unique<RecordingRouter>(1, ROUTING_QUICKEST, &journal));
            engine.AddRouter(std::make_unique<RecordingRouter>(2, ROUTING_QUICKEST, &journal));
        },
        "ERROR: \tDuplicate router found with 'id' \\[2\\]\\.\n"
        "ERROR: \tDouble check your configuration files");
}

TEST(RoutingEngine, InitAndDestinationsInRegistrationOrder)
{
    // Declared outside the inner block so that the delete entries can be read after the engine is
    // gone.
    std::vector<std::string> journal;
    {
        RoutingEngine engine{TestContext()};
        // Id 3 goes in before id 1, so an engine that sorted by id would give "init 1" first and
        // fail.
        Router* first = Register(engine, 3, ROUTING_GLOBAL_SHORTEST, &journal);
        Router* second = Register(engine, 1, ROUTING_LOCAL_SHORTEST, &journal);
        engine.AddFinalDestinationID(4);
        engine.AddFinalDestinationID(4);
        engine.AddFinalDestinationID(-1);
        EXPECT_EQ(first->GetFinalDestinations(), (std::vector<int>{4, 4, -1}));
        EXPECT_EQ(second->GetFinalDestinations(), (std::vector<int>{4, 4, -1}));
        // A null building is enough because RecordingRouter ignores the argument.
        engine.Init(nullptr);
        EXPECT_EQ(journal, (std::vector<std::string>{"init 3", "init 1"}));
    }
    // The engine owns its routers.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"init 3", "init 1", "delete 3", "delete 1"}));
}

TEST(RoutingEngine, EmptyEngineInitialisesSilently)
{
    // The log is shared, so text left by earlier tests must go before checking that this one
    // writes nothing.
    TheTestLog().Clear();
    RoutingEngine engine{TestContext()};
    engine.Init(nullptr);
    engine.AddFinalDestinationID(2);
    EXPECT_EQ(TheTestLog().Text(), "");
    EXPECT_TRUE(engine.GetAvailableRouters().empty());
}

TEST(RoutingEngine, KeepsCopiesOfTrips)
{
    RoutingEngine engine{TestContext()};
    std::vector<std::string> trip{"1", "4", "7"};
    engine.AddTrip(trip);
    trip.push_back("9");
    engine.AddTrip({"2"});
    // Stops the test here on a wrong size, before the indexing below could read past the end.
    ASSERT_EQ(engine.GetTrips().size(), 2u);
    EXPECT_EQ(engine.GetTrips()[0], (std::vector<std::string>{"1", "4", "7"}));
    EXPECT_EQ(engine.GetTrips()[1], (std::vector<std::string>{"2"}));
}

} // namespace
