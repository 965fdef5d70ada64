#ifndef ZEN_BASE_MACROS_H
#define ZEN_BASE_MACROS_H

// Enumerations shared by the configuration, the routers and the trajectory writers.

// Kind of a router instance. Value 4 is unused: no input produces it. The underlying type is
// fixed to int so that -1 ("not set yet") is a valid value.
enum RoutingStrategy : int {
    ROUTING_LOCAL_SHORTEST = 0,
    ROUTING_GLOBAL_SHORTEST = 1,
    ROUTING_QUICKEST = 2,
    ROUTING_DYNAMIC = 3,
    ROUTING_DUMMY = 5
};

// Trajectory output format, set only by the initialisation file.
enum FileFormat {
    FORMAT_XML_PLAIN = 0,
    FORMAT_XML_BIN = 1,
    FORMAT_PLAIN = 2,
    FORMAT_VTK = 3
};

#endif
