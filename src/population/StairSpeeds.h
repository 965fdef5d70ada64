#ifndef ZEN_POPULATION_STAIRSPEEDS_H
#define ZEN_POPULATION_STAIRSPEEDS_H

#include <string>

class Building;
class Population;

namespace tinyxml2 {
class XMLElement;
}

// Stairs that slow walkers. Switched on in the input files, for every stair of the run by the
// persons file's element <stairs up_factor="…" down_factor="…"/> (both optional, defaults
// below), for one stair by the attributes up_factor and down_factor of its subroom element in
// the geometry file, and for one person by the attributes stair_up and stair_down (m/s) of its
// person element. On a stair that slows, a pedestrian's desired speed is its level desired
// speed times the stair's factor for its direction of travel (up when its target lies towards
// the stair's up point), or its own stair speed; back on the level it is its level speed again.
class StairSpeeds {
public:
    // The defaults of the factors are Stair::kDefaultUpFactor and kDefaultDownFactor.
    // Reads the persons file (root; file for the messages) after the distribution: the run's
    // factors go to every stair without its own, the person speeds to their pedestrians. Fatal
    // on a value out of range. Returns true when some stair or person slows walkers.
    static bool Read(const tinyxml2::XMLElement* root, const std::string& file, Building* building,
                     Population& population);
    // Once per step, before the motion: sets every pedestrian's desired speed for where it is.
    static void Apply(const Building& building, Population& population);
};

#endif
