#ifndef ZEN_ROUTING_REROUTING_H
#define ZEN_ROUTING_REROUTING_H

class Building;
class OutputHandler;
class Population;

// The routing phase: asks the pedestrians' routers for their lines, before the run and in
// every step.
class Rerouting {
public:
    // Before the run, once the routers know the building: every pedestrian's first route, in
    // the population's listing (subroom by subroom in building order, each in entry order). One without a
    // route leaves, not evacuated (Population::RemoveWithoutRoute); the others face their first
    // door (Population::FaceExitLine).
    static void FirstRoutes(Population& population, const Building& building);
    // The routing phase of a step. First the pedestrians the door crossings pushed out of their
    // subroom, in the order they were found: each is relocated in its room and, forgetting its
    // earlier route, asked for a new one before it joins its new subroom; one that no subroom
    // of its room holds is marked for removal. Then everybody in simulation order; a router may
    // mark pedestrians for removal while it is asked (they stay in the population until
    // Population::RemoveScheduled), and a marked pedestrian is asked nothing more. One without a
    // route is marked for removal, not evacuated, with its lines in log.
    //
    // When every router asked in simulation order chooses alone (Router::ChoosesAlone) and the
    // population has threads to give, those choices are made on threads first; then, in
    // simulation order, the choices a router left for the list order are made, and the lines and
    // removals follow: the same results, lines and removals in the same order as one choice
    // after the other.
    static void Reroute(Population& population, const Building& building, OutputHandler& log);

private:
    // The first part of Reroute: the pushed-out pedestrians.
    static void RouteRelocated(Population& population, const Building& building);
};

#endif
