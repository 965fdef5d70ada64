#include "routing/GraphRouter.h"
#include "population/Population.h"
#include "base/RunContext.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "building/Building.h"
#include "building/Hline.h"
#include "agent/Removal.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "agent/Pedestrian.h"
#include "routing/CornerWayPoints.h"
#include "routing/ExitDistance.h"
#include "routing/RoutingGraph.h"
#include "routing/Vertex.h"

namespace {

// A door of one particular building that this router closes at the start when it exists.
const char* const SITE_DOOR = "200E Normal Exit E3";

} // namespace

GraphRouter::GraphRouter(RunContext& context, const Population& population)
    : Router(context), _population(population)
{
}
GraphRouter::~GraphRouter() = default;

void GraphRouter::Init(Building* building)
{
    GetContext().Log().Write("INFO: \tGraph router: initialising on the building");
    _building = building;
    _removed.clear();
    _wayPoints.clear();

    // Doors closed by the traffic file stay in the full graph, so pedestrians discover them on
    // site; the building keeps their state.
    std::vector<Transition*> closed;
    for (const auto& entry : building->GetAllTransitions()) {
        if (!entry.second->IsOpen()) {
            closed.push_back(entry.second);
            entry.second->Open();
        }
    }
    _storage.init(building);
    for (Transition* transition : closed)
        transition->Close();

    Transition* door = nullptr;
    for (const auto& entry : building->GetAllTransitions()) {
        if (entry.second->GetCaption() == SITE_DOOR) {
            door = entry.second;
            break;
        }
    }
    if (door == nullptr) {
        GetContext().Log().Write("INFO: \tGraph router: no transition captioned \"%s\", no door is closed now",
                   SITE_DOOR);
        return;
    }
    GetContext().Print("%d\n", door->IsOpen() ? 1 : 0);
    door->Close();
    GetContext().Print("%d\n", door->IsOpen() ? 1 : 0);
}

int GraphRouter::FindExit(Pedestrian* p)
{
    if (_building == nullptr)
        Fatal("ERROR: \tThe graph router [%d] was asked for a route before Init", GetID());
    // Its removal is pending: it keeps its route until the building takes it out.
    if (_removed.count(p->GetID()) != 0)
        return 1;

    const std::set<int> known = p->GetKnownClosedDoors();
    RoutingGraph* graph = _storage.GetGraph(known);

    // First routing.
    if (p->GetLastDestination() == -1) {
        p->ChangedSubRoom();
        return RouteFromHere(p, graph) ? 1 : -1;
    }

    // Entered another subroom: the best path from the line just passed.
    if (p->ChangedSubRoom()) {
        const ExitDistance r = graph->GetNextDestination(p->GetLastDestination(), p);
        const SubRoom* sub = r.GetSubRoom();
        if (sub == nullptr || r.GetSrc() == nullptr) {
            // The line just passed is not in this graph, has no path or was an exit.
            RouteFromPosition(p, graph);
        } else if (sub->GetRoomID() == p->GetRoomID() && sub->GetSubRoomID() == p->GetSubRoomID()) {
            p->SetExitIndex(r.GetDest()->id);
            p->SetExitLine(r.GetDest()->navLine);
        } else {
            p->SetExitIndex(p->GetLastDestination());
            p->SetExitLine(r.GetSrc()->navLine);
        }
        return 1;
    }

    // Same subroom. The line it heads for must be in the graph of its knowledge.
    const int next = p->GetNextDestination();
    if (next == -1 || graph->GetVertex(next) == nullptr ||
        graph->GetVertex(p->GetLastDestination()) == nullptr) {
        RouteFromPosition(p, graph);
        if (_removed.count(p->GetID()) != 0)
            return 1;
    }

    // Heading for a way point: no line of the graph to reach or to check.
    const Vertex* target = graph->GetVertex(p->GetNextDestination());
    if (target == nullptr) {
        if (p->DoorKnowledgeCount() != 0)
            ShareKnowledge(p, known);
        return 1;
    }
    NavLine* line = target->navLine;
    const Point& pos = p->GetPos();

    // Help line reached: on to the next line of its path.
    if (dynamic_cast<Hline*>(line) != nullptr && (line->DistTo(pos) < 0.01 || line->IsInLineSegment(pos))) {
        if (!RouteBy(p, graph->GetNextDestination(p->GetLastDestination(), p)))
            RouteFromPosition(p, graph);
        return 1;
    }

    // Closed door discovered: routed on the graph of its old knowledge here, and on the new one
    // when it meets itself while sharing.
    const Transition* door = dynamic_cast<const Transition*>(line);
    if (door != nullptr && !door->IsOpen() && door->DistTo(pos) < DISCOVERY_DISTANCE) {
        p->AddKnownClosedDoor(door->GetUniqueID());
        RouteFromHere(p, graph);
    }

    if (p->DoorKnowledgeCount() != 0)
        ShareKnowledge(p, known);
    return 1;
}

