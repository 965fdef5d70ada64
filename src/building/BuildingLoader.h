#ifndef ZEN_BUILDING_BUILDINGLOADER_H
#define ZEN_BUILDING_BUILDINGLOADER_H

#include <memory>
#include <string>

class Building;
class Obstacle;
class Room;
class RunContext;
class SubRoom;

namespace tinyxml2 {
class XMLElement;
}

// Reads the geometry file of a building into it. Every error in the file ends the run (Fatal) with
// the file's own message. (The traffic and routing files are read by the routing side.)
class BuildingLoader {
public:
    // context: the run's log; building: filled by the load (both not owned).
    BuildingLoader(RunContext& context, Building& building);

    // Geometry file (root "geometry"): caption, rooms with subrooms, obstacles and crossings,
    // then the transitions.
    void LoadGeometry(const std::string& filename);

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
