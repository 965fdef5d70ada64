#ifndef ZEN_ROUTING_REROUTING_H
#define ZEN_ROUTING_REROUTING_H

class OutputHandler;
class Population;

// The routing phase of a step: asks every pedestrian's router for its next line.
class Rerouting {
public:
    // In simulation order; a router may mark pedestrians for removal while it is asked (they
    // stay in the population until Population::RemoveScheduled), and a marked pedestrian is asked
    // nothing more. One without a route is marked for removal, not evacuated, with its lines in
    // log.
    static void Reroute(Population& population, OutputHandler& log);
};

#endif
