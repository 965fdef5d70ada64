#ifndef ZEN_DRIVER_STANDSTILLWATCH_H
#define ZEN_DRIVER_STANDSTILLWATCH_H

#include <unordered_map>

#include "geometry/Point.h"

class Building;
class OutputHandler;
class Population;

// Notices pedestrians that stand still with their target in sight: one that has not moved more
// than kBodyLength in kTime while it sees the centre of its exit line (no wall, obstacle or other
// pedestrian's body between) gets one WARNING line with its id, position and target, once per pedestrian. A
// pedestrian still waiting for its pre-movement time is not watched.
class StandStillWatch {
public:
    static constexpr double kBodyLength = 0.5; // metres
    static constexpr double kTime = 30.0;      // seconds

    // Looks at every pedestrian of the population in the building at simulated time now (s);
    // the warnings go to log.
    void Check(OutputHandler& log, const Building& building, const Population& population, double now);
    // Warnings written so far.
    int GetWarnings() const { return _warnings; }

private:
    struct State {
        Point anchor;     // where the pedestrian last was farther than kBodyLength away
        double since = 0; // s, when it was there
        bool warned = false;
        double lastLook = -1e300; // s, when its sight of the target was last looked at
    };
    std::unordered_map<int, State> _states; // by pedestrian id
    int _warnings = 0;
};

#endif
