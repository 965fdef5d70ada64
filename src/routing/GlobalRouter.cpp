/*
 * Builds a graph whose nodes are the doors and help lines of a building, finds the shortest paths
 * between all of them, and steers pedestrians along these. Init fills the matrices in a fixed
 * order and stores the results in the access points; FindExit then needs only these records and
 * sight tests inside the pedestrian's subroom. The matrices use dense indexes from 0, while
 * pedestrians and access points use unique line ids, and two maps translate between them. If no
 * line is in sight, the choice falls back on way points around the subroom's corners. On threads,
 * steps that would write a report or build way points throw NeedsListOrder instead.
 */
#include "routing/GlobalRouter.h"

#include <cstdlib>

#include "base/CheckReport.h"
#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "base/RunContext.h"
#include "building/Building.h"
#include "building/Crossing.h"
#include "building/Hline.h"
#include "building/Obstacle.h"
#include "building/OutlineDiagnosis.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "geometry/Wall.h"
#include "agent/Pedestrian.h"
#include "routing/AccessPoint.h"
#include "routing/CornerWayPoints.h"

namespace {

// Radius of every access point of this router, metres.
constexpr double AP_RADIUS = 0.3;

// Caption of a room the line lies in, for messages.
std::string RoomCaptionOf(NavLine* line)
{
    Room* room = nullptr;
    // A dynamic_cast of a null pointer gives null, so a null line falls through all three branches
    // and yields "unknown".
    if (Hline* hline = dynamic_cast<Hline*>(line)) {
        room = hline->GetRoom();
    } else if (Transition* transition = dynamic_cast<Transition*>(line)) {
        // A transition may have a room on one side only, so the second room stands in for a
        // missing first.
        room = transition->GetRoom1() ? transition->GetRoom1() : transition->GetRoom2();
    } else if (Crossing* crossing = dynamic_cast<Crossing*>(line)) {
        room = crossing->GetRoom1();
    }
    return room ? room->GetCaption() : std::string("unknown");
}

// The line, which the messages above give by its internal number, as the user wrote it: the
// door by its file id and caption, with the likely reason that no route leads from it.
std::string UnreachableLineNamed(const Building* building, NavLine* line)
{
    // Fills the report according to the kind of line, then adds the position. A null building
    // leaves the file name empty and skips the lookup of the source line.
    SetupProblem p;
    p.file = building != nullptr ? building->GetGeometryFile() : "";
    if (Hline* hline = dynamic_cast<Hline*>(line)) {
        p.element = StringFormat("help line %d", hline->GetID());
        p.what = "no other door or help line of its subroom can be seen from it, so no route leads to an exit";
        p.fix = "move it where a door of its subroom can be seen from it";
    } else if (Crossing* door = dynamic_cast<Crossing*>(line)) {
        p.element = OutlineDiagnosis::DoorName(*door);
        p.caption = door->GetCaption();
        if (building != nullptr)
            p.line = building->GetSourceLine(p.element);
        const SubRoom* along = nullptr;
        // Keeps the first side that has a wall along the door; once one is found, the other side
        // is no longer examined.
        for (const SubRoom* side : {door->GetSubRoom1(), door->GetSubRoom2()})
            if (side != nullptr && along == nullptr && OutlineDiagnosis::AlongWall(*side, *door))
                along = side;
        if (along != nullptr) {
            p.what = StringFormat("lies along a wall of %s <%s> instead of in a gap between two wall ends, so that "
                                  "wall hides it from every other door",
                                  OutlineDiagnosis::SubRoomName(*along).c_str(), RoomCaptionOf(line).c_str());
            p.fix = "walls are open polylines with a gap at every door: end the wall at both ends of the door";
        } else {
            p.what = StringFormat("no other door of its subroom in room <%s> can be seen from it and it is no "
                                  "exit, so no route leads out",
                                  RoomCaptionOf(line).c_str());
            p.fix = "give the subroom a second door that can be seen from this one (walls and obstacles block "
                    "sight), or an exit";
        }
    } else {
        p.element = StringFormat("navigation line %d", line != nullptr ? line->GetUniqueID() : -1);
        p.what = "no route leads from it to an exit";
    }
    if (line != nullptr) {
        // The middle of the two end points; a line from (0, 0) to (2, 0) is reported at (1, 0).
        const Point middle = (line->GetPoint1() + line->GetPoint2()) * 0.5;
        p.hasPosition = true;
        p.x = middle.GetX();
        p.y = middle.GetY();
    }
    return p.Format();
}

int UIDOf(const SubRoom* sub)
{
    // The value -1 is what AccessPoint also holds for a side without a subroom.
    return sub ? sub->GetUID() : -1;
}

} // namespace

