#ifndef ZEN_ROUTING_ROUTINGLOADER_H
#define ZEN_ROUTING_ROUTINGLOADER_H

#include <string>

class Building;
class RoutingEngine;
class RunContext;

// Reads the files of the routing side into a loaded building and the routing engine: the
// traffic file (room and door states) and the routing file (help lines into the building, trips
// into the engine). Every error in a file ends the run (Fatal) with the file's own message.
class RoutingLoader {
public:
    // context: the run's log; building: loaded and initialised (InitGeometry), filled through
    // its own methods; engine: receives the trips, may be null when no file has trips (all not
    // owned).
    RoutingLoader(RunContext& context, Building& building, RoutingEngine* engine);

    // Traffic file (root "traffic"): room states and door states; an empty name means no file.
    void LoadTraffic(const std::string& filename);
    // Routing file (root "routing"): help lines, into the building, and trips, handed to the
    // routing engine (a trip without one is fatal); an empty name means no file.
    void LoadRouting(const std::string& filename);

private:
    RunContext& _context;   // not owned
    Building& _building;    // not owned
    RoutingEngine* _engine; // not owned; may be null
};

#endif
