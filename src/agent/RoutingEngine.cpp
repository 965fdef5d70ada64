/*
 * Keeps the run's routers in two parallel lists, one owning them and one of plain pointers for
 * lookup and iteration. Routers have to be added first, because destinations and initialisation
 * reach only those registered at the time of the call.
 */
#include "agent/RoutingEngine.h"

#include <cstdlib>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "base/RunContext.h"
#include "agent/Router.h"

RoutingEngine::RoutingEngine(RunContext& context) : _context(context) {}

RoutingEngine::~RoutingEngine() = default;

void RoutingEngine::AddRouter(std::unique_ptr<Router> router)
{
    // One router per strategy; two ids with the same strategy are a configuration error.
    for (const Router* registered : _routers) {
        // Compares the strategies as they stand now, so a router needs its strategy before it is
        // added; two still at -1 would collide.
        if (registered->GetStrategy() == router->GetStrategy()) {
            _context.Log().Write("ERROR: \tDuplicate router found with 'id' [%d].", router->GetID());
            Fatal("ERROR: \tDouble check your configuration files");
        }
    }
    // The plain pointer is taken before the move, which leaves `router` null.
    _routers.push_back(router.get());
    _owned.push_back(std::move(router));
}

Router* RoutingEngine::GetRouter(RoutingStrategy strategy) const
{
    for (Router* router : _routers) {
        if (router->GetStrategy() == strategy)
            return router;
    }
    return nullptr;
}

Router* RoutingEngine::GetRouter(int id) const
{
    for (Router* router : _routers) {
        if (router->GetID() == id)
            return router;
    }
    return nullptr;
}

void RoutingEngine::AddFinalDestinationID(int id)
{
    for (Router* router : _routers)
        router->AddFinalDestinationID(id);
}

void RoutingEngine::Init(Building* building)
{
    for (Router* router : _routers)
        router->Init(building);
}

void RoutingEngine::AddTrip(const std::vector<std::string>& trip) { _trips.push_back(trip); }