GlobalRouter::GlobalRouter(RunContext& context) : Router(context) {}

GlobalRouter::~GlobalRouter() = default;

const std::map<int, AccessPoint*>& GlobalRouter::GetAccessPoints() const
{
    return _accessPoints;
}

AccessPoint* GlobalRouter::GetAccessPoint(int uniqueID) const
{
    // Looks up without inserting, so an unknown id gives null and leaves the map unchanged, which
    // also matters when FindExit runs on threads.
    const auto it = _accessPoints.find(uniqueID);
    return it == _accessPoints.end() ? nullptr : it->second;
}

int GlobalRouter::GetIndex(int uniqueID) const
{
    const auto it = _map_id_to_index.find(uniqueID);
    // Valid indexes start at 0, so -1 cannot be mistaken for one.
    return it == _map_id_to_index.end() ? -1 : it->second;
}

int GlobalRouter::GetUniqueIDOfIndex(int index) const
{
    const auto it = _map_index_to_id.find(index);
    return it == _map_index_to_id.end() ? -1 : it->second;
}

double GlobalRouter::GetDistance(int fromIndex, int toIndex) const
{
    // Both indexes must lie between 0 and the number of lines minus one; they are not checked
    // here.
    return _distMatrix[fromIndex][toIndex];
}

const std::vector<int>& GlobalRouter::GetScratchPath() const
{
    // Holds what the two-argument GetPath appended since the last clearing, as dense indexes and
    // not as line ids.
    return _tmpPedPath;
}

void GlobalRouter::ClearScratchPath()
{
    _tmpPedPath.clear();
}

Building* GlobalRouter::GetBuilding() const
{
    return _building;
}

void GlobalRouter::Init(Building* building)
{
    GetContext().Log().Write("INFO:\tInit the Global Router Engine");
    _building = building;
    // The matrices are sized from this count before any line is registered; the number registered
    // is compared with it below.
    const int n = building->GetNumberOfGoals();

    // Every pair counts as unreachable until ConnectVisibleLines finds a sight line or
    // FloydWarshall a detour.
    _distMatrix.assign(n, std::vector<double>(n, INFINITE_DISTANCE));
    _pathsMatrix.assign(n, std::vector<int>(n, 0));
    for (int i = 0; i < n; i++) {
        _distMatrix[i][i] = 0.0;
        // An entry [i][j] is the line just before j on the way from i. It starts as i, which is
        // already right for a direct connection.
        for (int j = 0; j < n; j++)
            _pathsMatrix[i][j] = i;
    }

    const int index = CreateAccessPoints(building);
    // Indexes are handed out from 0 upwards, so a different total would mean that they do not fit
    // the matrices. This has to be settled before the next step writes distances through them.
    if (index != n) {
        Fatal("ERROR: \tGlobalRouter: the building counts %d goals but holds %d navigation lines", n,
              index);
    }
    // The order matters: FloydWarshall only combines the direct distances entered here, and the
    // two steps after it read its finished matrices.
    ConnectVisibleLines(building);
    FloydWarshall();
    AddNearestExits();
    AddAnnouncedDestinations(building);
    GetContext().Log().Write("INFO:\tDone with the Global Router Engine!");
}

