#ifndef ZEN_AGENT_NAVLINESTATE_H
#define ZEN_AGENT_NAVLINESTATE_H

// One pedestrian's knowledge of the state of one door, time-stamped in whole seconds of
// simulated time.
class NavLineState {
public:
    NavLineState();

    // Marks the door closed as observed at time t (seconds, truncated to whole seconds).
    void close(double t);
    bool closed() const;
    // True when this knowledge may be passed on at time t (seconds); once the waiting time
    // has passed, the time of information is reset to 0.
    bool isShareable(double t);
    // Takes over other's knowledge unless this holds a closing time at least as late;
    // t: current time (seconds). Returns whether anything was taken over.
    bool mergeDoor(NavLineState& other, double t);

private:
    bool _open;             // state as known
    int _timeOfClosing;     // whole seconds; 0 = none
    int _timeOfInformation; // whole seconds; 0 = may be passed on at once
};

#endif
