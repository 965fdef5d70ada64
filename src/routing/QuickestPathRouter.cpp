#include "routing/QuickestPathRouter.h"
#include "population/Population.h"

#include <algorithm>
#include <vector>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "base/RunContext.h"
#include "building/Building.h"
#include "building/Crossing.h"
#include "building/Hline.h"
#include "geometry/Line.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "agent/Pedestrian.h"
#include "routing/AccessPoint.h"
#include "routing/CornerWayPoints.h"

namespace {

// A pedestrian this close to a line stands on it (metres): lines with the same subroom on both
// sides, and all other doors.
constexpr double ON_LINE_SAME_SUBROOM = 0.012;
constexpr double ON_LINE_OTHER = 0.017;
// Doors shorter than this (metres) are no first choice in subrooms with more than
// NARROW_DOOR_GOALS goals.
constexpr double NARROW_DOOR_LENGTH = 0.53;
constexpr size_t NARROW_DOOR_GOALS = 10;
// A pedestrian slower than 0.5 m/s at its door queues there (squared speed).
constexpr double QUEUE_SPEED_SQUARE = 0.25;
// Reference pedestrian search: first radius, doubled up to the limit (metres).
constexpr double SEARCH_RADIUS = 3.0;
constexpr double SEARCH_LIMIT = 100.0;
// Pedestrians within this distance of a sight line block it (metres); more than
// BLOCKED_SIGHT of them hide what lies behind.
constexpr double BLOCKING_RADIUS = 0.3;
constexpr int BLOCKED_SIGHT = 4;
// Least relative gains of a switch among next hops and of a redirection in a jam.
constexpr double ROUTE_SWITCH_GAIN = 0.05;
constexpr double REDIRECT_GAIN = 0.01;

constexpr double INF = GlobalRouter::INFINITE_DISTANCE;

// The subrooms on the sides of a line, each at most once; either may be null. A help line lies
// in its one subroom. A help line is never treated as a door.
struct Sides {
    SubRoom* first = nullptr;
    SubRoom* second = nullptr;
};

Sides SidesOf(const NavLine* line)
{
    Sides sides;
    if (const Crossing* door = dynamic_cast<const Crossing*>(line)) {
        sides.first = door->GetSubRoom1();
        sides.second = door->GetSubRoom2();
    } else if (const Hline* hline = dynamic_cast<const Hline*>(line)) {
        sides.first = hline->GetSubRoom();
    }
    if (sides.second == sides.first)
        sides.second = nullptr;
    return sides;
}

// Doors report their state; a help line is always open.
bool IsOpenLine(const NavLine* line)
{
    const Crossing* door = dynamic_cast<const Crossing*>(line);
    return door == nullptr || door->IsOpen();
}

// A help line has its one subroom on both sides.
bool HasSameSubroomOnBothSides(const NavLine* line)
{
    const Crossing* door = dynamic_cast<const Crossing*>(line);
    return door == nullptr || door->GetSubRoom1() == door->GetSubRoom2();
}

// Only doors can be narrow: a help line holds nobody up.
bool IsNarrowDoor(const NavLine* line)
{
    return dynamic_cast<const Crossing*>(line) != nullptr && line->Length() < NARROW_DOOR_LENGTH;
}

bool CrossesAnyWall(const Line& sight, const SubRoom* sub)
{
    for (const Wall& wall : sub->GetAllWalls()) {
        if (sight.IntersectionWith(wall))
            return true;
    }
    return false;
}

// Sum of times, never above infinity.
double Total(double a, double b, double c = 0.0)
{
    return std::min(a + b + c, INF);
}

} // namespace

QuickestPathRouter::QuickestPathRouter(RunContext& context, const Population& population)
    : GlobalRouter(context), _population(population)
{
}

QuickestPathRouter::~QuickestPathRouter() = default;

