#ifndef ZEN_AGENT_CLOCK_H
#define ZEN_AGENT_CLOCK_H

// Simulated time of one run, the only source of time of the step. Two readings of one count of
// ticks: the start of the step under way, dt times the steps before it (by multiplication, so
// rounding does not accumulate over the run), and the pedestrians' time, which runs one step ahead
// (the update before the first step advances it too) and is summed tick by tick, as their stamps
// of closed doors and the removal reports read it. The simulation owns it; its pedestrians read it.
class Clock {
public:
    // dt: length of a step (seconds, > 0).
    explicit Clock(double dt = 0.0) : _dt(dt) {}

    double GetDt() const { return _dt; }
    // The pedestrians' time (seconds): dt per tick, summed.
    double Now() const { return _now; }
    // Start of the step under way (seconds): dt times the ticks before the last one.
    double StepStart() const { return (_ticks - 1) * _dt; }
    int GetTicks() const { return _ticks; }
    // After every update of the pedestrians: one tick of dt.
    void Advance()
    {
        _now += _dt;
        ++_ticks;
    }
    // Sets the pedestrians' time (seconds), for a test that needs a given moment.
    void Set(double seconds) { _now = seconds; }

private:
    double _dt;         // seconds
    double _now = 0.0;  // seconds
    int _ticks = 0;
};

#endif