int GlobalRouter::CreateAccessPoints(Building* building)
{
    // Access points: help lines, then crossings, then transitions, each in ascending id order.
    int index = 0;
    // Registers one line under the next free index. It captures index by reference, so the count
    // runs on over all three loops and ends as the number of lines.
    auto addAP = [&](NavLine* line) -> AccessPoint* {
        double center[2] = {line->GetCentre().GetX(), line->GetCentre().GetY()};
        // The vector owns the access points through unique_ptr, so the plain pointers kept in the
        // map stay valid when the vector grows.
        _ownedAccessPoints.push_back(std::make_unique<AccessPoint>(line->GetUniqueID(), center, AP_RADIUS));
        AccessPoint* ap = _ownedAccessPoints.back().get();
        ap->SetNavLine(line);
        _accessPoints[ap->GetID()] = ap;
        _map_id_to_index[ap->GetID()] = index;
        _map_index_to_id[index] = ap->GetID();
        index++;
        return ap;
    };

    for (const auto& entry : building->GetAllHlines()) {
        Hline* hline = entry.second;
        AccessPoint* ap = addAP(hline);
        // A help line lies inside one subroom, so both sides get the same UID.
        const int uid = UIDOf(hline->GetSubRoom());
        ap->setConnectingRooms(uid, uid);
    }
    for (const auto& entry : building->GetAllCrossings()) {
        Crossing* crossing = entry.second;
        AccessPoint* ap = addAP(crossing);
        ap->setConnectingRooms(UIDOf(crossing->GetSubRoom1()), UIDOf(crossing->GetSubRoom2()));
    }
    for (const auto& entry : building->GetAllTransitions()) {
        Transition* transition = entry.second;
        AccessPoint* ap = addAP(transition);
        const int uid1 = UIDOf(transition->GetSubRoom1());
        const int uid2 = UIDOf(transition->GetSubRoom2());
        ap->setConnectingRooms(uid1, uid2);
        // The flag is stored as an int: 1 for a transition that is not open, 0 for an open one.
        ap->SetClosed(!transition->IsOpen());
        // A transition becomes a final destination as an open exit, as a line that joins no
        // subroom, or when its first room has the caption "outside". AddNearestExits looks for
        // exits among these lines only.
        if (transition->IsExit() && transition->IsOpen()) {
            ap->setFinalDestination(true);
        } else if (uid1 == -1 && uid2 == -1) {
            GetContext().Log().Write(" a final destination outside the geometry was found");
            ap->setFinalDestination(true);
        } else if (transition->GetRoom1() && transition->GetRoom1()->GetCaption() == "outside") {
            ap->setFinalDestination(true);
        }
    }
    return index;
}

void GlobalRouter::ConnectVisibleLines(Building* building)
{
    // Connections: lines of one subroom that see each other.
    for (int r = 0; r < building->GetNumberOfRooms(); r++) {
        Room* room = building->GetRoom(r);
        for (int s = 0; s < room->GetNumberOfSubRooms(); s++) {
            SubRoom* sub = room->GetSubRoom(s);
            // Collects the lines of this subroom only. Lines of different subrooms get no direct
            // connection, so a route passes from one subroom to the next at a line that both of
            // them list.
            std::vector<NavLine*> goals;
            for (Crossing* c : sub->GetAllCrossings())
                goals.push_back(c);
            for (Transition* t : sub->GetAllTransitions())
                goals.push_back(t);
            for (Hline* h : sub->GetAllHlines())
                goals.push_back(h);

            for (size_t a = 0; a < goals.size(); a++) {
                // Runs over ordered pairs, so a and b are met twice and each direction gets its
                // own matrix entry and its own neighbour.
                for (size_t b = 0; b < goals.size(); b++) {
                    if (a == b)
                        continue;
                    NavLine* from = goals[a];
                    NavLine* to = goals[b];
                    // Two entries that compare equal as lines are not connected, even if they
                    // stand at different places in the list.
                    if (*from == *to)
                        continue;
                    const int ia = GetIndex(from->GetUniqueID());
                    const int ib = GetIndex(to->GetUniqueID());
                    // GetIndex gives -1 for an unregistered line, which would index outside the
                    // matrix below.
                    if (ia < 0 || ib < 0) {
                        Fatal("ERROR: \tGlobalRouter: navigation line [%d] of subroom [%d] in room "
                              "[%s] is not registered in the building",
                              ia < 0 ? from->GetUniqueID() : to->GetUniqueID(), sub->GetSubRoomID(),
                              room->GetCaption().c_str());
                    }
                    if (sub->IsVisible(from, to, true)) {
                        // The length is measured between the centres: (0, 0) and (3, 4) give 5 m.
                        // Pairs that do not see each other keep INFINITE_DISTANCE.
                        _distMatrix[ia][ib] = (from->GetCentre() - to->GetCentre()).Norm();
                        _accessPoints[from->GetUniqueID()]->AddConnectingAP(
                            _accessPoints[to->GetUniqueID()]);
                    }
                }
            }
        }
    }
}

