#ifndef ZEN_DRIVER_STANDSTILLWATCH_H
#define ZEN_DRIVER_STANDSTILLWATCH_H

#include <cstddef>
#include <unordered_map>
#include <vector>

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
        double lastLook = -1e300; // s, when its sight of the target was last looked at
        bool warned = false;
        bool known = false; // in _byId: the pedestrian has been seen
    };
    // The state of pedestrian id, null before it was first seen.
    State* Find(int id);
    // The state of pedestrian id, created (known) if new; crowd: pedestrians in the population.
    State& Insert(int id, size_t crowd);

    // By id where the ids are about as dense as the crowd (a run's are 1..n), else by hash, so
    // that a single huge id costs no memory.
    std::vector<State> _byId;
    std::unordered_map<int, State> _sparse;
    int _warnings = 0;
};

#endif
