#ifndef ZEN_AGENT_PEDESTRIAN_H
#define ZEN_AGENT_PEDESTRIAN_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "geometry/JEllipse.h"
#include "geometry/Point.h"
#include "agent/NavLineState.h"

class NavLine;
class Clock;
class Router;

// The agent record: identity, attributes, location, route, body and the bookkeeping of
// routing (mental map, destination history, door knowledge, jam and rerouting counters).
// Created by the distributor, then owned and deleted by the population.
class Pedestrian {
public:
    Pedestrian();
    Pedestrian(const Pedestrian&) = delete;
    Pedestrian& operator=(const Pedestrian&) = delete;
    virtual ~Pedestrian();

    // Plain accessors; the ones the force model reads for every neighbour pair are inline.
    void SetID(int id);
    int GetID() const { return _id; }
    // id: room index; caption: the room's caption
    void SetRoomID(int id, const std::string& caption);
    int GetRoomID() const { return _roomID; }
    void SetSubRoomID(int id);
    int GetSubRoomID() const { return _subRoomID; }
    // m: kg
    void SetMass(double m);
    double GetMass() const { return _mass; }
    // tau: relaxation time (s, > 0)
    void SetTau(double tau);
    double GetTau() const { return _tau; }
    // dt: simulation time step (s, > 0)
    void Setdt(double dt);
    double Getdt() const;
    // age: years
    void SetAge(double age);
    double GetAge() const;
    void SetGender(const std::string& gender);
    const std::string& GetGender() const;
    // height: cm
    void SetHeight(double height);
    double GetHeight() const;
    void SetGroup(int group);
    int GetGroup() const;
    // id: transition id of the final goal, -1 for the nearest outside exit
    void SetFinalDestination(int id);
    int GetFinalDestination() const;
    // r: not owned
    void SetRouter(Router* r);
    Router* GetRouter() const;
    // exitLine: not owned
    void SetExitLine(NavLine* exitLine);
    NavLine* GetExitLine() const { return _navLine; }
    int GetExitIndex() const;
    double GetTimeInJam() const;
    std::map<int, NavLineState>& GetKnownDoors();
    int DoorKnowledgeCount() const;
    int GetDestinationCount() const;
    const std::string& GetRoomCaption() const;

    // Body, position, velocity and desired speed (all kept in the ellipse).
    void SetEllipse(const JEllipse& e);
    const JEllipse& GetEllipse() const { return _ellipse; }
    // pos: metres
    void SetPos(const Point& pos) { _ellipse.SetCenter(pos); }
    const Point& GetPos() const { return _ellipse.GetCenter(); }
    // v: m/s
    void SetV(const Point& v) { _ellipse.SetV(v); }
    const Point& GetV() const { return _ellipse.GetV(); }
    // v0: desired speed (m/s, > 0)
    void SetV0Norm(double v0);
    double GetV0Norm() const { return _ellipse.GetV0(); }
    // The stored desired direction (unit vector), without update.
    const Point& GetV0() const { return _lastE0; }
    // Desired direction towards target (metres), with smooth turning; stored for the next step.
    Point GetV0(const Point& target);
    double GetLargerAxis() const;
    double GetSmallerAxis() const;
    // Distance from the position to the exit line (metres); requires an exit line.
    double GetDistanceToNextTarget() const;
    // roomID * 1000 + subRoomID.
    int GetUniqueRoomID() const { return _roomID * 1000 + _subRoomID; }

    // Orientation from the velocity; a standing pedestrian keeps its orientation.
    void SetPhiPed();
    // Requests a smooth turn at the next GetV0(target); the first request is ignored.
    void SetSmoothTurning(bool smoothTurning);

    // Route bookkeeping.
    void SetExitIndex(int i);
    int GetNextDestination() const;
    int GetLastDestination() const;
    void ClearMentalMap();
    bool ChangedSubRoom();
    // Asks the router (must be set) for the next exit; returns the exit index or -1.
    int FindRoute();
    // Text of the mental map: "room:exit>" per entry.
    std::string GetPath() const;

    // Congestion and rerouting.
    void UpdateTimeInJam() { _timeInJam += _deltaT; }
    void ResetTimeInJam() { _timeInJam = 0.0; }
    // The end of a step: the new position and velocity; the time in a jam grows below 0.1 m/s
    // and starts again above.
    void Move(const Point& pos, const Point& v)
    {
        if (v.Norm() < 0.1)
            UpdateTimeInJam();
        else
            ResetTimeInJam();
        SetPos(pos);
        SetV(v);
    }
    bool IsFeelingLikeInJam() const;
    // t: seconds until rerouting
    void RerouteIn(double t);
    void UpdateReroutingTime();
    bool IsReadyForRerouting() const;
    void ResetRerouting();

