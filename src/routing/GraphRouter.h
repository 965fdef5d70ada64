#ifndef ZEN_ROUTING_GRAPHROUTER_H
#define ZEN_ROUTING_GRAPHROUTER_H

#include <map>
#include <memory>
#include <set>

#include "agent/Router.h"
#include "routing/RoutingGraphStorage.h"

class Building;
class CornerWayPoints;
class ExitDistance;
class NavLine;
class Pedestrian;
class Point;
class Population;
class RoutingGraph;
class SubRoom;

// Router for scenarios with closed doors: every pedestrian routes on the graph without the doors
// it knows to be closed. It learns that a door is closed when it comes near it, and passes that
// knowledge on to pedestrians near it in its subroom, who are rerouted at once. A pedestrian
// that sees no line of the graph leading out (hidden behind an obstacle or a corner) walks along
// the way points around the corners (CornerWayPoints) until it sees one.
class GraphRouter : public Router {
public:
    // context: the run's log and random source; population: whose subroom listing the knowledge
    // is shared on (neither owned, both must outlive this).
    GraphRouter(RunContext& context, const Population& population);
    ~GraphRouter() override;

    // Returns 1, or -1 when a pedestrian routed for the first time sees no way out. Pedestrians
    // left without a route later are removed from the simulation (deferred, not evacuated).
    int FindExit(Pedestrian* p) override;
    // Builds the full graph with every transition, closed or not: pedestrians do not know in
    // advance which doors are closed.
    void Init(Building* building) override;

    RoutingGraphStorage& GetStorage() { return _storage; }

    // Distance (metres) below which a pedestrian notices that the door it heads for is closed.
    static constexpr double DISCOVERY_DISTANCE = 0.5;
    // Distance (metres) below which a pedestrian passes its knowledge on.
    static constexpr double SHARING_DISTANCE = 2.0;

private:
    // Sets the exit index and line from the record's destination; false when it has none.
    static bool RouteBy(Pedestrian* p, const ExitDistance& r);
    // Routes from where the pedestrian stands: to the best line of the graph it sees, else to
    // the first way point towards one. A pedestrian already heading for a way point takes the
    // line only once it sees the line's centre. False (with the error line, nothing set) when
    // there is neither.
    bool RouteFromHere(Pedestrian* p, RoutingGraph* graph);
    // True when `from` sees the centre of the line within sub.
    static bool SeesCentre(const SubRoom* sub, const Point& from, const NavLine* line);
    // True when the unique id is that of a way point's help line.
    bool IsWayPoint(int uniqueID) const;
    // RouteFromHere; when that fails, schedules the pedestrian's removal.
    void RouteFromPosition(Pedestrian* p, RoutingGraph* graph);
    // The way points of sub, built when first asked.
    CornerWayPoints& WayPointsOf(SubRoom* sub);
    // Passes p's knowledge to the pedestrians near it in its subroom (p itself included).
    void ShareKnowledge(Pedestrian* p, const std::set<int>& known);
    // Removes the pedestrian from the simulation after the building update.
    void Remove(Pedestrian* p);

    const Population& _population; // not owned
    RoutingGraphStorage _storage;
    Building* _building = nullptr; // not owned; set by Init
    std::set<int> _removed;        // ids of pedestrians whose removal is pending
    std::map<int, std::unique_ptr<CornerWayPoints>> _wayPoints; // by subroom uid; built on demand
};

#endif
