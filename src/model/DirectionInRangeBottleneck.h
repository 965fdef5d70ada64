#ifndef ZEN_MODEL_DIRECTIONINRANGEBOTTLENECK_H
#define ZEN_MODEL_DIRECTIONINRANGEBOTTLENECK_H

#include "model/DirectionStrategy.h"

// Aims straight ahead at the exit line when the foot of the perpendicular lies on it, shortened by
// 0.05 m at each end; otherwise at its middle (exit strategy 4).
class DirectionInRangeBottleneck : public DirectionStrategy {
public:
    Point GetTarget(Room* room, Pedestrian* ped) const override;
};

#endif
