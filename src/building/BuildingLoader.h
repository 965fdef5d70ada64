#ifndef ZEN_BUILDING_BUILDINGLOADER_H
#define ZEN_BUILDING_BUILDINGLOADER_H

#include <memory>
#include <string>

class Building;
class Obstacle;
class Room;
class RoutingEngine;
class RunContext;
class SubRoom;

namespace tinyxml2 {
class XMLElement;
}

// Reads the files of a building into it: the geometry file, the traffic file and the routing
// file. Every error in a file ends the run (Fatal) with the file's own message.
class BuildingLoader {
public:
    // context: the run's log; building: filled by the loads (both not owned).
    BuildingLoader(RunContext& context, Building& building);

    // Geometry file (root "geometry"): caption, rooms with subrooms, obstacles and crossings,
    // then the transitions.
    void LoadGeometry(const std::string& filename);
    // Traffic file (root "traffic"): room states and door states; an empty name means no file.
    void LoadTraffic(const std::string& filename);
    // Routing file (root "routing"): help lines, into the building, and trips, handed to the
    // routing engine (not owned; a trip without one is fatal); an empty name means no file.
    void LoadRouting(const std::string& filename, RoutingEngine* engine);

private:
    // The parts of the geometry file, each in document order.
    // A room with its subrooms and crossings; returns the number of subrooms.
    int ReadRoom(const tinyxml2::XMLElement* xRoom);
    std::unique_ptr<SubRoom> ReadSubRoom(const tinyxml2::XMLElement* xSub, const Room* room);
    // subroom: the subroom's name for the messages ("subroom 0 of room 1 <hall>").
    std::unique_ptr<Obstacle> ReadObstacle(const tinyxml2::XMLElement* xObs, const std::string& subroom);
    void ReadCrossing(const tinyxml2::XMLElement* xCross, Room* room);
    void ReadTransition(const tinyxml2::XMLElement* xTrans);

    RunContext& _context; // not owned
    Building& _building; // not owned
    std::string _file;   // the geometry file being read, for the messages
};

#endif