bool GraphRouter::RouteBy(Pedestrian* p, const ExitDistance& r)
{
    const Vertex* dest = r.GetDest();
    if (dest == nullptr)
        return false;
    p->SetExitIndex(dest->id);
    p->SetExitLine(dest->navLine);
    return true;
}

bool GraphRouter::RouteFromHere(Pedestrian* p, RoutingGraph* graph)
{
    SubRoom* sub = _building->GetRoom(p->GetRoomID())->GetSubRoom(p->GetSubRoomID());
    const Point& pos = p->GetPos();
    const ExitDistance best = graph->BestLineFrom(sub, pos);
    // On the way round, a line counts as in sight only when its centre is: a glimpse of a door's
    // end past the corner would send the pedestrian straight into the corner.
    const bool roundTheCorner = IsWayPoint(p->GetNextDestination());
    if (best.GetDest() != nullptr && (!roundTheCorner || SeesCentre(sub, pos, best.GetDest()->navLine)))
        return RouteBy(p, best);

    // Around the corners that hide the lines, cheapest path first, to a way point that sees the
    // centre of the graph's best line from there.
    CornerWayPoints& wayPoints = WayPointsOf(sub);
    const int first = wayPoints.FirstTowards(pos, [&](const Point& from) {
        const ExitDistance r = graph->BestLineFrom(sub, from);
        return r.GetDest() == nullptr || !SeesCentre(sub, from, r.GetDest()->navLine) ? -1.0 : r.distance;
    });
    if (first != -1) {
        Hline* line = wayPoints.GetLine(static_cast<size_t>(first));
        p->SetExitIndex(line->GetUniqueID());
        p->SetExitLine(line);
        return true;
    }
    if (RouteBy(p, best))
        return true;
    if (graph->GetNextDestination(p).GetDest() == nullptr) {
        const Point& pos = p->GetPos();
        GetContext().Log().Write("ERROR: \t Pedestrian  [%d] can't find a exit.at X=%f Y = %f Removed Pedestrian.",
                                 p->GetID(), pos.GetX(), pos.GetY());
    }
    return false;
}

bool GraphRouter::SeesCentre(const SubRoom* sub, const Point& from, const NavLine* line)
{
    // 1 mm short of the centre, so that the line itself does not block the sight.
    const Point towards = line->GetCentre() - from;
    if (towards.Norm() <= 0.001)
        return true;
    return sub->IsVisible(from, from + towards.Normalized() * (towards.Norm() - 0.001), true);
}

bool GraphRouter::IsWayPoint(int uniqueID) const
{
    for (const auto& entry : _wayPoints)
        if (entry.second->HasLine(uniqueID))
            return true;
    return false;
}

void GraphRouter::RouteFromPosition(Pedestrian* p, RoutingGraph* graph)
{
    if (RouteFromHere(p, graph))
        return;
    GetContext().Print("DELETE %d\n", p->GetID());
    Remove(p);
}

void GraphRouter::ShareKnowledge(Pedestrian* p, const std::set<int>& known)
{
    const SubRoom* sub = _building->GetRoom(p->GetRoomID())->GetSubRoom(p->GetSubRoomID());
    // The listing does not change while the routers choose.
    for (Pedestrian* q : _population.Members().Of(*sub)) {
        if (_removed.count(q->GetID()) != 0)
            continue;
        if ((q->GetPos() - p->GetPos()).Norm() >= SHARING_DISTANCE)
            continue;
        if (q->GetKnownClosedDoors() == known)
            continue;
        q->MergeKnownClosedDoors(&p->GetKnownDoors());
        if (RouteFromHere(q, _storage.GetGraph(q->GetKnownClosedDoors()))) {
            q->ChangedSubRoom();
        } else {
            GetContext().Print("DELETE %d\n", q->GetID());
            Remove(q);
        }
    }
}

CornerWayPoints& GraphRouter::WayPointsOf(SubRoom* sub)
{
    std::unique_ptr<CornerWayPoints>& wayPoints = _wayPoints[sub->GetUID()];
    if (!wayPoints)
        wayPoints = std::make_unique<CornerWayPoints>(sub, _building);
    return *wayPoints;
}

void GraphRouter::Remove(Pedestrian* p)
{
    Removal::Report(GetContext().Log(), p, "no route in the graph router");
    _removed.insert(p->GetID());
    p->ScheduleRemoval();
}
