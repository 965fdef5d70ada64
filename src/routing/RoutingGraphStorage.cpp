/*
 * Keeps routing graphs by their set of closed doors and derives further ones from the full graph,
 * which init must have built first.
 */
#include "routing/RoutingGraphStorage.h"

#include "base/FatalError.h"
#include "routing/RoutingGraph.h"

// Defined here because deleting the graphs needs the complete RoutingGraph type.
RoutingGraphStorage::~RoutingGraphStorage() = default;

void RoutingGraphStorage::init(Building* building)
{
    _graphs.clear();
    _graphs[_emptySet] = std::make_unique<RoutingGraph>(building);
}

RoutingGraph* RoutingGraphStorage::GetGraph(const std::set<int>& closed)
{
    const auto found = _graphs.find(closed);
    if (found != _graphs.end())
        return found->second.get();
    if (_graphs.count(_emptySet) == 0)
        Fatal("ERROR: \tRoutingGraphStorage: no routing graph was built (init was not called)");
    GenerateNewGraph(closed, _emptySet);
    return _graphs.at(closed).get();
}

void RoutingGraphStorage::GenerateNewGraph(const std::set<int>& closed, const std::set<int>& base)
{
    if (_graphs.count(closed) != 0)
        return;
    auto owned = std::make_unique<RoutingGraph>(GetGraph(base));
    RoutingGraph* copy = owned.get();
    _graphs[closed] = std::move(owned);
    // With closed {3, 7} and base {3}, only door 7 is removed, since the copy already lacks door
    // 3.
    for (const int id : closed)
        if (base.count(id) == 0)
            copy->closeDoor(id);
}
