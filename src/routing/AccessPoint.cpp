/*
 * Holds what a router has worked out about one navigation line: its centre, its two subrooms, its
 * neighbours, and per destination a route length and a list of next hops. Nothing is searched
 * here; the router first stores distances and hops, and the getters then answer from these maps.
 * Lines and neighbouring access points are referred to by plain pointers that must outlive this
 * object. Asking for the distance to a destination that was not stored throws, with the state
 * printed by Dump as the message.
 */
#include "routing/AccessPoint.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/FatalError.h"
#include "agent/Pedestrian.h"

// Copies both coordinates at once, so pos may be a local array of the caller. The centre is kept
// as a pair for distanceTo and Dump, and as a Point for distances between two centres.
AccessPoint::AccessPoint(int id, double* pos, double radius)
    : _id(id), _pos{pos[0], pos[1]}, _radius(radius), _centre(pos[0], pos[1])
{
}

AccessPoint::~AccessPoint() = default;

int AccessPoint::GetID() const
{
    return _id;
}

const Point& AccessPoint::GetCentre() const
{
    return _centre;
}

NavLine* AccessPoint::GetNavLine() const
{
    return _navLine;
}

void AccessPoint::SetNavLine(NavLine* line)
{
    _navLine = line;
}

int AccessPoint::IsClosed() const
{
    return _isClosed;
}

void AccessPoint::SetClosed(int closed)
{
    _isClosed = closed;
}

bool AccessPoint::isFinalDestination() const
{
    return _finalDestination;
}

void AccessPoint::setFinalDestination(bool final)
{
    _finalDestination = final;
}

void AccessPoint::setConnectingRooms(int room1, int room2)
{
    _room1 = room1;
    _room2 = room2;
}

int AccessPoint::GetConnectingRoom1() const
{
    return _room1;
}

int AccessPoint::GetConnectingRoom2() const
{
    return _room2;
}

bool AccessPoint::isInRange(int subroomUID) const
{
    // A side without a subroom holds -1, so asking with -1 matches such a line.
    return subroomUID == _room1 || subroomUID == _room2;
}

double AccessPoint::distanceTo(double x, double y) const
{
    return std::sqrt((x - _pos[0]) * (x - _pos[0]) + (y - _pos[1]) * (y - _pos[1]));
}

double AccessPoint::GetDistanceTo(AccessPoint* other) const
{
    return (_centre - other->GetCentre()).Norm();
}

void AccessPoint::AddConnectingAP(AccessPoint* ap)
{
    // Compares ids, so two lines that see each other in more than one subroom are still connected
    // once.
    for (const AccessPoint* known : _connectingAPs) {
        if (known->GetID() == ap->GetID())
            return;
    }
    _connectingAPs.push_back(ap);
}

bool AccessPoint::RemoveConnectingAP(AccessPoint* ap)
{
    // Searches by pointer, unlike AddConnectingAP; the remaining neighbours keep their order.
    const auto it = std::find(_connectingAPs.begin(), _connectingAPs.end(), ap);
    if (it == _connectingAPs.end())
        return false;
    _connectingAPs.erase(it);
    return true;
}

std::vector<AccessPoint*>& AccessPoint::GetConnectingAPs()
{
    return _connectingAPs;
}

void AccessPoint::AddFinalDestination(int dest, double distance)
{
    // Storing a destination again replaces its earlier distance.
    _mapDestToDist[dest] = distance;
}

double AccessPoint::GetDistanceTo(int dest)
{
    // A find, because operator[] would insert an unknown destination with distance 0.
    const auto it = _mapDestToDist.find(dest);
    if (it == _mapDestToDist.end()) {
        // The report is the line and the whole state; the catcher logs it (the last line break
        // is the log's).
        std::ostringstream report;
        report << "No route to host [" << dest << " ]" << std::endl;
        Dump(report);
        std::string text = report.str();
        text.pop_back();
        throw FatalError(text);
    }
    return it->second;
}

void AccessPoint::AddTransitAPsTo(int dest, AccessPoint* ap)
{
    // Destinations are announced once per pedestrian: keep each next hop once, by id.
    std::vector<AccessPoint*>& hops = _navigationGraphTo[dest];
    for (const AccessPoint* known : hops) {
        if (known->GetID() == ap->GetID())
            return;
    }
    hops.push_back(ap);
}

const std::vector<AccessPoint*>& AccessPoint::GetTransitAPsTo(int dest)
{
    // A lookup, not an insertion: the routers ask on threads.
    static const std::vector<AccessPoint*> none;
    const auto it = _navigationGraphTo.find(dest);
    return it == _navigationGraphTo.end() ? none : it->second;
}

int AccessPoint::GetNearestTransitAPTO(int dest)
{
    const std::vector<AccessPoint*>& aps = GetTransitAPsTo(dest);
    if (aps.empty())
        return -1;
    if (aps.size() == 1)
        return aps[0]->GetID();
    int best = aps[0]->GetID();
    // Weighs only the straight distance to each hop, not the rest of the route. Ties go to the hop
    // added first: with hops at 4 m, 3 m and 3 m, the second is returned.
    double bestDist = GetDistanceTo(aps[0]);
    for (size_t i = 1; i < aps.size(); i++) {
        const double dist = GetDistanceTo(aps[i]);
        if (dist < bestDist) {
            bestDist = dist;
            best = aps[i]->GetID();
        }
    }
    return best;
}

void AccessPoint::Dump(std::ostream& out) const
{
    out << " -----------------------" << std::endl;
    out << " ID: " << _id << " centre = [ " << _pos[0] << ", " << _pos[1] << " ]" << std::endl;
    out << " Is Final destination :" << (_finalDestination ? 1 : 0) << std::endl;
    out << " Distance to final destination" << std::endl;
    for (const auto& entry : _mapDestToDist)
        out << " [ " << entry.first << ", " << entry.second << " m ]";
    out << std::endl << std::endl;
    out << " transit to final destination:" << std::endl;
    for (const auto& entry : _mapDestToAp)
        out << " ---> [ " << entry.first << " via " << entry.second << " ]";
    out << std::endl << std::endl;
    out << " connected to aps : ";
    // With a pointer argument this is the centre-to-centre overload, not the destination lookup,
    // which calls Dump itself.
    for (AccessPoint* ap : _connectingAPs)
        out << " [ " << ap->GetID() << " , " << GetDistanceTo(ap) << " m ]";
    out << std::endl << std::endl;
    out << " queue [ ";
    for (const Pedestrian* ped : _transitPedestrians)
        out << " " << ped->GetID();
    out << " ]" << std::endl << std::endl;
    out << " connected to rooms: " << _room1 << " and " << _room2 << std::endl << std::endl;
}
