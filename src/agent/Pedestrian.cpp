/*
 * Holds one pedestrian's state between steps and the small state machines that work on it. A
 * router's choice enters through SetExitIndex and is remembered per subroom, so the room ids have
 * to be current before it is called. SetSmoothTurning only raises a request, which the next
 * GetV0(target) turns into a gradual rotation spread over later calls. Door knowledge is stamped
 * with the clock's time and passes from one pedestrian to another by merging.
 */
#include "agent/Pedestrian.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "geometry/NavLine.h"
#include "agent/Clock.h"
#include "agent/Router.h"


// The old ids start at -1, so the first ChangedSubRoom after the pedestrian is placed reports a
// change.
Pedestrian::Pedestrian()
    : _id(0), _height(160.0), _age(30.0), _mass(1.0), _tau(0.5), _deltaT(0.01), _gender("male"),
      _roomCaption(), _roomID(-1), _subRoomID(-1), _exitIndex(-1), _group(-1), _navLine(nullptr),
      _mentalMap(), _lastE0(0.0, 0.0), _knownDoors(),
      _timeBeforeRerouting(0.0), _timeInJam(0.0), _patienceTime(5.0), _desiredFinalDestination(-1),
      _oldRoomID(-1), _oldSubRoomID(-1), _newOrientationDelay(0), _updateRate(0), _turninAngle(0.0),
      _reroutingEnabled(false), _ignoreNextSmoothTurning(true), _newOrientationFlag(false),
      _router(nullptr), _ellipse()
{
}

Pedestrian::~Pedestrian() = default;

void Pedestrian::SetID(int id) { _id = id; }

void Pedestrian::SetRoomID(int id, const std::string& caption)
{
    _roomID = id;
    _roomCaption = caption;
}
const std::string& Pedestrian::GetRoomCaption() const { return _roomCaption; }

void Pedestrian::SetSubRoomID(int id) { _subRoomID = id; }

void Pedestrian::SetMass(double m) { _mass = m; }

void Pedestrian::SetTau(double tau) { _tau = tau; }

void Pedestrian::Setdt(double dt) { _deltaT = dt; }
double Pedestrian::Getdt() const { return _deltaT; }

void Pedestrian::SetAge(double age) { _age = age; }
double Pedestrian::GetAge() const { return _age; }

void Pedestrian::SetGender(const std::string& gender) { _gender = gender; }
const std::string& Pedestrian::GetGender() const { return _gender; }

void Pedestrian::SetHeight(double height) { _height = height; }
double Pedestrian::GetHeight() const { return _height; }

void Pedestrian::SetGroup(int group) { _group = group; }
int Pedestrian::GetGroup() const { return _group; }

void Pedestrian::SetFinalDestination(int id) { _desiredFinalDestination = id; }
int Pedestrian::GetFinalDestination() const { return _desiredFinalDestination; }

void Pedestrian::SetRouter(Router* r) { _router = r; }
Router* Pedestrian::GetRouter() const { return _router; }

void Pedestrian::SetExitLine(NavLine* exitLine) { _navLine = exitLine; }

int Pedestrian::GetExitIndex() const { return _exitIndex; }
double Pedestrian::GetTimeInJam() const { return _timeInJam; }
std::map<int, NavLineState>& Pedestrian::GetKnownDoors() { return _knownDoors; }
int Pedestrian::DoorKnowledgeCount() const { return static_cast<int>(_knownDoors.size()); }
int Pedestrian::GetDestinationCount() const { return _destinationCount; }

void Pedestrian::SetEllipse(const JEllipse& e) { _ellipse = e; }

void Pedestrian::SetV0Norm(double v0) { _ellipse.SetV0(v0); }

double Pedestrian::GetLargerAxis() const { return _ellipse.GetEA(); }
double Pedestrian::GetSmallerAxis() const { return _ellipse.GetEB(); }

double Pedestrian::GetDistanceToNextTarget() const
{
    if (_navLine == nullptr) {
        Fatal("ERROR: \tPedestrian %d has no exit line", _id);
    }
    return _navLine->DistTo(GetPos());
}

Point Pedestrian::GetV0(const Point& target)
{
    const Point d = (target - GetPos()).Normalized();

    if (_newOrientationFlag) {
        // Both atan2 results lie within pi of zero, so one correction by a full circle is enough
        // to get the shorter way round: 3.0 - (-3.0) = 6.0 becomes about -0.283.
        double angle = std::atan2(d.GetY(), d.GetX()) - std::atan2(_lastE0.GetY(), _lastE0.GetX());
        if (angle <= -3.14159265)
            angle += 6.2831853;
        if (angle >= 3.14159265)
            angle -= 6.2831853;
        _turninAngle = angle;
        _newOrientationFlag = false;
        // Only turns above 1.22 rad (about 70 degrees) are smoothed, over two seconds of steps.
        // With a step of 0.01 s the delay is 200 and the rate 200 / 15 = 13.
        if (std::fabs(angle) > 1.22) {
            _newOrientationDelay = static_cast<int>(2.0 / _deltaT);
            // At least 1, so that a large time step never divides by zero below.
            _updateRate = std::max(1, _newOrientationDelay / 15);
        }
    }

    if (_newOrientationDelay > 0) {
        // With delay 200 and rate 13 this holds at 195, 182, ... 13, which is 15 rotations of a
        // fifteenth each, so the whole angle is covered before the delay runs out.
        if (_newOrientationDelay % _updateRate == 0) {
            const double step = _turninAngle / 15.0;
            _lastE0 = _lastE0.Rotate(std::cos(step), std::sin(step));
        }
        // Counted down once per call, so the turn keeps its planned duration only if GetV0(target)
        // is called once per step. When the count reaches zero, control falls through to the
        // direct direction.
        _newOrientationDelay--;
        if (GetV().Norm() > 0.9) {
            _newOrientationDelay = 0; // fast walkers break off the turn
        } else if (_newOrientationDelay > 0) {
            return _lastE0;
        }
    }

    // Also stored without a turn, because the next smooth turn measures its angle from this
    // direction.
    _lastE0 = d;
    return d;
}

