#ifndef ZEN_AGENT_CLOCK_H
#define ZEN_AGENT_CLOCK_H

// Simulated time of one run (seconds), advanced by the time loop. The building owns it; its
// pedestrians time-stamp their knowledge of closed doors with it.
class Clock {
public:
    double Now() const { return _now; }
    void Set(double seconds) { _now = seconds; }

private:
    double _now = 0.0;
};

#endif
