#ifndef ZEN_ROUTING_DIRECTIONMIDDLEPOINT_H
#define ZEN_ROUTING_DIRECTIONMIDDLEPOINT_H

#include "routing/DirectionStrategy.h"

// Aims at the middle of the exit line (exit strategy 1).
class DirectionMiddlePoint : public DirectionStrategy {
public:
    Point GetTarget(Room* room, Pedestrian* ped) const override;
};

#endif
