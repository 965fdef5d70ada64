#ifndef ZEN_BASE_ROUTINGSTRATEGIES_H
#define ZEN_BASE_ROUTINGSTRATEGIES_H

#include <string>
#include <vector>

#include "base/Macros.h"

// One routing strategy with every name it goes by.
struct RoutingStrategyEntry {
    RoutingStrategy strategy;
    int option;         // value of -R/--routing
    const char* method; // method attribute of a router in the persons file
    const char* name;   // name in the set-up report and its messages
};

// The routing strategies, in the order of their -R values.
const std::vector<RoutingStrategyEntry>& RoutingStrategies();
// The entry with that -R value, that method name or that strategy; null when there is none.
const RoutingStrategyEntry* RoutingStrategyByOption(int option);
const RoutingStrategyEntry* RoutingStrategyByMethod(const std::string& method);
const RoutingStrategyEntry* RoutingStrategyOf(RoutingStrategy strategy);

#endif
