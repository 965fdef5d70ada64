#include "routing/GraphRouter.h"

#include <cstdio>
#include <string>
#include <vector>

#include "IO/FatalError.h"
#include "IO/OutputHandler.h"
#include "geometry/Building.h"
#include "geometry/Hline.h"
#include "geometry/Removal.h"
#include "geometry/Room.h"
#include "geometry/SubRoom.h"
#include "geometry/Transition.h"
#include "pedestrian/Pedestrian.h"
#include "routing/ExitDistance.h"
#include "routing/RoutingGraph.h"
#include "routing/Vertex.h"

namespace {

// A door of one particular building that this router closes at the start when it exists.
const char* const SITE_DOOR = "200E Normal Exit E3";

} // namespace

void GraphRouter::Init(Building* building)
{
    Log->Write("ERROR: Router is not ready to use yet");
    _building = building;
    _removed.clear();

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
        Log->Write("INFO: \tGraph router: no transition captioned \"%s\", no door is closed now",
                   SITE_DOOR);
        return;
    }
    std::printf("%d\n", door->IsOpen() ? 1 : 0);
    door->Close();
    std::printf("%d\n", door->IsOpen() ? 1 : 0);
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
        return RouteBy(p, graph->GetNextDestination(p)) ? 1 : -1;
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

    NavLine* line = graph->GetVertex(p->GetNextDestination())->navLine;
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
        RouteBy(p, graph->GetNextDestination(p));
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

void GraphRouter::RouteFromPosition(Pedestrian* p, RoutingGraph* graph)
{
    if (RouteBy(p, graph->GetNextDestination(p)))
        return;
    std::printf("DELETE %d\n", p->GetID());
    Remove(p);
}

void GraphRouter::ShareKnowledge(Pedestrian* p, const std::set<int>& known)
{
    SubRoom* sub = _building->GetRoom(p->GetRoomID())->GetSubRoom(p->GetSubRoomID());
    // A copy: the list must not change under the loop.
    const std::vector<Pedestrian*> peds = sub->GetAllPedestrians();
    for (Pedestrian* q : peds) {
        if (_removed.count(q->GetID()) != 0)
            continue;
        if ((q->GetPos() - p->GetPos()).Norm() >= SHARING_DISTANCE)
            continue;
        if (q->GetKnownClosedDoors() == known)
            continue;
        q->MergeKnownClosedDoors(&p->GetKnownDoors());
        const ExitDistance r = _storage.GetGraph(q->GetKnownClosedDoors())->GetNextDestination(q);
        if (r.GetDest() != nullptr) {
            q->ChangedSubRoom();
            RouteBy(q, r);
        } else {
            std::printf("DELETE %d\n", q->GetID());
            Remove(q);
        }
    }
}

void GraphRouter::Remove(Pedestrian* p)
{
    Removal::Report(p, "no route in the graph router");
    _removed.insert(p->GetID());
    _building->ScheduleRemoval(p);
}
