/*
 * Holds the table of routing strategies to its three lookups, by option number, by method text and
 * by enum value. The first test walks the table and asks each lookup for the entry it came from;
 * the second passes keys that belong to no entry and expects null.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/RoutingStrategies.h"

TEST(RoutingStrategies, EveryEntryIsFoundByEachOfItsNames)
{
    std::set<int> options;
    std::set<std::string> methods;
    for (const RoutingStrategyEntry& entry : RoutingStrategies()) {
        SCOPED_TRACE(entry.method);
        // Addresses are compared, so the lookups have to return the table's own entry, not a copy;
        // two entries sharing a key would fail here too.
        EXPECT_EQ(RoutingStrategyByOption(entry.option), &entry);
        EXPECT_EQ(RoutingStrategyByMethod(entry.method), &entry);
        EXPECT_EQ(RoutingStrategyOf(entry.strategy), &entry);
        options.insert(entry.option);
        methods.insert(entry.method);
    }
    EXPECT_EQ(options, (std::set<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(RoutingStrategyByMethod("global_shortest")->strategy, ROUTING_GLOBAL_SHORTEST);
    EXPECT_EQ(RoutingStrategyByOption(4)->strategy, ROUTING_DYNAMIC);
    EXPECT_STREQ(RoutingStrategyOf(ROUTING_QUICKEST)->name, "quickest path");
}

TEST(RoutingStrategies, UnknownNamesFindNothing)
{
    EXPECT_EQ(RoutingStrategyByOption(0), nullptr);
    EXPECT_EQ(RoutingStrategyByOption(6), nullptr);
    EXPECT_EQ(RoutingStrategyByMethod("Local_shortest"), nullptr);
    EXPECT_EQ(RoutingStrategyByMethod(""), nullptr);
    EXPECT_EQ(RoutingStrategyOf(static_cast<RoutingStrategy>(4)), nullptr);
}
