/*
 * Keeps one door's state with two stamps: the closing time decides whose knowledge is newer, the
 * information time delays passing it on.
 */
#include "agent/NavLineState.h"

NavLineState::NavLineState() : _open(true), _timeOfClosing(0), _timeOfInformation(0) {}

void NavLineState::close(double t)
{
    _open = false;
    _timeOfClosing = static_cast<int>(t);
    _timeOfInformation = static_cast<int>(t);
}

bool NavLineState::closed() const { return !_open; }

bool NavLineState::isShareable(double t)
{
    if (_timeOfInformation == 0)
        return true;
    // A stamp of 10 blocks sharing up to and including 11.5 s; clearing it lets later calls return
    // at once.
    if (t > _timeOfInformation + 1.5) {
        _timeOfInformation = 0;
        return true;
    }
    return false;
}

bool NavLineState::mergeDoor(NavLineState& other, double t)
{
    if (_timeOfClosing != 0 && _timeOfClosing >= other._timeOfClosing)
        return false;
    _open = other._open;
    _timeOfClosing = other._timeOfClosing;
    _timeOfInformation = static_cast<int>(t);
    return true;
}
