#ifndef ZEN_ROUTING_VERTEX_H
#define ZEN_ROUTING_VERTEX_H

#include <map>

#include "routing/Edge.h"
#include "routing/ExitDistance.h"

class NavLine;

// One navigation line of the routing graph (crossing, open transition or help line) with its
// edges and, per exit, the best path found to that exit. Owned by value by its graph.
class Vertex {
public:
    // The record with the smallest distance; ties go to the lowest exit id. Without records: the
    // empty record (infinite distance, no edge, no exit).
    ExitDistance getShortestExit() const;

    NavLine* navLine = nullptr;             // not owned
    int id = -1;                            // unique line id of the line, the key in the graph
    bool exit = false;                      // a transition to the outside when the graph was built
    std::map<int, Edge> edges;              // by destination vertex id
    std::map<int, ExitDistance> distances;  // by exit vertex id
};

#endif
