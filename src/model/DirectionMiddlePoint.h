#ifndef ZEN_MODEL_DIRECTIONMIDDLEPOINT_H
#define ZEN_MODEL_DIRECTIONMIDDLEPOINT_H

#include "model/DirectionStrategy.h"

// Aims at the middle of the exit line (exit strategy 1).
class DirectionMiddlePoint : public DirectionStrategy {
public:
    Point GetTarget(Room* room, Pedestrian* ped) const override;
};

#endif
