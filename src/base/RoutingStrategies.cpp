/*
 * Keeps the routing strategies in one table and finds entries by option number, method name or
 * strategy. The three lookups scan it in order and return a pointer into it, or null when nothing
 * matches.
 */
#include "base/RoutingStrategies.h"

const std::vector<RoutingStrategyEntry>& RoutingStrategies()
{
    // Built on the first call and kept until the process ends, so the pointers the lookups return
    // stay valid.
    static const std::vector<RoutingStrategyEntry> table = {
        {ROUTING_LOCAL_SHORTEST, 1, "local_shortest", "local shortest"},
        {ROUTING_GLOBAL_SHORTEST, 2, "global_shortest", "global shortest"},
        {ROUTING_QUICKEST, 3, "quickest", "quickest path"},
        {ROUTING_DYNAMIC, 4, "dynamic", "graph router"},
        {ROUTING_DUMMY, 5, "dummy", "dummy router"},
    };
    return table;
}

const RoutingStrategyEntry* RoutingStrategyByOption(int option)
{
    for (const RoutingStrategyEntry& entry : RoutingStrategies())
        if (entry.option == option)
            return &entry;
    return nullptr;
}

const RoutingStrategyEntry* RoutingStrategyByMethod(const std::string& method)
{
    // Compares the characters, not the pointers; case matters.
    for (const RoutingStrategyEntry& entry : RoutingStrategies())
        if (method == entry.method)
            return &entry;
    return nullptr;
}

const RoutingStrategyEntry* RoutingStrategyOf(RoutingStrategy strategy)
{
    for (const RoutingStrategyEntry& entry : RoutingStrategies())
        if (entry.strategy == strategy)
            return &entry;
    return nullptr;
}