void GlobalRouter::AddNearestExits()
{
    // Nearest exit of every access point.
    for (auto& entry : _accessPoints) {
        AccessPoint* from = entry.second;
        const int p = _map_id_to_index[from->GetID()];
        // While best equals p, no other exit has been found. A final destination skips the search
        // and keeps this value.
        int best = p;
        double bestDist = INFINITE_DISTANCE;
        if (!from->isFinalDestination()) {
            for (auto& other : _accessPoints) {
                AccessPoint* to = other.second;
                if (!to->isFinalDestination())
                    continue;
                const int q = _map_id_to_index[to->GetID()];
                if (q == p)
                    continue;
                // Only a strictly shorter route replaces the best, so among equally distant exits
                // the one with the lowest line id wins, as the map is walked in ascending order.
                if (bestDist > _distMatrix[p][q]) {
                    best = q;
                    bestDist = _distMatrix[p][q];
                }
            }
        }
        // Here the line is either a final destination itself or reaches none. Both get distance 0
        // and a path of one element, and the tests on the path below tell them apart.
        if (best == p)
            bestDist = 0.0;
        from->AddFinalDestination(-1, bestDist);

        GetPath(p, best);
        // The path starts with p itself, so element 1 is the next hop: for 4, 7, 2 the hop is
        // index 7. It is translated back to a line id to find the access point.
        if (_tmpPedPath.size() >= 2) {
            from->AddTransitAPsTo(-1, _accessPoints[_map_index_to_id[_tmpPedPath[1]]]);
        } else if (!from->isFinalDestination() && !from->IsClosed()) {
            // The state and the log line are written first, because Fatal does not return.
            from->Dump(GetContext().Out());
            GetContext().Log().Write("ERROR: GlobalRouter: hline/crossing/transition [ %d ] in room [%s] is out of "
                       "visibility range \n",
                       from->GetID(), RoomCaptionOf(from->GetNavLine()).c_str());
            Fatal("%s", UnreachableLineNamed(_building, from->GetNavLine()).c_str());
        }
        // GetPath appends, so without this the next access point would take its hop from the path
        // of this one.
        _tmpPedPath.clear();
    }
}

void GlobalRouter::AddAnnouncedDestinations(Building* building)
{
    // Announced final destinations (transition ids), repetitions included.
    for (const int dest : GetFinalDestinations()) {
        const auto& transitions = building->GetAllTransitions();
        const auto found = transitions.find(dest);
        if (found == transitions.end() || found->second->GetUniqueID() == -1) {
            Fatal("ERROR: GlobalRouter: Final destination not found [ %d ]\n", dest);
        }
        // The announced number is the transition's key in the building, while the matrices need
        // the index that belongs to its unique id.
        const int t = _map_id_to_index[found->second->GetUniqueID()];
        for (auto& entry : _accessPoints) {
            AccessPoint* from = entry.second;
            const int p = _map_id_to_index[from->GetID()];
            // Stored before the path is checked. Without a route this is INFINITE_DISTANCE, which
            // a closed line or a final destination keeps, with no next hop beside it.
            from->AddFinalDestination(dest, _distMatrix[p][t]);
            GetPath(p, t);
            if (_tmpPedPath.size() >= 2) {
                // A destination announced twice stores the same distance again and adds no second
                // hop, since AddTransitAPsTo drops known ids.
                from->AddTransitAPsTo(dest, _accessPoints[_map_index_to_id[_tmpPedPath[1]]]);
            } else if (!from->isFinalDestination() && !from->IsClosed()) {
                from->Dump(GetContext().Out());
                // The dump on standard output is the whole report.
                throw FatalError("GlobalRouter: no path from an access point to a final destination", true);
            }
            _tmpPedPath.clear();
        }
    }
}

void GlobalRouter::FloydWarshall()
{
    const int n = static_cast<int>(_distMatrix.size());
    for (int k = 0; k < n; k++) {
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < n; j++) {
                const double viaK = _distMatrix[i][k] + _distMatrix[k][j];
                // With 4 m from 0 to 1, 3 m from 1 to 2 and no sight from 0 to 2, round k = 1 sets
                // [0][2] to 7 m. Its predecessor is copied from [1][2] and is 1. Ties keep the
                // path found earlier.
                if (_distMatrix[i][j] > viaK) {
                    _distMatrix[i][j] = viaK;
                    _pathsMatrix[i][j] = _pathsMatrix[k][j];
                }
            }
        }
    }
}