void QuickestPathRouter::Init(Building* building)
{
    GetContext().Log().Write("INFO:\tInit Quickest Path Router Engine");
    GlobalRouter::Init(building);
    _exits.clear();
    _choices.clear();
    _queues.clear();
    _queuesTime = -1.0;
    for (const auto& entry : GetAccessPoints())
        if (entry.second->isFinalDestination())
            _exits.push_back(entry.first);
    GetContext().Log().Write("INFO:\tDone with Quickest Path Router Engine!");
}

void QuickestPathRouter::BeginPassOnThreads(double now)
{
    _inPass = true;
    _passQueuesRead = false;
    _passTime = now;
    _passCount = CountInBuilding();
    if (now == _queuesTime && _passCount == _queuesCount) {
        _passRead = &_queues;
        return;
    }
    // What the first choice of the list order to read them would count: the routes before any
    // choice of the pass, as no choice before it changes a route.
    _passQueues.clear();
    for (const auto& entry : _queues)
        _passQueues[entry.first];
    FillQueues(_passQueues);
    _passRead = &_passQueues;
}

void QuickestPathRouter::EndPassOnThreads()
{
    if (_inPass && _passRead == &_passQueues && _passQueuesRead) {
        _queues.swap(_passQueues);
        _queuesTime = _passTime;
        _queuesCount = _passCount;
    }
    _inPass = false;
    _passRead = nullptr;
}

int QuickestPathRouter::FindExit(Pedestrian* ped)
{
    SubRoom* sub = SubRoomOf(ped);
    const double now = ped->GetGlobalTime();
    // On threads the map of the choices takes no new pedestrian: its first choice is made in
    // list order.
    auto entry = _choices.find(ped->GetID());
    if (entry == _choices.end()) {
        if (IsOnThreads())
            throw NeedsListOrder();
        entry = _choices.emplace(ped->GetID(), Choice()).first;
    }
    Choice& choice = entry->second;
    const int current = ped->GetExitIndex();
    AccessPoint* currentAp = current == -1 ? nullptr : GetAccessPoint(current);
    const bool aroundCorner = current != -1 && IsWayPoint(current);
    // Pushed out of sight of its line (behind a pillar): look again at once.
    const bool lost = currentAp != nullptr && !aroundCorner && !WayPointsOf(sub).GetPoints().empty() &&
                      !Sees(sub, ped->GetPos(), *currentAp);
    // On a help line of this subroom: on to the next line.
    const bool onHelpLine = currentAp != nullptr && dynamic_cast<const Crossing*>(currentAp->GetNavLine()) == nullptr &&
                            !aroundCorner && currentAp->GetNavLine()->DistTo(ped->GetPos()) < 0.05;
    const bool look = currentAp == nullptr || aroundCorner || lost || onHelpLine ||
                      choice.subroomUID != sub->GetUID() || now >= choice.next;
    if (!look)
        return current;

    const Route best = QuickestRoute(ped, sub, -1);
    if (best.firstHop == -1) {
        // No line in sight: round the corners, as the global router does.
        const int around = ChooseInSight(ped);
        if (around != -1)
            return around;
        return GetBestDefaultRandomExit(ped);
    }
    Route chosen = best;
    if (choice.exit != -1 && best.exit != choice.exit) {
        // The route kept unless the other one is clearly quicker: no flip-flopping in a crowd.
        const Route kept = QuickestRoute(ped, sub, choice.exit);
        if (kept.firstHop != -1 &&
            !(best.time < kept.time * (1.0 - kSwitchShare) && best.time < kept.time - kSwitchTime))
            chosen = kept;
    }
    choice.exit = chosen.exit;
    choice.subroomUID = sub->GetUID();
    choice.next = now + kInterval;
    if (chosen.firstHop != current) {
        ped->SetExitIndex(chosen.firstHop);
        ped->SetExitLine(GetAccessPoint(chosen.firstHop)->GetNavLine());
    }
    return chosen.firstHop;
}

int QuickestPathRouter::GetChosenExit(const Pedestrian* ped) const
{
    const auto it = _choices.find(ped->GetID());
    return it == _choices.end() ? -1 : it->second.exit;
}

