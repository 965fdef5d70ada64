#ifndef ZEN_AGENT_ROUTINGENGINE_H
#define ZEN_AGENT_ROUTINGENGINE_H

#include <memory>
#include <string>
#include <vector>

#include "base/Macros.h"

class Building;
class Router;
class RunContext;

// Registry of the routers of a run: at most one router per strategy. Owned by the simulation.
// Also keeps the trips read from the routing file (RoutingLoader).
class RoutingEngine {
public:
    // context: the run's log (not owned, must outlive this).
    explicit RoutingEngine(RunContext& context);
    // Deletes every registered router, then releases the trips.
    virtual ~RoutingEngine();

    RoutingEngine(const RoutingEngine&) = delete;
    RoutingEngine& operator=(const RoutingEngine&) = delete;

    // Registers a router and takes ownership. A second router with an already registered
    // strategy is fatal (throws FatalError) (status 1).
    void AddRouter(std::unique_ptr<Router> router);
    // First registered router with that strategy, or null.
    Router* GetRouter(RoutingStrategy strategy) const;
    // First registered router with that id, or null.
    Router* GetRouter(int id) const;
    // Announces a final destination (transition id, -1 = nearest exit) to every router.
    void AddFinalDestinationID(int id);
    // Initialises every router on the loaded building, in registration order.
    void Init(Building* building);
    // Stores a copy of one trip (the tokens of a routing-file trip element).
    void AddTrip(const std::vector<std::string>& trip);

    const std::vector<Router*>& GetAvailableRouters() const { return _routers; }
    const std::vector<std::vector<std::string>>& GetTrips() const { return _trips; }

private:
    RunContext& _context;                         // not owned
    std::vector<std::unique_ptr<Router>> _owned;  // owned, in registration order
    std::vector<Router*> _routers;                // the same routers, not owning
    std::vector<std::vector<std::string>> _trips; // in file order
};

#endif
