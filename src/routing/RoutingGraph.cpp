/*
 * Builds a network of navigation lines and picks from it the line to walk to next. Each subroom
 * first adds its vertices and visibility edges; then path lengths spread outwards from the exits,
 * leaving at a reached vertex one record per exit with the length and the first edge towards it. A
 * query reads these records and adds the walk from the standing point to a visible line. Edges and
 * records hold plain pointers into _vertexes, whose map nodes stay in place on insertion, so
 * removing a vertex must also cut its edges and rebuild the records.
 */
#include "routing/RoutingGraph.h"

#include <vector>

#include "base/OutputHandler.h"
#include "building/Building.h"
#include "building/Crossing.h"
#include "building/Hline.h"
#include "geometry/Line.h"
#include "building/Obstacle.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "agent/Pedestrian.h"

namespace {

// Same room and subroom (by id); false when either is missing.
bool SameSubRoom(const SubRoom* a, const SubRoom* b)
{
    return a != nullptr && b != nullptr && a->GetRoomID() == b->GetRoomID() &&
           a->GetSubRoomID() == b->GetSubRoomID();
}

bool IsHline(const NavLine* line)
{
    return dynamic_cast<const Hline*>(line) != nullptr;
}

} // namespace

RoutingGraph::RoutingGraph(Building* building) : _building(building)
{
    BuildGraph();
}

RoutingGraph::RoutingGraph(RoutingGraph* orig) : _building(orig->_building)
{
    // Two passes are needed: all vertices must exist before the second pass translates pointers by
    // id, or an edge to a vertex not yet copied would become null.
    for (const auto& [id, v] : orig->_vertexes) {
        Vertex& copy = _vertexes[id];
        copy.navLine = v.navLine;
        copy.id = v.id;
        copy.exit = v.exit;
    }
    // Every vertex a record or an edge refers to belongs to the same graph.
    auto mapped = [this](const Vertex* v) -> Vertex* {
        if (v == nullptr)
            return nullptr;
        const auto it = _vertexes.find(v->id);
        return it == _vertexes.end() ? nullptr : &it->second;
    };
    auto mappedEdge = [&mapped](const Edge& e) {
        return Edge(mapped(e.dest), mapped(e.src), e.distance, e.subroom);
    };
    for (const auto& [id, v] : orig->_vertexes) {
        Vertex& copy = _vertexes[id];
        // Distances are copied, not recomputed, so the copy starts with the same routes as orig,
        // ties included.
        for (const auto& [dest, edge] : v.edges)
            copy.edges[dest] = mappedEdge(edge);
        for (const auto& [exit, record] : v.distances) {
            std::optional<Edge> edge;
            if (record.edge)
                edge = mappedEdge(*record.edge);
            copy.distances[exit] = ExitDistance(record.distance, edge, mapped(record.exit));
        }
    }
}

void RoutingGraph::BuildGraph()
{
    // All subrooms come before any path, because a door gets its edges from both of its sides and
    // a path spread earlier would miss those still to come.
    for (Room* room : _building->GetAllRooms())
        for (SubRoom* sub : room->GetAllSubRooms())
            processSubroom(sub);
    for (auto& [id, v] : _vertexes)
        if (v.exit)
            calculateDistancesForExit(&v);
}

void RoutingGraph::processSubroom(SubRoom* sub)
{
    std::vector<int> ids;
    // A line shared by two subrooms is added twice; the second time the map returns the existing
    // vertex with its edges, which is how the subrooms become connected.
    auto add = [&](NavLine* line, bool exit) {
        const int id = line->GetUniqueID();
        Vertex& v = _vertexes[id];
        v.navLine = line;
        v.id = id;
        v.exit = exit;
        ids.push_back(id);
    };
    for (Crossing* crossing : sub->GetAllCrossings())
        add(crossing, false);
    // A closed transition gets no vertex, so no path can use it. The door state is read here once;
    // a later change in the building does not reach this graph.
    for (Transition* transition : sub->GetAllTransitions())
        if (transition->IsOpen())
            add(transition, transition->IsExit());
    for (Hline* hline : sub->GetAllHlines())
        add(hline, false);

    for (size_t a = 0; a < ids.size(); ++a) {
        for (size_t b = a + 1; b < ids.size(); ++b) {
            if (ids[a] == ids[b])
                continue;
            Vertex& va = _vertexes[ids[a]];
            Vertex& vb = _vertexes[ids[b]];
            // Being seen in one direction is enough, and both edges are then stored with the same
            // length. Propagate and removeVertex rely on finding the opposite edge.
            if (!sub->IsVisible(va.navLine, vb.navLine, true) && !sub->IsVisible(vb.navLine, va.navLine, true))
                continue;
            // Lengths run from centre to centre, whatever part of the line was visible.
            const double d = (va.navLine->GetCentre() - vb.navLine->GetCentre()).Norm();
            va.edges[vb.id] = Edge(&vb, &va, d, sub);
            vb.edges[va.id] = Edge(&va, &vb, d, sub);
        }
    }
}

