#ifndef ZEN_MODEL_DIRECTIONSTRATEGY_H
#define ZEN_MODEL_DIRECTIONSTRATEGY_H

#include "geometry/Point.h"

class Pedestrian;
class Room;

// Turns a pedestrian's exit line into the one point the force model drives it towards.
// The exit line must be set (the router sets it before the force model asks).
class DirectionStrategy {
public:
    virtual ~DirectionStrategy() = default;
    // room: passed by the caller, not used by the strategies; ped: not owned.
    virtual Point GetTarget(Room* room, Pedestrian* ped) const = 0;
};

#endif