void GlobalRouter::GetPath(int from, int to)
{
    // Appends to the shared scratch path, so the caller clears it between two queries.
    GetPath(from, to, _tmpPedPath);
}

void GlobalRouter::GetPath(int from, int to, std::vector<int>& path) const
{
    // An unreachable pair leaves the path as it was, which the callers that start with an empty
    // one recognise by its size.
    if (_distMatrix[from][to] == INFINITE_DISTANCE)
        return;
    // Walk back along the next hops, then append in forward order.
    std::vector<int> reversed;
    int current = to;
    reversed.push_back(current);
    while (current != from) {
        // Steps to the line just before the current one on the way from the start. In the example
        // of 0, 1 and 2 above, the walk collects 2, 1, 0 and the result is appended as 0, 1, 2.
        current = _pathsMatrix[from][current];
        reversed.push_back(current);
        // A path without repetition holds at most as many entries as there are lines. With three
        // lines, a fourth entry shows that the walk is going round in a circle.
        if (reversed.size() > _pathsMatrix.size()) {
            if (IsOnThreads())
                throw NeedsListOrder();
            Fatal("ERROR: \tGlobalRouter: no consistent path between the lines [%d] and [%d]",
                  GetUniqueIDOfIndex(from), GetUniqueIDOfIndex(to));
        }
    }
    // Both ends are included, so a path from a line to itself has one element.
    path.insert(path.end(), reversed.rbegin(), reversed.rend());
}

int GlobalRouter::FindExit(Pedestrian* ped)
{
    // The destination is a unique line id, either of a door or help line of the building or of a
    // way point's own line; -1 means none yet.
    const int current = ped->GetNextDestination();
    // Heading for a way point: look again for a line in sight, else the next way point.
    if (current == -1 || (!_wayPoints.empty() && IsWayPoint(current)))
        return GetBestDefaultRandomExit(ped);

    SubRoom* sub = SubRoomOf(ped);
    for (const int goal : sub->GetAllGoalIDs()) {
        AccessPoint* ap = GetAccessPoint(goal);
        if (ap == nullptr)
            continue;
        // Within 5 cm the pedestrian counts as standing on the line. The first such line decides,
        // as each way through the rest of the loop body returns.
        if (ap->GetNavLine()->DistTo(ped->GetPos()) > 0.05)
            continue;
        // Standing on this line: move on to its next hop, if that lies in this subroom.
        const int next = ap->GetNearestTransitAPTO(ped->GetFinalDestination());
        // No hop is stored, as for an exit when the destination is -1, so the pedestrian keeps the
        // destination it has.
        if (next == -1)
            return ped->GetNextDestination();
        AccessPoint* nextAp = GetAccessPoint(next);
        // The hop touches this subroom, so the pedestrian can be sent there at once; index and
        // line are set together so that both name the same target.
        if (nextAp->isInRange(sub->GetUID())) {
            ped->SetExitIndex(next);
            ped->SetExitLine(nextAp->GetNavLine());
            return next;
        }
        // The next hop does not touch this subroom, so the present destination stays in force.
        if (ped->GetNextDestination() != -1)
            return ped->GetNextDestination();
        ped->SetExitIndex(goal);
        ped->SetExitLine(ap->GetNavLine());
        return goal;
    }
    // Where obstacles or the subroom's own corners can hide a door, a pedestrian pushed or
    // drawn behind one no longer heads straight for its door (into the wall) but around it.
    AccessPoint* ap = GetAccessPoint(current);
    // The sight test comes last, so a subroom without way points is spared it. On threads,
    // WayPointsOf throws if the points of this subroom have not been built.
    if (ap != nullptr && !WayPointsOf(sub).GetPoints().empty() && !Sees(sub, ped->GetPos(), *ap)) {
        // ChooseInSight changes the pedestrian only when it finds something, so after -1 the old
        // destination still holds and is returned below.
        const int around = ChooseInSight(ped);
        if (around != -1)
            return around;
    }
    return current;
}