QuickestPathRouter::Route QuickestPathRouter::QuickestRoute(Pedestrian* ped, SubRoom* sub, int onlyExit)
{
    QueuesAt(ped->GetGlobalTime());
    const Point& pos = ped->GetPos();
    const int goal = ped->GetFinalDestination();
    Route best;
    for (const int line : sub->GetAllGoalIDs()) {
        AccessPoint* ap = GetAccessPoint(line);
        if (ap == nullptr || !ap->isInRange(sub->GetUID()) || ap->IsClosed() || !IsOpenLine(ap->GetNavLine()))
            continue;
        // A help line it stands on is behind it.
        if (dynamic_cast<const Crossing*>(ap->GetNavLine()) == nullptr && ap->GetNavLine()->DistTo(pos) < 0.05)
            continue;
        if (!Sees(sub, pos, *ap))
            continue;
        for (const int exit : _exits) {
            if (onlyExit != -1 && exit != onlyExit)
                continue;
            if (goal != -1) {
                const Transition* door = dynamic_cast<const Transition*>(GetAccessPoint(exit)->GetNavLine());
                if (door == nullptr || door->GetID() != goal)
                    continue;
            }
            const double time = RouteTime(ped, pos, line, exit);
            // Strictly quicker wins: ties go to the first line and exit met.
            if (time < best.time) {
                best.firstHop = line;
                best.exit = exit;
                best.time = time;
            }
        }
    }
    return best;
}

double QuickestPathRouter::RouteTime(Pedestrian* ped, const Point& pos, int firstHop, int exit)
{
    const int from = GetIndex(firstHop);
    const int to = GetIndex(exit);
    const double speed = ped->GetV0Norm();
    if (from == -1 || to == -1 || !(speed > 0.0) || GetDistance(from, to) >= INF)
        return INF;
    const Queues& queues = QueuesAt(ped->GetGlobalTime());
    std::vector<int> path;
    GetPath(from, to, path);
    double walked = (pos - GetAccessPoint(firstHop)->GetCentre()).Norm();
    double wait = WaitAt(queues, firstHop, walked);
    for (size_t k = 1; k < path.size(); ++k) {
        walked += GetDistance(path[k - 1], path[k]);
        wait += WaitAt(queues, GetUniqueIDOfIndex(path[k]), walked);
    }
    return Total(walked / speed, wait);
}

const QuickestPathRouter::Queues& QuickestPathRouter::QueuesAt(double now)
{
    if (_inPass) {
        _passQueuesRead.store(true, std::memory_order_relaxed);
        return *_passRead;
    }
    const size_t count = CountInBuilding();
    if (now == _queuesTime && count == _queuesCount)
        return _queues;
    _queuesTime = now;
    _queuesCount = count;
    FillQueues(_queues);
    return _queues;
}

size_t QuickestPathRouter::CountInBuilding() const
{
    return _population.Members().Size();
}

void QuickestPathRouter::FillQueues(Queues& queues) const
{
    for (auto& entry : queues)
        entry.second.clear();
    for (const Pedestrian* other : _population.Members().All()) {
        const int line = other->GetExitIndex();
        AccessPoint* ap = line == -1 ? nullptr : GetAccessPoint(line);
        if (ap != nullptr)
            queues[line].push_back((other->GetPos() - ap->GetCentre()).Norm());
    }
    for (auto& entry : queues)
        std::sort(entry.second.begin(), entry.second.end());
}

double QuickestPathRouter::WaitAt(const Queues& queues, int door, double distance) const
{
    AccessPoint* ap = GetAccessPoint(door);
    // Help lines hold nobody up.
    if (ap == nullptr || dynamic_cast<const Crossing*>(ap->GetNavLine()) == nullptr)
        return 0.0;
    const auto it = queues.find(door);
    if (it == queues.end())
        return 0.0;
    const double before = static_cast<double>(
        std::lower_bound(it->second.begin(), it->second.end(), distance) - it->second.begin());
    const double capacity = kSpecificFlow * ap->GetNavLine()->Length();
    return capacity > 0.0 ? before / capacity : INF;
}

