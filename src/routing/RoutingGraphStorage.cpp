#include "routing/RoutingGraphStorage.h"

#include "base/FatalError.h"
#include "routing/RoutingGraph.h"

RoutingGraphStorage::~RoutingGraphStorage()
{
    for (auto& entry : _graphs)
        delete entry.second;
}

void RoutingGraphStorage::init(Building* building)
{
    for (auto& entry : _graphs)
        delete entry.second;
    _graphs.clear();
    _graphs[_emptySet] = new RoutingGraph(building);
}

RoutingGraph* RoutingGraphStorage::GetGraph(const std::set<int>& closed)
{
    const auto found = _graphs.find(closed);
    if (found != _graphs.end())
        return found->second;
    if (_graphs.count(_emptySet) == 0)
        Fatal("ERROR: \tRoutingGraphStorage: no routing graph was built (init was not called)");
    GenerateNewGraph(closed, _emptySet);
    return _graphs.at(closed);
}

void RoutingGraphStorage::GenerateNewGraph(const std::set<int>& closed, const std::set<int>& base)
{
    if (_graphs.count(closed) != 0)
        return;
    RoutingGraph* copy = new RoutingGraph(GetGraph(base));
    _graphs[closed] = copy;
    for (const int id : closed)
        if (base.count(id) == 0)
            copy->closeDoor(id);
}