int GlobalRouter::CheapestVisibleGoal(SubRoom* sub, const Point& from, int destination, double& cost)
{
    int bestID = -1;
    double bestCost = INFINITE_DISTANCE;
    for (const int goal : sub->GetAllGoalIDs()) {
        AccessPoint* ap = GetAccessPoint(goal);
        // Closed lines are left out here, so neither a pedestrian nor a way point is sent to one.
        if (ap == nullptr || !ap->isInRange(sub->GetUID()) || ap->IsClosed())
            continue;
        // An unknown destination ends the run with a report on standard output: in list order.
        if (IsOnThreads() && !ap->HasDistanceTo(destination))
            throw NeedsListOrder();
        // Aim 1 mm short of the line's centre, so the line itself does not block the sight.
        const Point towards = ap->GetNavLine()->GetCentre() - from;
        // For a centre 3 m away the sight is tested over 2.999 m.
        const Point target = from + towards.Normalized() * (towards.Norm() - 0.001);
        if (!sub->IsVisible(from, target, true))
            continue;
        // The cost is the stored route length from the line plus the straight way to its centre. A
        // door 2 m away with 10 m to go costs 12, one 5 m away with 4 m to go costs 9, so the
        // farther door wins.
        const double goalCost = ap->GetDistanceTo(destination) + ap->distanceTo(from.GetX(), from.GetY());
        // Strictly cheaper wins (first of equals). A qualifying line always can win, even one
        // without a route to the destination: such a line is an exit, so the pedestrian still leaves.
        if (bestID == -1 || goalCost < bestCost) {
            bestCost = goalCost;
            bestID = goal;
        }
    }
    // Without a usable line this is INFINITE_DISTANCE, so callers go by the returned id, not by
    // the cost.
    cost = bestCost;
    return bestID;
}

// Has to aim exactly as CheapestVisibleGoal does. If the two differed, FindExit could reject a
// line as hidden that the choice would then pick again.
bool GlobalRouter::Sees(SubRoom* sub, const Point& from, const AccessPoint& ap) const
{
    // 1 mm short of the line's centre, as the choice of a line in sight aims.
    const Point towards = ap.GetNavLine()->GetCentre() - from;
    const Point target = from + towards.Normalized() * (towards.Norm() - 0.001);
    return sub->IsVisible(from, target, true);
}

int GlobalRouter::GetBestDefaultRandomExit(Pedestrian* ped)
{
    // On failure the pedestrian's exit index and line are untouched, so the exception below leaves
    // no half-made choice behind.
    const int chosen = ChooseInSight(ped);
    if (chosen != -1)
        return chosen;
    // The lines below are written in list order.
    if (IsOnThreads())
        throw NeedsListOrder();
    SubRoom* sub = SubRoomOf(ped);
    // Not the end of the run: the caller takes the pedestrian out, not evacuated, and these lines
    // say why it had no route.
    GetContext().Log().Write("ERROR:\tGlobalRouter: a valid destination could not be found for ped [%d] going to "
               "destination [%d]",
               ped->GetID(), ped->GetFinalDestination());
    GetContext().Log().Write("%s", WhatHidesTheDoors(sub, ped->GetPos()).c_str());
    return -1;
}

int GlobalRouter::ChooseInSight(Pedestrian* ped)
{
    SubRoom* sub = SubRoomOf(ped);
    const Point pos = ped->GetPos();
    double cost = 0.0;
    // Lines in direct sight take precedence: way points are consulted only when there is none,
    // even if a hidden door would give a shorter route.
    const int bestID = CheapestVisibleGoal(sub, pos, ped->GetFinalDestination(), cost);
    if (bestID != -1) {
        ped->SetExitIndex(bestID);
        ped->SetExitLine(GetAccessPoint(bestID)->GetNavLine());
        return bestID;
    }
    // No line in sight: around the corners that hide them.
    CornerWayPoints& wayPoints = WayPointsOf(sub);
    const int destination = ped->GetFinalDestination();
    // Turns the goal search into the cost function that FirstTowards expects: the cost of the best
    // line seen from the way point, or a negative value if it sees none. The result is the first
    // way point of the path, not the one from which the door is seen.
    const int first = wayPoints.FirstTowards(pos, [&](const Point& p) {
        double leave = 0.0;
        return CheapestVisibleGoal(sub, p, destination, leave) == -1 ? -1.0 : leave;
    });
    if (first != -1) {
        Hline* line = wayPoints.GetLine(static_cast<size_t>(first));
        // The way point's line id becomes the exit index. FindExit recognises it through
        // IsWayPoint on the next call and chooses afresh instead of treating it as a door.
        ped->SetExitIndex(line->GetUniqueID());
        // The line belongs to the CornerWayPoints kept in _wayPoints, so that entry must live as
        // long as a pedestrian refers to it.
        ped->SetExitLine(line);
        return line->GetUniqueID();
    }
    return -1;
}