int QuickestPathRouter::FindExitLineByLine(Pedestrian* ped)
{
    const int next = FindNextExit(ped);
    if (next == -1)
        return -1;
    const int chosen = ped->GetExitIndex();
    if (ped->IsFeelingLikeInJam()) {
        Redirect(ped);
        ped->ResetTimeInJam();
    } else if (ped->IsReadyForRerouting()) {
        Redirect(ped);
        ped->ResetRerouting();
    } else {
        ped->UpdateReroutingTime();
    }
    // A redirection replaces the line choice: then the result is the exit the pedestrian now
    // heads for, as callers expect of a route.
    return ped->GetExitIndex() != chosen ? ped->GetExitIndex() : next;
}

int QuickestPathRouter::FindNextExit(Pedestrian* ped)
{
    Building* building = GetBuilding();
    SubRoom* sub = building->GetRoom(ped->GetRoomID())->GetSubRoom(ped->GetSubRoomID());
    const std::vector<int>& goals = sub->GetAllGoalIDs();
    const Point& pos = ped->GetPos();

    // Standing on a line: go on to its quickest next hop if that lies in this subroom.
    for (const int goal : goals) {
        AccessPoint* ap = GetAccessPoint(goal);
        if (ap == nullptr)
            continue;
        const NavLine* line = ap->GetNavLine();
        const double onLine = HasSameSubroomOnBothSides(line) ? ON_LINE_SAME_SUBROOM : ON_LINE_OTHER;
        if (line->DistTo(pos) > onLine)
            continue;
        int hop = GetQuickestRoute(ped, ap);
        if (hop == -1)
            hop = goal;
        AccessPoint* hopAp = GetAccessPoint(hop);
        if (hopAp != nullptr && hopAp->isInRange(sub->GetUID())) {
            ped->SetExitIndex(hop);
            ped->SetExitLine(hopAp->GetNavLine());
            ped->SetSmoothTurning(true);
            return hop;
        }
        if (ped->GetNextDestination() != -1)
            return ped->GetNextDestination();
        ped->SetExitIndex(goal);
        ped->SetExitLine(ap->GetNavLine());
        ped->SetSmoothTurning(true);
        return goal;
    }

    if (ped->GetNextDestination() != -1)
        return ped->GetNextDestination();

    // First choice: the cheapest open line of this subroom in plain sight.
    int best = -1;
    double bestCost = INF;
    for (const int goal : goals) {
        AccessPoint* ap = GetAccessPoint(goal);
        if (ap == nullptr || !ap->isInRange(sub->GetUID()))
            continue;
        const NavLine* line = ap->GetNavLine();
        if (!IsOpenLine(line))
            continue;
        if (IsNarrowDoor(line) && goals.size() > NARROW_DOOR_GOALS)
            continue;
        const Line sight((line->GetPoint1() + line->GetPoint2()) * 0.5, pos);
        if (CrossesAnyWall(sight, sub))
            continue;
        bool hidden = false;
        for (const int other : goals) {
            AccessPoint* otherAp = GetAccessPoint(other);
            if (other != goal && otherAp != nullptr && sight.IntersectionWith(*otherAp->GetNavLine())) {
                hidden = true;
                break;
            }
        }
        if (hidden)
            continue;
        const double cost =
            ap->GetDistanceTo(ped->GetFinalDestination()) + ap->distanceTo(pos.GetX(), pos.GetY());
        if (cost < bestCost) {
            best = goal;
            bestCost = cost;
        }
    }
    if (best != -1) {
        ped->SetExitIndex(best);
        ped->SetSmoothTurning(true);
        ped->SetExitLine(GetAccessPoint(best)->GetNavLine());
        return best;
    }

    GetContext().Log().Write("WARNING: GlobalRouter: best AP could not be identified for pedestrian %d in "
               "room/subroom [%s] %d/%d \n",
               ped->GetID(), building->GetRoom(ped->GetRoomID())->GetCaption().c_str(), ped->GetRoomID(),
               ped->GetSubRoomID());
    GetContext().Log().Write("WARNING: GlobalRouter: There are no exit in the sight range");
    const int fallback = GetBestDefaultRandomExit(ped);
    if (fallback == -1)
        return -1; // no route at all: the pedestrian is taken out
    // The default choice has set the pedestrian's exit: it walks there and the run goes on.
    GetContext().Log().Write("WARNING: GlobalRouter: I am choosing a random one [ %d ]", fallback);
    return fallback;
}

