#ifndef ZEN_ROUTING_ROUTINGGRAPHSTORAGE_H
#define ZEN_ROUTING_ROUTINGGRAPHSTORAGE_H

#include <cstddef>
#include <map>
#include <memory>
#include <set>

class Building;
class RoutingGraph;

// One routing graph per set of known closed doors: the full graph under the empty set, the
// others made on first request by copying the full graph and closing the doors. Graphs are
// kept (and owned) until the storage is destroyed.
class RoutingGraphStorage {
public:
    RoutingGraphStorage() = default;
    // Deletes every graph.
    ~RoutingGraphStorage();
    RoutingGraphStorage(const RoutingGraphStorage&) = delete;
    RoutingGraphStorage& operator=(const RoutingGraphStorage&) = delete;

    // Builds the full graph of the building (not owned) with the door states of this moment;
    // graphs of an earlier init are dropped.
    void init(Building* building);
    // The graph for exactly this set of closed door ids (unique line ids), made if needed.
    RoutingGraph* GetGraph(const std::set<int>& closed);
    // Stores a copy of the graph of base under closed, with the doors of closed that base does
    // not contain removed; nothing when closed is already stored.
    void GenerateNewGraph(const std::set<int>& closed, const std::set<int>& base);

    std::size_t GetNumberOfGraphs() const { return _graphs.size(); }

private:
    std::map<std::set<int>, std::unique_ptr<RoutingGraph>> _graphs; // owned
    const std::set<int> _emptySet{};                // the key of the full graph
};

#endif
