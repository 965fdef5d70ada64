#ifndef ZEN_AGENT_REMOVAL_H
#define ZEN_AGENT_REMOVAL_H

class OutputHandler;
class Pedestrian;

// Taking a pedestrian out of the run other than through an open exit (pushed out of its room,
// beyond the speed bound, without a route): one log line with its id, the time, its position and
// the reason, then its population removes it at the end of the next update, counted among the
// pedestrians not evacuated and without a pathway record.
class Removal {
public:
    // log: the run's log; reason: a short phrase for the log line.
    static void WithoutExit(OutputHandler& log, Pedestrian* ped, const char* reason);
    // Only the log line, for a caller that removes and counts the pedestrian itself.
    static void Report(OutputHandler& log, const Pedestrian* ped, const char* reason);
};

#endif
