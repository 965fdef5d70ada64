#ifndef ZEN_AGENT_ROUTER_H
#define ZEN_AGENT_ROUTER_H

#include <vector>

#include "base/Macros.h"

class Building;
class Pedestrian;
class RunContext;

// Chooses the next navigation line of a pedestrian. A router does not own the building
// nor the pedestrians.
class Router {
public:
    // context: the run's log and random source (not owned, must outlive this).
    explicit Router(RunContext& context);
    virtual ~Router();

    void SetID(int id);
    int GetID() const;
    void SetStrategy(RoutingStrategy strategy);
    RoutingStrategy GetStrategy() const;

    // Appends a final destination (a transition id); duplicates are kept.
    void AddFinalDestinationID(int id);
    // Copy of the final destinations in announcement order.
    std::vector<int> GetFinalDestinations() const;

    // Sets the pedestrian's exit index and exit line; returns -1 when there is no route.
    virtual int FindExit(Pedestrian* p) = 0;
    // Prepares the router on the loaded building (not owned); called once before the run.
    virtual void Init(Building* b) = 0;

protected:
    RunContext& GetContext() const { return _context; }

private:
    RunContext& _context;                // not owned
    RoutingStrategy _strategy;           // -1 until SetStrategy
    int _id;                             // -1 until SetID
    std::vector<int> _finalDestinations; // announcement order, duplicates kept
};

#endif