SubRoom* GlobalRouter::SubRoomOf(const Pedestrian* ped) const
{
    // On threads, ids that name no place in the building are handed back by exception before the
    // lookup below. The room is checked first, because its subroom count is needed for the second
    // test.
    if (IsOnThreads()) {
        const int room = ped->GetRoomID();
        if (room < 0 || room >= _building->GetNumberOfRooms())
            throw NeedsListOrder();
        const Room* inRoom = _building->GetRoom(room);
        if (ped->GetSubRoomID() < 0 || ped->GetSubRoomID() >= inRoom->GetNumberOfSubRooms())
            throw NeedsListOrder();
    }
    return _building->GetRoom(ped->GetRoomID())->GetSubRoom(ped->GetSubRoomID());
}

bool GlobalRouter::IsWayPoint(int uniqueID) const
{
    // Searches the subrooms whose way points have been built so far; an id from any of them
    // counts, not just from the pedestrian's own subroom.
    for (const auto& entry : _wayPoints)
        if (entry.second->HasLine(uniqueID))
            return true;
    return false;
}

CornerWayPoints& GlobalRouter::WayPointsOf(SubRoom* sub)
{
    // Threads may only read the map: operator[] could insert an entry while others search, and
    // building the points draws new line ids from the building.
    if (IsOnThreads()) {
        const auto built = _wayPoints.find(sub->GetUID());
        if (built == _wayPoints.end() || !built->second)
            throw NeedsListOrder();
        return *built->second;
    }
    // For a new UID, operator[] inserts an empty pointer, which is filled at once. Later calls get
    // the same object, so its lines and their ids stay the same.
    std::unique_ptr<CornerWayPoints>& wayPoints = _wayPoints[sub->GetUID()];
    if (!wayPoints)
        wayPoints = std::make_unique<CornerWayPoints>(sub, _building);
    return *wayPoints;
}

std::string GlobalRouter::WhatHidesTheDoors(SubRoom* sub, const Point& pos) const
{
    // The nearest open line of the subroom and the first wall on the way to its centre.
    const Line* nearest = nullptr;
    for (const int goal : sub->GetAllGoalIDs()) {
        AccessPoint* ap = GetAccessPoint(goal);
        if (ap == nullptr || !ap->isInRange(sub->GetUID()) || ap->IsClosed())
            continue;
        // Nearness is measured to the line itself, while the sight line below runs to its centre,
        // where the router aims.
        if (nearest == nullptr || ap->GetNavLine()->DistTo(pos) < nearest->DistTo(pos))
            nearest = ap->GetNavLine();
    }
    std::string text = StringFormat("ERROR:\tGlobalRouter: subroom [%d] of room [%d] has no open door that can be "
                                    "seen from (%f, %f) or from a way point around its corners",
                                    sub->GetSubRoomID(), sub->GetRoomID(), pos.GetX(), pos.GetY());
    // With no open line there is nothing to draw a sight line to, so the report ends here.
    if (nearest == nullptr)
        return text + ": it has no open door at all";
    const Line sight(pos, nearest->GetCentre());
    // Walls of the subroom are tried before those of obstacles. The first one in list order that
    // crosses the sight line is named, which need not be the one closest to the pedestrian.
    for (const Wall& wall : sub->GetAllWalls())
        if (sight.IntersectionWith(wall))
            return text + StringFormat(": the wall (%f, %f)-(%f, %f) hides its nearest door", wall.GetPoint1().GetX(),
                                       wall.GetPoint1().GetY(), wall.GetPoint2().GetX(), wall.GetPoint2().GetY());
    for (const Obstacle* obstacle : sub->GetAllObstacles())
        for (const Wall& wall : obstacle->GetAllWalls())
            if (sight.IntersectionWith(wall))
                return text + StringFormat(": obstacle [%d] (%s) hides its nearest door", obstacle->GetId(),
                                           obstacle->GetCaption().c_str());
    // Reached when neither a subroom wall nor an obstacle wall crosses the sight line.
    return text + ": a help line hides its nearest door";
}