int QuickestPathRouter::GetQuickestRoute(Pedestrian* ped, AccessPoint* ap)
{
    const int dest = ped->GetFinalDestination();
    const int nearest = ap->GetNearestTransitAPTO(dest);
    const std::vector<AccessPoint*>& hops = ap->GetTransitAPsTo(dest);
    if (hops.size() <= 1)
        return nearest;

    const Point& pos = ped->GetPos();
    const double speed = ped->GetV().Norm();
    int best = -1;
    double bestTime = INF;
    double currentTime = INF;
    for (AccessPoint* hop : hops) {
        Pedestrian* ref = nullptr;
        int state = 0;
        SelectReferencePedestrian(ped, &ref, hop->GetID(), &state);
        const double rest = TravelTime(hop->GetDistanceTo(dest), speed);
        double time = INF;
        if (state == 0) {
            time = Total(TravelTime((pos - hop->GetCentre()).Norm(), speed), rest);
        } else if (state == 1) {
            time = Total(TravelTime((pos - ref->GetPos()).Norm(), speed),
                         TravelTime((ref->GetPos() - hop->GetCentre()).Norm(), ref->GetV().Norm()), rest);
        }
        if (time < bestTime) {
            best = hop->GetID();
            bestTime = time;
        }
        if (hop->GetID() == nearest)
            currentTime = time;
    }
    if (best == nearest || best == -1)
        return nearest;
    return RelativeGain(currentTime, bestTime) >= ROUTE_SWITCH_GAIN ? best : nearest;
}

double QuickestPathRouter::GetEstimatedTravelTimeVia(Pedestrian* ped, int exitID)
{
    AccessPoint* ap = GetAccessPoint(exitID);
    if (ap == nullptr)
        return INF;
    Pedestrian* ref = nullptr;
    int state = 0;
    SelectReferencePedestrian(ped, &ref, exitID, &state);
    const Point& pos = ped->GetPos();
    const double desired = ped->GetV0Norm();
    const double dist = ap->GetDistanceTo(ped->GetFinalDestination());
    if (state == 0)
        return Total(TravelTime((pos - ap->GetCentre()).Norm(), desired), TravelTime(dist, desired));
    if (state == 1)
        return Total(TravelTime((pos - ref->GetPos()).Norm(), desired),
                     TravelTime((ref->GetPos() - ap->GetCentre()).Norm(), ref->GetV().Norm()),
                     TravelTime(dist, ped->GetV().Norm()));
    return INF;
}

void QuickestPathRouter::SelectReferencePedestrian(Pedestrian* ped, Pedestrian** ref, int exitID, int* state)
{
    *ref = nullptr;
    *state = 0;
    AccessPoint* ap = GetAccessPoint(exitID);
    if (ap == nullptr) {
        *state = 2;
        return;
    }
    NavLine* line = ap->GetNavLine();
    const Sides sides = SidesOf(line);
    const Point centre = line->GetCentre();
    const Point& pos = ped->GetPos();

    std::vector<Pedestrian*> queue; // grows as needed
    for (double radius = SEARCH_RADIUS; radius <= SEARCH_LIMIT; radius *= 2.0) {
        queue.clear();
        for (SubRoom* sub : {sides.first, sides.second}) {
            if (sub == nullptr)
                continue;
            for (Pedestrian* other : _population.Members().Of(*sub)) {
                if (other->GetExitIndex() == exitID && other->GetV().NormSquare() < QUEUE_SPEED_SQUARE &&
                    (other->GetPos() - centre).NormSquare() < radius * radius)
                    queue.push_back(other);
            }
        }
        if (queue.empty()) {
            *state = GetObstaclesCountBetween(pos, centre, line, ped->GetID(), -1) > BLOCKED_SIGHT ? 2 : 0;
            return;
        }
        double bestDistSquare = INF;
        for (Pedestrian* other : queue) {
            if (GetObstaclesCountBetween(pos, other->GetPos(), line, ped->GetID(), other->GetID()) > BLOCKED_SIGHT)
                continue;
            const double distSquare = (other->GetPos() - pos).NormSquare();
            if (distSquare < bestDistSquare) {
                bestDistSquare = distSquare;
                *ref = other;
                *state = 1;
            }
        }
        if (*ref != nullptr)
            return;
    }
    *ref = nullptr;
    *state = 2;
}