void Pedestrian::SetPhiPed()
{
    const Point& v = GetV();
    // Below this threshold the old orientation stays, which also keeps the division away from a
    // zero norm.
    if (std::fabs(v.GetX()) > 0.001 || std::fabs(v.GetY()) > 0.001) {
        const double norm = v.Norm();
        _ellipse.SetCosPhi(v.GetX() / norm);
        _ellipse.SetSinPhi(v.GetY() / norm);
    }
}

void Pedestrian::SetSmoothTurning(bool smoothTurning)
{
    // Uses up one call whatever its argument, even false.
    if (_ignoreNextSmoothTurning) {
        _ignoreNextSmoothTurning = false;
        return;
    }
    // A turn under way is not restarted. Otherwise the argument replaces the pending request, so
    // false withdraws one not yet taken up by GetV0.
    if (_newOrientationDelay <= 0)
        _newOrientationFlag = smoothTurning;
}

void Pedestrian::SetExitIndex(int i)
{
    _exitIndex = i;
    // Filed under the current subroom; a second choice there overwrites the first, while the
    // destination count still grows.
    _mentalMap[GetUniqueRoomID()] = i;
    ++_destinationCount;
    _lastDestination = i;
}

int Pedestrian::GetNextDestination() const
{
    const auto it = _mentalMap.find(GetUniqueRoomID());
    return it == _mentalMap.end() ? -1 : it->second;
}

int Pedestrian::GetLastDestination() const
{
    return _lastDestination;
}

// The destination count and the last destination survive the clearing.
void Pedestrian::ClearMentalMap()
{
    _mentalMap.clear();
    _exitIndex = -1;
}

// Asking consumes the change: a second call in the same subroom returns false, so two callers
// would take the answer from each other.
bool Pedestrian::ChangedSubRoom()
{
    if (_roomID != _oldRoomID || _subRoomID != _oldSubRoomID) {
        _oldRoomID = _roomID;
        _oldSubRoomID = _subRoomID;
        return true;
    }
    return false;
}

int Pedestrian::FindRoute()
{
    if (_router == nullptr) {
        Fatal("ERROR: \tPedestrian %d has no router", _id);
    }
    return _router->FindExit(this);
}

std::string Pedestrian::GetPath() const
{
    std::string path;
    // The map is sorted by subroom id, so the text does not show the order of visits. Key 2003
    // with exit 7 gives "2:7>"; the subroom part is dropped.
    for (const auto& [uniqueRoomID, exitIndex] : _mentalMap)
        path += StringFormat("%d:%d>", uniqueRoomID / 1000, exitIndex);
    return path;
}

bool Pedestrian::IsFeelingLikeInJam() const { return _timeInJam > _patienceTime; }

void Pedestrian::RerouteIn(double t)
{
    _reroutingEnabled = true;
    _timeBeforeRerouting = t;
}

// Counts down whether or not rerouting is enabled; RerouteIn sets a fresh delay.
void Pedestrian::UpdateReroutingTime() { _timeBeforeRerouting -= _deltaT; }

bool Pedestrian::IsReadyForRerouting() const
{
    return _reroutingEnabled && _timeBeforeRerouting <= 0.0;
}

void Pedestrian::ResetRerouting()
{
    _reroutingEnabled = false;
    _timeBeforeRerouting = -1.0;
}

void Pedestrian::AddKnownClosedDoor(int door)
{
    // The first sighting keeps its stamps; seeing the door again does not renew them.
    if (_knownDoors.count(door) != 0)
        return;
    _knownDoors[door].close(GetGlobalTime());
}

void Pedestrian::MergeKnownClosedDoors(std::map<int, NavLineState>* doorStates)
{
    if (doorStates == nullptr)
        return;
    for (auto& [door, state] : *doorStates) {
        // The share test may reset the other pedestrian's time of information.
        if (!state.isShareable(GetGlobalTime()))
            continue;
        // A merge stamps the information with the current time, so this pedestrian in turn waits
        // before passing it on.
        const auto it = _knownDoors.find(door);
        if (it != _knownDoors.end()) {
            it->second.mergeDoor(state, GetGlobalTime());
        } else {
            // A new entry has closing time 0, so mergeDoor accepts the incoming state.
            NavLineState& fresh = _knownDoors[door];
            if (!fresh.mergeDoor(state, GetGlobalTime()))
                _knownDoors.erase(door);
        }
    }
}

std::set<int> Pedestrian::GetKnownClosedDoors() const
{
    std::set<int> closed;
    for (const auto& [door, state] : _knownDoors) {
        if (state.closed())
            closed.insert(door);
    }
    return closed;
}

double Pedestrian::GetGlobalTime() const { return _clock != nullptr ? _clock->Now() : 0.0; }
