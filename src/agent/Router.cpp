/*
 * Holds the identity and destinations that concrete routers share, and gives the hooks around a
 * threaded pass empty defaults.
 */
#include "agent/Router.h"

Router::Router(RunContext& context) : _context(context), _strategy(static_cast<RoutingStrategy>(-1)), _id(-1), _finalDestinations() {}

Router::~Router() = default;

void Router::SetID(int id) { _id = id; }

int Router::GetID() const { return _id; }

void Router::SetStrategy(RoutingStrategy strategy) { _strategy = strategy; }

RoutingStrategy Router::GetStrategy() const { return _strategy; }

void Router::AddFinalDestinationID(int id) { _finalDestinations.push_back(id); }

std::vector<int> Router::GetFinalDestinations() const { return _finalDestinations; }

// Empty rather than pure, so a router with nothing to prepare need not override it.
void Router::BeginPassOnThreads(double) {}

void Router::EndPassOnThreads() {}
