#ifndef ZEN_ROUTING_GLOBALROUTER_H
#define ZEN_ROUTING_GLOBALROUTER_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "geometry/Point.h"

#include "agent/Router.h"

class AccessPoint;
class CornerWayPoints;
class SubRoom;
class Building;
class Pedestrian;

// Local and global shortest-path router: a visibility graph of all navigation lines, solved once
// with Floyd-Warshall; pedestrians then follow the next hops line by line.
class GlobalRouter : public Router {
public:
    // context: the run's log and random source (not owned, must outlive this).
    explicit GlobalRouter(RunContext& context);
    ~GlobalRouter() override;

    int FindExit(Pedestrian* ped) override;
    void Init(Building* building) override;
    // Its choices read the pedestrian, the building and the graph; on threads, a choice that has
    // to build the way points of a subroom or to report that there is no route is left for the
    // list order.
    bool ChoosesAlone() const override { return true; }

    void FloydWarshall();
    // Appends the node indices of the shortest path from..to (inclusive) to the scratch path.
    void GetPath(int from, int to);
    // The same appended to path, for callers on threads (the scratch path is shared).
    void GetPath(int from, int to, std::vector<int>& path) const;
    // Cheapest visible, open line of the pedestrian's subroom; when it sees none, the first way
    // point around the corners that hide them (CornerWayPoints); -1 if there is none, logged with what
    // hides the doors (the caller takes the pedestrian out, not evacuated).
    int GetBestDefaultRandomExit(Pedestrian* ped);

    // Read access for the quickest path router and for inspection.
    const std::map<int, AccessPoint*>& GetAccessPoints() const;
    AccessPoint* GetAccessPoint(int uniqueID) const; // null when unknown
    int GetIndex(int uniqueID) const;                // -1 when unknown
    int GetUniqueIDOfIndex(int index) const;         // -1 when unknown
    double GetDistance(int fromIndex, int toIndex) const;
    const std::vector<int>& GetScratchPath() const;
    void ClearScratchPath();
    Building* GetBuilding() const;

    // Distance of unreachable pairs: the largest single-precision float.
    static constexpr double INFINITE_DISTANCE = 3.4028234663852886e38;

protected:
    // For the quickest path router: the line choice in sight and round the corners.
    // The cheapest open line of the pedestrian's subroom in sight, else the first way point
    // towards one, set as its exit; -1 (nothing set) when there is neither.
    int ChooseInSight(Pedestrian* ped);
    // True when `from` sees the centre of the access point's line within sub.
    bool Sees(SubRoom* sub, const Point& from, const AccessPoint& ap) const;
    // True when the unique id is that of a way point's help line.
    bool IsWayPoint(int uniqueID) const;
    // The way points of sub, built when first asked (on threads, one not built yet is left for
    // the list order: the building numbers their lines in the order they are built).
    CornerWayPoints& WayPointsOf(SubRoom* sub);
    // The subroom the pedestrian stands in (on threads, an unknown one is left for the list
    // order, where its lookup ends the run).
    SubRoom* SubRoomOf(const Pedestrian* ped) const;

private:
    // The phases of Init, in order.
    // One access point per help line, crossing and transition; returns how many.
    int CreateAccessPoints(Building* building);
    // Distances and connections between the lines of each subroom that see each other.
    void ConnectVisibleLines(Building* building);
    // Every access point's nearest exit (destination -1) and the next access point towards it.
    void AddNearestExits();
    // The same for every final destination the routers were told about.
    void AddAnnouncedDestinations(Building* building);
    // The cheapest open line of sub in range that `from` sees (its unique id, -1 for none), and
    // its cost (metres): the line's distance to the destination plus the way to it.
    int CheapestVisibleGoal(SubRoom* sub, const Point& from, int destination, double& cost);
    // The error message for a pedestrian at pos that can reach no door of sub: names the
    // subroom and what hides its nearest door.
    std::string WhatHidesTheDoors(SubRoom* sub, const Point& pos) const;

    std::vector<std::vector<int>> _pathsMatrix;   // next hop: node before j on the path i -> j
    std::vector<std::vector<double>> _distMatrix; // metres
    std::vector<int> _tmpPedPath;
    std::map<int, int> _map_id_to_index;
    std::map<int, int> _map_index_to_id;
    std::vector<std::unique_ptr<AccessPoint>> _ownedAccessPoints; // owned, in creation order
    std::map<int, AccessPoint*> _accessPoints; // the same by unique line id, not owning
    Building* _building = nullptr;             // not owned
    std::map<int, std::unique_ptr<CornerWayPoints>> _wayPoints; // by subroom uid; built on demand
};

#endif
