#ifndef ZEN_MODEL_DIRECTIONMINSEPERATION_H
#define ZEN_MODEL_DIRECTIONMINSEPERATION_H

#include "model/DirectionStrategy.h"

// Aims at the point of the exit line nearest to the pedestrian (exit strategy 2).
class DirectionMinSeperation : public DirectionStrategy {
public:
    Point GetTarget(Room* room, Pedestrian* ped) const override;
};

#endif
