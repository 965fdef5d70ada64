#ifndef ZEN_ROUTING_ROUTINGGRAPH_H
#define ZEN_ROUTING_ROUTINGGRAPH_H

#include <map>

#include "routing/ExitDistance.h"
#include "routing/Vertex.h"

class Building;
class NavLine;
class Point;
class Pedestrian;
class SubRoom;

// The graph of the graph router: one vertex per passable navigation line, symmetric visibility
// edges inside subrooms, and at every vertex the best path found to every exit. Graphs with
// closed doors are copies of the full graph with those doors removed (closeDoor).
class RoutingGraph {
public:
    // Remembers the building (not owned, must outlive the graph) and builds the graph from it.
    explicit RoutingGraph(Building* building);
    // Deep copy of another graph of the same building: every reference points into the copy.
    explicit RoutingGraph(RoutingGraph* orig);
    virtual ~RoutingGraph() = default;
    RoutingGraph(const RoutingGraph&) = delete;
    RoutingGraph& operator=(const RoutingGraph&) = delete;

    // Vertices and edges of every subroom, then the paths to every exit.
    void BuildGraph();
    // Adds the vertices of the subroom's lines and the edges between those that see each other.
    void processSubroom(SubRoom* sub);
    // Propagates path lengths from an exit vertex to all vertices; nothing for other vertices.
    void calculateDistancesForExit(Vertex* exit);
    // One propagation step: current is reached from last on a path of the given length (metres)
    // to exit.
    void calculateDistances(Vertex* exit, Vertex* last, Vertex* current, double distance);

    // The vertex with that unique line id, or null.
    Vertex* GetVertex(int id);
    std::map<int, Vertex>& GetAllVertexes() { return _vertexes; }
    Building* GetBuilding() const { return _building; }

    // The shortest record of the vertex with that id; the empty record when there is none.
    ExitDistance GetNextDestination(int id, Pedestrian* ped);
    // The line the pedestrian should head for from where it stands, as a record whose GetDest()
    // is that line's vertex; the empty record when it sees no line with a path to an exit.
    ExitDistance GetNextDestination(Pedestrian* ped);
    // The same choice for someone standing at pos (metres) in sub, without the error line: the
    // empty record when pos sees no line with a path to an exit.
    ExitDistance BestLineFrom(SubRoom* sub, const Point& pos);
    // Whether the pedestrian sees the line inside the subroom.
    bool checkVisibility(Pedestrian* ped, NavLine* line, SubRoom* sub) const;
    // Whether the line is seen from pos inside the subroom.
    bool checkVisibility(const Point& pos, NavLine* line, SubRoom* sub) const;

    // Removes the vertex of the line with that unique id, if any.
    void closeDoor(int id);
    // Removes the vertex with its edges and recomputes all paths; nothing for null.
    void removeVertex(Vertex* vertex);

private:
    // One propagation step at the given recursion depth (guarded by the number of vertices).
    void Propagate(Vertex* exit, Vertex* last, Vertex* current, double distance, size_t depth);
    // Whether the recorded path from `from` to exit passes through `through` (or loops).
    bool PathPassesThrough(const Vertex* from, const Vertex* exit, const Vertex* through) const;

    Building* _building;            // not owned
    std::map<int, Vertex> _vertexes; // by unique line id; owned
};

#endif
