#ifndef ZEN_ROUTING_REROUTING_H
#define ZEN_ROUTING_REROUTING_H

class Population;

// The routing phase of a step: asks every pedestrian's router for its next line.
class Rerouting {
public:
    // In simulation order; a router may mark pedestrians for removal while it is asked (they
    // stay in the population until Population::RemoveScheduled), and a marked pedestrian is asked
    // nothing more. One without a route is marked for removal, not evacuated.
    //
    // When every router asked chooses alone (Router::ChoosesAlone) and the population has
    // threads to give, the choices are made on threads first; then, in simulation order, the
    // choices a router left for the list order are made, and the lines and removals follow: the
    // same results, lines and removals in the same order as one choice after the other.
    static void Reroute(Population& population);
};

#endif
