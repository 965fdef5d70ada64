#ifndef ZEN_ROUTING_EDGE_H
#define ZEN_ROUTING_EDGE_H

class SubRoom;
class Vertex;

// A visibility edge of the routing graph: two navigation lines that see each other inside one
// subroom. The vertices belong to the graph that holds the edge; nothing is owned.
class Edge {
public:
    Edge() = default;
    // distance: metres between the two line centres
    Edge(Vertex* dest, Vertex* src, double distance, SubRoom* subroom)
        : dest(dest), src(src), distance(distance), subroom(subroom)
    {
    }

    Vertex* dest = nullptr;     // not owned
    Vertex* src = nullptr;      // not owned; null for the first step of a pedestrian's route
    double distance = 0.0;      // metres
    SubRoom* subroom = nullptr; // not owned: where the two lines see each other
};

#endif