void RoutingGraph::calculateDistancesForExit(Vertex* exit)
{
    if (exit == nullptr || !exit->exit)
        return;
    // The exit's own record has length zero and no edge; the missing edge is what ends the walk in
    // PathPassesThrough.
    exit->distances[exit->id] = ExitDistance(0.0, std::nullopt, exit);
    for (auto& [dest, edge] : exit->edges)
        calculateDistances(exit, exit, edge.dest, edge.distance);
}

void RoutingGraph::calculateDistances(Vertex* exit, Vertex* last, Vertex* current, double distance)
{
    Propagate(exit, last, current, distance, 1);
}

// Works depth first, so a vertex may be reached several times. Each accepted path overwrites the
// record for this exit and is passed on, which also corrects the vertices behind it.
void RoutingGraph::Propagate(Vertex* exit, Vertex* last, Vertex* current, double distance, size_t depth)
{
    // A path to an exit visits every vertex once; a deeper recursion could only be running
    // round a cycle of zero length.
    if (depth > _vertexes.size())
        return;
    // The search runs from the exit inwards, but people walk the other way, so the record needs
    // the edge from current back to last.
    const auto back = current->edges.find(last->id);
    if (back == current->edges.end())
        return;
    const auto held = current->distances.find(exit->id);
    // With 12 m held, an arrival with 15 m stops here, while one with 9 m replaces the record and
    // goes on to the neighbours.
    if (held != current->distances.end()) {
        if (distance > held->second.distance)
            return;
        // An equal path replaces the held one, unless it leads back through this vertex
        // (possible only over edges of zero length): that would make a routing loop.
        if (distance == held->second.distance && PathPassesThrough(last, exit, current))
            return;
    }
    current->distances[exit->id] = ExitDistance(distance, back->second, exit);

    // Paths never pass through another exit; at a door they change subroom, at a help line
    // they may go on in the same subroom.
    const SubRoom* arrival = back->second.subroom;
    const bool hline = IsHline(current->navLine);
    for (auto& [dest, edge] : current->edges) {
        if (edge.dest->exit)
            continue;
        // A door reached through one subroom continues only into another: a door between A and B
        // reached across A skips its edges in A. Crossing A again would only be a detour between
        // lines that may not see each other.
        if (!hline && SameSubRoom(edge.subroom, arrival))
            continue;
        Propagate(exit, current, edge.dest, distance + edge.distance, depth + 1);
    }
}

// Follows the recorded edges from vertex to vertex. Suppose c holds 5 m and passes it over an edge
// of length zero to d; when d offers 5 m back to c, the walk from d arrives at c and the offer is
// refused.
bool RoutingGraph::PathPassesThrough(const Vertex* from, const Vertex* exit, const Vertex* through) const
{
    const Vertex* v = from;
    // The step limit ends the walk when the records themselves form a circle that does not contain
    // `through`.
    for (size_t steps = 0; steps <= _vertexes.size(); ++steps) {
        if (v == through)
            return true;
        const auto record = v->distances.find(exit->id);
        // Either the exit is reached or no path is recorded; in both cases `through` was not met.
        if (record == v->distances.end() || !record->second.edge)
            return false;
        v = record->second.edge->dest;
    }
    return true; // the recorded path runs in a circle
}

Vertex* RoutingGraph::GetVertex(int id)
{
    const auto it = _vertexes.find(id);
    return it == _vertexes.end() ? nullptr : &it->second;
}

// Starts from the line itself, so no walking distance is added and the pedestrian is not
// consulted.
ExitDistance RoutingGraph::GetNextDestination(int id, Pedestrian* /*ped*/)
{
    const Vertex* v = GetVertex(id);
    return v == nullptr ? ExitDistance() : v->getShortestExit();
}

