#ifndef ZEN_MODEL_DIRECTIONMINSEPERATIONSHORTERLINE_H
#define ZEN_MODEL_DIRECTIONMINSEPERATIONSHORTERLINE_H

#include "model/DirectionStrategy.h"

// Aims at the nearest point of the exit line shortened by 0.2 m at each end (exit strategy 3).
class DirectionMinSeperationShorterLine : public DirectionStrategy {
public:
    Point GetTarget(Room* room, Pedestrian* ped) const override;
};

#endif
