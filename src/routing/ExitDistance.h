#ifndef ZEN_ROUTING_EXITDISTANCE_H
#define ZEN_ROUTING_EXITDISTANCE_H

#include <limits>
#include <optional>

#include "routing/Edge.h"

class SubRoom;
class Vertex;

// The best path found from one vertex of the routing graph to one exit: its length and its first
// edge. The edge is held by value, so a record never owns or outlives anything; its vertices
// belong to the graph the record was taken from.
class ExitDistance {
public:
    // The empty record: no path (infinite distance), no edge, no exit.
    ExitDistance() = default;
    // distance: metres
    ExitDistance(double distance, const std::optional<Edge>& edge, Vertex* exit)
        : distance(distance), edge(edge), exit(exit)
    {
    }

    // The destination of the edge if there is one, else the exit (null for the empty record).
    Vertex* GetDest() const;
    // The source of the edge, or null.
    Vertex* GetSrc() const;
    // The subroom of the edge, or null.
    SubRoom* GetSubRoom() const;

    double distance = std::numeric_limits<double>::infinity(); // metres
    std::optional<Edge> edge;                                  // none at the exit itself
    Vertex* exit = nullptr;                                    // not owned
};

#endif