    // Door knowledge.
    void AddKnownClosedDoor(int door);
    // Merges another pedestrian's knowledge (its states may be updated by the share test).
    void MergeKnownClosedDoors(std::map<int, NavLineState>* doorStates);
    std::set<int> GetKnownClosedDoors() const;

    // The simulated time of the run this pedestrian belongs to (s): its population's clock, 0
    // before the pedestrian joins a population.
    void SetClock(const Clock* clock) { _clock = clock; }
    // Pre-movement (response) time (s, >= 0): the pedestrian stands until its clock reaches it.
    void SetPremovementTime(double t) { _premovement = t; }
    double GetPremovementTime() const { return _premovement; }
    // Own desired speeds on stairs (m/s, > 0), up and down; -1 where none is given.
    void SetStairSpeeds(double up, double down) { _stairUp = up; _stairDown = down; }
    double GetStairUpSpeed() const { return _stairUp; }
    double GetStairDownSpeed() const { return _stairDown; }
    // The desired speed on the level (m/s) while a stair has replaced it; -1 on the level.
    void SetLevelV0(double v0) { _levelV0 = v0; }
    double GetLevelV0() const { return _levelV0; }
    bool IsWaiting() const { return _premovement > 0.0 && GetGlobalTime() < _premovement; }
    double GetGlobalTime() const;

    // Removal other than through an exit: whoever finds the reason marks the pedestrian, its
    // population removes it at the end of the update (Population::RemoveScheduled).
    void ScheduleRemoval() { _scheduledForRemoval = true; }
    bool IsScheduledForRemoval() const { return _scheduledForRemoval; }

    // Where the building update last found the pedestrian inside the outline of its subroom
    // (metres): the start of the path by which it leaves that subroom. Recorded for its current
    // subroom; LastInside is false when none is recorded for that subroom.
    void SetLastInside(const Point& pos)
    {
        _lastInside = pos;
        _lastInsideSubRoom = GetUniqueRoomID();
        _hasLastInside = true;
    }
    bool LastInside(Point& pos) const
    {
        if (!_hasLastInside || _lastInsideSubRoom != GetUniqueRoomID())
            return false;
        pos = _lastInside;
        return true;
    }

    // Membership of the subroom its ids name, kept by its population: the entry stamp grows with
    // every entry into a subroom, so those in one subroom are listed in the order they came in;
    // 0 while it stands in no subroom. The rank is its place in the population's last listing
    // (-1 for none), which the next listing starts from.
    void SetSubRoomEntry(unsigned long long stamp) { _subRoomEntry = stamp; }
    unsigned long long GetSubRoomEntry() const { return _subRoomEntry; }
    void SetListedRank(long rank) { _listedRank = rank; }
    long GetListedRank() const { return _listedRank; }

private:
    int _id;
    double _height; // cm
    double _age;    // years
    double _mass;   // kg
    double _tau;    // s
    double _deltaT; // s
    std::string _gender;
    std::string _roomCaption;
    int _roomID;
    int _subRoomID;
    int _exitIndex;
    int _group;
    NavLine* _navLine;                     // current exit line, not owned
    std::map<int, int> _mentalMap;         // unique subroom id -> exit index chosen there
    int _destinationCount = 0;             // exit indices set so far
    int _lastDestination = -1;             // the last exit index set, -1 before the first
    Point _lastE0;                         // desired direction, kept for smooth turning
    std::map<int, NavLineState> _knownDoors; // door unique id -> known state
    double _timeBeforeRerouting; // s
    double _timeInJam;           // s
    double _patienceTime;        // s
    int _desiredFinalDestination;
    int _oldRoomID;
    int _oldSubRoomID;
    int _newOrientationDelay; // remaining steps of a smooth turn
    int _updateRate;          // a smooth turn rotates every this many steps
    double _turninAngle;      // rad
    bool _reroutingEnabled;
    bool _ignoreNextSmoothTurning;
    bool _newOrientationFlag;
    Router* _router; // not owned
    JEllipse _ellipse;
    const Clock* _clock = nullptr; // not owned
    bool _scheduledForRemoval = false;
    unsigned long long _subRoomEntry = 0; // entry stamp, 0: in no subroom
    long _listedRank = -1;                // place in the last listing, -1: none
    double _premovement = 0.0;     // s
    double _stairUp = -1.0;        // m/s
    double _stairDown = -1.0;      // m/s
    double _levelV0 = -1.0;        // m/s
    Point _lastInside;             // metres
    int _lastInsideSubRoom = 0;    // unique subroom id it was recorded for
    bool _hasLastInside = false;
};

#endif
