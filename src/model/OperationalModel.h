#ifndef ZEN_MODEL_OPERATIONALMODEL_H
#define ZEN_MODEL_OPERATIONALMODEL_H

#include <string>

class Building;
class Clock;
class Population;

// An operational model: how the pedestrians move within one time step, given the next line each
// one follows. The simulation calls Step once per step, before the door crossings; routing stays
// apart (a model never chooses doors).
class OperationalModel {
public:
    virtual ~OperationalModel();
    // Moves every pedestrian of the population over one step of the clock: from
    // clock.StepStart() by clock.GetDt(). The building is only read. A pedestrian that has to
    // leave is marked for removal (Pedestrian::ScheduleRemoval), never removed here.
    virtual void Step(const Clock& clock, const Building& building, Population& population) = 0;
    // The model's parameters as text for the log.
    virtual std::string writeParameter() const = 0;
    // The most threads one step has run on so far (at least 1).
    virtual int GetThreadsUsed() const { return 1; }
};

#endif