ExitDistance RoutingGraph::GetNextDestination(Pedestrian* ped)
{
    SubRoom* sub = _building->GetRoom(ped->GetRoomID())->GetSubRoom(ped->GetSubRoomID());
    return BestLineFrom(sub, ped->GetPos());
}

ExitDistance RoutingGraph::BestLineFrom(SubRoom* sub, const Point& pos)
{
    // Closed transitions are collected too, but they have no vertex and drop out in the loop
    // below; the same holds for doors removed with closeDoor.
    std::vector<NavLine*> lines;
    for (Crossing* crossing : sub->GetAllCrossings())
        lines.push_back(crossing);
    for (Transition* transition : sub->GetAllTransitions())
        lines.push_back(transition);
    for (Hline* hline : sub->GetAllHlines())
        lines.push_back(hline);

    Vertex* winner = nullptr;
    ExitDistance winnerRecord;
    double winnerCost = 0.0;
    for (NavLine* line : lines) {
        Vertex* v = GetVertex(line->GetUniqueID());
        if (v == nullptr || !checkVisibility(pos, line, sub))
            continue;
        const ExitDistance record = v->getShortestExit();
        // A line without any path to an exit is no candidate.
        if (record.exit == nullptr)
            continue;
        // From a door, the best path must not lead back through the pedestrian's subroom.
        if (!IsHline(line) && !v->exit && SameSubRoom(record.GetSubRoom(), sub))
            continue;
        const double cost = (line->GetCentre() - pos).Norm() + record.distance;
        if (winner == nullptr || cost < winnerCost) {
            winner = v;
            winnerRecord = record;
            winnerCost = cost;
        }
    }

    if (winner == nullptr)
        return ExitDistance();
    // The first edge starts at a free point, not at a vertex, hence the null source. When the
    // winner is itself the exit, no edge is set and the record names only the exit.
    std::optional<Edge> first;
    if (winner != winnerRecord.exit)
        first = Edge(winner, nullptr, (winner->navLine->GetCentre() - pos).Norm(), sub);
    return ExitDistance(winnerCost, first, winnerRecord.exit);
}

bool RoutingGraph::checkVisibility(Pedestrian* ped, NavLine* line, SubRoom* sub) const
{
    return checkVisibility(ped->GetPos(), line, sub);
}

// Tries three sights, to the centre and to both end points; one that meets no obstruction is
// enough, so a partly hidden line still counts as seen.
bool RoutingGraph::checkVisibility(const Point& pos, NavLine* line, SubRoom* sub) const
{
    // Help lines block the view only while the pedestrian is not standing on the target line.
    const bool onLine = line->IsInLineSegment(pos);
    const Line sights[3] = {Line(pos, line->GetCentre()), Line(pos, line->GetPoint1()),
                            Line(pos, line->GetPoint2())};
    for (const Line& sight : sights) {
        bool blocked = false;
        for (const Wall& wall : sub->GetAllWalls())
            blocked = blocked || sight.IntersectionWith(wall);
        for (const Obstacle* obstacle : sub->GetAllObstacles())
            for (const Wall& wall : obstacle->GetAllWalls())
                blocked = blocked || sight.IntersectionWith(wall);
        if (!onLine)
            for (const Hline* hline : sub->GetAllHlines())
                blocked = blocked || (hline != line && sight.IntersectionWith(*hline));
        if (!blocked)
            return true;
    }
    return false;
}

void RoutingGraph::closeDoor(int id)
{
    removeVertex(GetVertex(id));
}

void RoutingGraph::removeVertex(Vertex* vertex)
{
    if (vertex == nullptr)
        return;
    // The id is copied because the erase below destroys the vertex, after which the pointer must
    // not be used.
    const int id = vertex->id;
    // Edges exist in both directions, so the vertex's own edges lead to all neighbours that point
    // back at it.
    for (auto& [dest, edge] : vertex->edges)
        edge.dest->edges.erase(id);
    _vertexes.erase(id);
    // All records go before the new paths are spread. Propagate keeps a shorter held record, so an
    // old path through the removed vertex would otherwise win and leave pointers to it.
    for (auto& entry : _vertexes)
        entry.second.distances.clear();
    for (auto& entry : _vertexes)
        if (entry.second.exit)
            calculateDistancesForExit(&entry.second);
}