int QuickestPathRouter::GetObstaclesCountBetween(const Point& a, const Point& b, NavLine* line, int id1, int id2)
{
    const Sides sides = SidesOf(line);
    const Line sight(a, b);
    int count = 0;
    for (SubRoom* sub : {sides.first, sides.second}) {
        if (sub == nullptr)
            continue;
        for (const Pedestrian* other : _population.Members().Of(*sub)) {
            if (other->GetID() == id1 || other->GetID() == id2 || other->GetExitIndex() == line->GetUniqueID())
                continue;
            if (sight.IntersectionWithCircle(other->GetPos(), BLOCKING_RADIUS) && ++count > BLOCKED_SIGHT)
                return count;
        }
    }
    return count;
}

void QuickestPathRouter::Redirect(Pedestrian* ped)
{
    Building* building = GetBuilding();
    Room* room = building->GetRoom(ped->GetRoomID());
    SubRoom* sub = room->GetSubRoom(ped->GetSubRoomID());
    const int current = ped->GetExitIndex();
    const Point& pos = ped->GetPos();

    const int dest = ped->GetFinalDestination();
    int best = -1;
    double bestTime = INF;
    double currentTime = INF;
    for (const int exitID : room->GetAllTransitionsIDs()) {
        AccessPoint* ap = GetAccessPoint(exitID);
        // Only exits of the pedestrian's own subroom: the building update moves a pedestrian on
        // only through its exit line, so one sent to an exit seen through a crossing would leave
        // its subroom "via unknown exit".
        if (ap == nullptr || !ap->isFinalDestination() || !ap->isInRange(sub->GetUID()))
            continue;
        // A pedestrian with a goal leaves only through it: any other exit would take it out of
        // the building short of its goal.
        const Transition* exit = dynamic_cast<const Transition*>(ap->GetNavLine());
        if (dest != -1 && (exit == nullptr || exit->GetID() != dest))
            continue;
        if (CrossesAnyWall(Line(ap->GetNavLine()->GetCentre(), pos), sub))
            continue;
        const double time = GetEstimatedTravelTimeVia(ped, exitID);
        if (bestTime > time) {
            best = exitID;
            bestTime = time;
        }
        if (exitID == current)
            currentTime = time;
    }
    if (best == -1 || best == current || !(RelativeGain(currentTime, bestTime) > REDIRECT_GAIN))
        return;
    ped->SetExitIndex(best);
    ped->SetExitLine(GetAccessPoint(best)->GetNavLine());
}

double QuickestPathRouter::gain(double t)
{
    return 1.0 / t;
}

double QuickestPathRouter::CBA(double a, double b)
{
    return (b - a) / (a + b);
}

double QuickestPathRouter::RelativeGain(double tCur, double tNew)
{
    // A zero time has an infinite gain: it beats any positive time and ties with another zero.
    if (tNew <= 0.0)
        return tCur <= 0.0 ? 0.0 : 1.0;
    if (tCur <= 0.0)
        return -1.0;
    return CBA(gain(tCur), gain(tNew));
}

double QuickestPathRouter::TravelTime(double distance, double speed)
{
    if (distance == 0.0)
        return 0.0;
    if (!(speed > 0.0) || !(distance > 0.0))
        return INF;
    return std::min(distance / speed, INF);
}
