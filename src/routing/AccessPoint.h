#ifndef ZEN_ROUTING_ACCESSPOINT_H
#define ZEN_ROUTING_ACCESSPOINT_H

#include <iosfwd>
#include <map>
#include <vector>

#include "geometry/Point.h"

class NavLine;
class Pedestrian;

// A node of the global router's graph: one navigation line (door or help line) with its
// shortest-path distances and next hops towards the nearest exit (destination -1) and towards
// every announced final destination.
class AccessPoint {
public:
    // id: unique line id; pos: centre of the line (x, y in metres); radius: range radius (metres, >= 0)
    AccessPoint(int id, double* pos, double radius = 0.3);
    virtual ~AccessPoint();

    int GetID() const;
    const Point& GetCentre() const;
    NavLine* GetNavLine() const;
    void SetNavLine(NavLine* line);

    int IsClosed() const;
    void SetClosed(int closed);
    bool isFinalDestination() const;
    void setFinalDestination(bool final);

    // UIDs of the subrooms the line connects, -1 where none.
    void setConnectingRooms(int room1, int room2);
    int GetConnectingRoom1() const;
    int GetConnectingRoom2() const;
    // True if the subroom UID is one of the two connected subrooms.
    bool isInRange(int subroomUID) const;

    // Euclidean distance from the centre to (x, y), metres.
    double distanceTo(double x, double y) const;
    // Distance between the two centres, metres.
    double GetDistanceTo(AccessPoint* other) const;

    void AddConnectingAP(AccessPoint* ap);
    // false when ap is not connected (nothing changes).
    bool RemoveConnectingAP(AccessPoint* ap);
    std::vector<AccessPoint*>& GetConnectingAPs();

    // Shortest-path length (metres) to a destination; -1 is the nearest exit.
    void AddFinalDestination(int dest, double distance);
    // An unknown destination is fatal: the error's message is the whole state (Dump).
    double GetDistanceTo(int dest);
    // Whether the distance to the destination is known.
    bool HasDistanceTo(int dest) const { return _mapDestToDist.count(dest) != 0; }

    // Appends unless an access point with the same id is already listed for dest.
    void AddTransitAPsTo(int dest, AccessPoint* ap);
    const std::vector<AccessPoint*>& GetTransitAPsTo(int dest);
    // Id of the next access point towards dest nearest to this one, -1 if there is none.
    int GetNearestTransitAPTO(int dest = -1);

    // Prints the whole state to out.
    void Dump(std::ostream& out) const;

private:
    int _id;
    double _pos[2];
    double _radius; // metres
    bool _finalDestination = false;
    int _room1 = -1;
    int _room2 = -1;
    Point _centre;
    NavLine* _navLine = nullptr; // not owned
    std::vector<Pedestrian*> _transitPedestrians; // not owned
    int _isClosed = 0;
    std::vector<AccessPoint*> _connectingAPs; // not owned
    std::map<int, int> _mapDestToAp;
    std::map<int, double> _mapDestToDist;
    std::map<int, std::vector<AccessPoint*>> _navigationGraphTo; // entries not owned, no duplicates
};

#endif
