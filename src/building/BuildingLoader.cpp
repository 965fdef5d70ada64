/*
 * Fills a Building from a geometry XML document in one pass: rooms with their subrooms, obstacles
 * and crossings first, then the transitions that link rooms or lead outside. The order matters
 * because doors name their rooms and subrooms by position, so these have to exist before a door is
 * read. Each part is built under a local unique_ptr and handed to its owner when filled; doors
 * reach the subrooms as plain pointers. Walls and doors draw their unique ids from one counter in
 * the building, so document order decides the numbering. Input that cannot be used ends the load
 * through Fatal.
 */
#include "building/BuildingLoader.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "base/RunContext.h"
#include "base/ValueRange.h"
#include "base/XmlInput.h"
#include "building/Building.h"
#include "building/BuildingXml.h"
#include "building/Crossing.h"
#include "building/NormalSubRoom.h"
#include "building/Obstacle.h"
#include "building/Room.h"
#include "building/Stair.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "geometry/Wall.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

// Walls of every polygon child: one wall per pair of consecutive vertices, in document order.
std::vector<Wall> ReadPolygonWalls(const XMLElement* parent, const std::string& owner)
{
    // No wall is added from the last vertex back to the first: vertices A, B, C, D give the three
    // walls AB, BC and CD. A ring has to name A again at its end. Separate polygon children are
    // not joined to each other.
    std::vector<Wall> walls;
    for (const XMLElement* polygon = parent->FirstChildElement("polygon"); polygon != nullptr;
         polygon = polygon->NextSiblingElement("polygon")) {
        const XMLElement* vertex = polygon->FirstChildElement("vertex");
        // A polygon without a vertex is skipped, and one with a single vertex passes the inner
        // loop without adding a wall; neither is an error here.
        if (vertex == nullptr)
            continue;
        Point previous = BuildingXml::ReadPoint(vertex, owner);
        for (vertex = vertex->NextSiblingElement("vertex"); vertex != nullptr;
             vertex = vertex->NextSiblingElement("vertex")) {
            const Point current = BuildingXml::ReadPoint(vertex, owner);
            walls.emplace_back(previous, current);
            previous = current;
        }
    }
    return walls;
}

} // namespace

BuildingLoader::BuildingLoader(RunContext& context, Building& building) : _context(context), _building(building) {}

// Expects a building that is still empty, since rooms are appended and door positions count from
// the building's first room.
void BuildingLoader::LoadGeometry(const std::string& filename)
{
    // Kept as a member because the Read methods name the file in their warnings about unknown
    // attributes.
    _file = filename;
    _context.Log().Write("INFO: \tParsing the geometry file");
    // The document owns its elements, so it has to live until the last Read method has returned;
    // root and the pointers derived from it end with it.
    XMLDocument doc;
    const XMLElement* root = LoadXmlRoot(_context.Log(), doc, filename, "geometry", "geometry");
    BuildingXml::CheckVersion(_context.Log(), root, "geometry");
    _building._caption = BuildingXml::String(root, "caption", "virtual building");

    const XMLElement* roomsNode = root->FirstChildElement("rooms");
    if (roomsNode == nullptr) {
        Fatal("ERROR: \tThe geometry should have at least one room and one subroom");
    }

    // Subrooms are counted, not rooms: a file with three rooms and no subroom in them still ends
    // with the error below.
    int numberOfSubRooms = 0;
    for (const XMLElement* xRoom = roomsNode->FirstChildElement("room"); xRoom != nullptr;
         xRoom = xRoom->NextSiblingElement("room"))
        numberOfSubRooms += ReadRoom(xRoom);

    // An empty building has no extent: nothing later (outside box, grid) could be built on it.
    if (numberOfSubRooms == 0) {
        Fatal("ERROR: \tThe geometry should have at least one room and one subroom");
    }

    // Transitions are optional, but have to follow the complete room loop: one may join the first
    // room to the last, and its positions are checked against the final number of rooms.
    const XMLElement* xTransitions = root->FirstChildElement("transitions");
    if (xTransitions != nullptr) {
        for (const XMLElement* xTrans = xTransitions->FirstChildElement("transition");
             xTrans != nullptr; xTrans = xTrans->NextSiblingElement("transition"))
            ReadTransition(xTrans);
    }
    _context.Log().Write("INFO: \tLoading building file successful!!!\n");
}

// Returns the number of subrooms read, which the caller sums. The room joins the building last, so
// its crossings receive it as a pointer instead of looking it up.
int BuildingLoader::ReadRoom(const XMLElement* xRoom)
{
    // Owned here until the building takes it: a fatal error in one of its parts deletes it.
    WarnUnknownAttributes(_context.Log(), xRoom, {"id", "caption", "zpos"}, _file);
    auto owned = std::make_unique<Room>();
    Room* room = owned.get();
    const std::string idText = BuildingXml::Text(xRoom, "id");
    room->SetID(BuildingXml::Int(xRoom, "id", -1));
    // The default uses the attribute's own text: id "4" gives "room 4", and a missing id gives
    // "room -1", in line with the id -1 set above.
    room->SetCaption(BuildingXml::String(xRoom, "caption", "room " + (idText.empty() ? "-1" : idText)));
    double zpos = BuildingXml::Double(xRoom, "zpos", 0.0);
    // Elevations above 6 are stored 50 higher: 6.0 stays 6.0, while 6.5 becomes 56.5. Code that
    // compares a room's elevation with the file has to allow for this shift.
    if (zpos > 6.0)
        zpos += 50.0;
    room->SetZPos(zpos);
    _building.SetSourceLine(StringFormat("room %d", room->GetID()), xRoom->GetLineNum());

    int subrooms = 0;
    for (const XMLElement* xSub = xRoom->FirstChildElement("subroom"); xSub != nullptr;
         xSub = xSub->NextSiblingElement("subroom")) {
        room->AddSubRoom(ReadSubRoom(xSub, room));
        ++subrooms;
    }

    // Read after the subroom loop, because a crossing's positions are checked against the room's
    // number of subrooms.
    const XMLElement* xCrossings = xRoom->FirstChildElement("crossings");
    if (xCrossings != nullptr) {
        for (const XMLElement* xCross = xCrossings->FirstChildElement("crossing");
             xCross != nullptr; xCross = xCross->NextSiblingElement("crossing"))
            ReadCrossing(xCross, room);
    }
    _building.AddRoom(std::move(owned));
    return subrooms;
}

// Takes only the id and caption from the room; the caller adds the result to it. The walls and
// obstacles are already in place when the subroom is returned.
std::unique_ptr<SubRoom> BuildingLoader::ReadSubRoom(const XMLElement* xSub, const Room* room)
{
    const int subroomId = BuildingXml::Int(xSub, "id", -1);
    // Pedestrians name their subroom by room id * 1000 + subroom id; ids for which that
    // number does not fit in an int cannot be told apart.
    const long long uniqueId = static_cast<long long>(room->GetID()) * 1000 + subroomId;
    // The sum is formed in long long so that it cannot overflow before the test. Room 2147483 with
    // subroom 647 gives 2147483647 and just fits in a 32-bit int; subroom 648 is refused.
    if (uniqueId > INT_MAX || uniqueId < INT_MIN) {
        Fatal("ERROR: \tsubroom %d in room %d: the ids are too large (room id * 1000 + "
              "subroom id must fit in an int)",
              subroomId, room->GetID());
    }
    // Owned here until the room takes it: a fatal error in one of its parts deletes it.
    const std::string owner = StringFormat("subroom %d of room %d <%s>", subroomId, room->GetID(),
                                           room->GetCaption().c_str());
    std::unique_ptr<SubRoom> owned;
    // Any class other than "stair", or none at all, gives a NormalSubRoom.
    if (BuildingXml::String(xSub, "class", "subroom") == "stair") {
        const XMLElement* up = xSub->FirstChildElement("up");
        const XMLElement* down = xSub->FirstChildElement("down");
        if (up == nullptr || down == nullptr) {
            Fatal("ERROR: \tstair %d in room %d: missing element '%s'", subroomId, room->GetID(),
                  up == nullptr ? "up" : "down");
        }
        // Held as a Stair until its own values are set; afterwards it is moved into the SubRoom
        // pointer shared by both branches.
        auto stair = std::make_unique<Stair>();
        stair->SetUp(BuildingXml::ReadPoint(up, owner));
        stair->SetDown(BuildingXml::ReadPoint(down, owner));
        // Optional: the elevation of the floor at either end (metres); else the floors its doors
        // lead to.
        if (up->Attribute("pz") != nullptr)
            stair->SetGivenUpElevation(BuildingXml::Double(up, "pz", 0.0));
        // Presence is tested instead of comparing with the default, since 0.0 is a valid
        // elevation. Either end may be given without the other.
        if (down->Attribute("pz") != nullptr)
            stair->SetGivenDownElevation(BuildingXml::Double(down, "pz", 0.0));
        // Optional: the stair slows walkers by these factors of their level speed.
        if (xSub->Attribute("up_factor") != nullptr || xSub->Attribute("down_factor") != nullptr) {
            const std::string origin = "stair " + std::to_string(subroomId) + " in room " + std::to_string(room->GetID());
            // A factor has to be greater than 0 and at most 2, so 0 is refused and 2 accepted. If
            // just one factor is given, the other takes the Stair default.
            const ValueRange factor = ValueRange::Above(0).AtMost(2);
            const char* upText = xSub->Attribute("up_factor");
            const char* downText = xSub->Attribute("down_factor");
            stair->SetSpeedFactors(upText ? factor.Read(upText, "the speed factor up_factor", origin) : Stair::kDefaultUpFactor,
                                   downText ? factor.Read(downText, "the speed factor down_factor", origin)
                                            : Stair::kDefaultDownFactor);
        }
        owned = std::move(stair);
    } else {
        owned = std::make_unique<NormalSubRoom>();
    }
    SubRoom* subroom = owned.get();
    subroom->SetRoomID(room->GetID());
    subroom->SetSubRoomID(subroomId);
    subroom->SetUID(_building._nextSubRoomUID++);
    _building.SetSourceLine(StringFormat("subroom %d %d", room->GetID(), subroomId), xSub->GetLineNum());
    // Each wall is a copy that gets its id before it is added. If the counter stands at 10, an
    // outline of four walls takes 10 to 13 and the first obstacle wall gets 14.
    for (Wall wall : ReadPolygonWalls(xSub, owner)) {
        wall.SetUniqueID(_building._nextLineID++);
        subroom->AddWall(wall);
    }
    for (const XMLElement* xObs = xSub->FirstChildElement("obstacle"); xObs != nullptr;
         xObs = xObs->NextSiblingElement("obstacle"))
        subroom->AddObstacle(ReadObstacle(xObs, owner));
    return owned;
}

// The subroom argument is only the description used in error messages; the caller attaches the
// obstacle to the subroom itself.
std::unique_ptr<Obstacle> BuildingLoader::ReadObstacle(const XMLElement* xObs, const std::string& subroom)
{
    WarnUnknownAttributes(_context.Log(), xObs, {"id", "caption", "closed", "height"}, _file);
    auto obstacle = std::make_unique<Obstacle>(); // owned here until its subroom takes it
    obstacle->SetId(BuildingXml::Truncated(xObs, "id", -1));
    obstacle->SetCaption(BuildingXml::String(xObs, "caption", "-1"));
    // Read as a number and compared exactly, so "1.0" passes and "0.5" is refused. A missing
    // attribute means 0 (open) and never reaches the error, which is why the message can print the
    // attribute's text.
    const double closed = BuildingXml::Double(xObs, "closed", 0.0);
    if (closed != 0.0 && closed != 1.0)
        Fatal("ERROR: \t<obstacle> in line %d: the attribute 'closed' <%s> has to be 0 (open) or 1 (closed)",
              xObs->GetLineNum(), xObs->Attribute("closed"));
    obstacle->SetClosed(closed);
    obstacle->SetHeight(BuildingXml::Truncated(xObs, "height", 0));
    // Built after the id and caption are set, because it reads them back from the obstacle.
    const std::string owner = StringFormat("obstacle %d <%s> in %s", obstacle->GetId(),
                                           obstacle->GetCaption().c_str(), subroom.c_str());
    for (Wall wall : ReadPolygonWalls(xObs, owner)) {
        wall.SetUniqueID(_building._nextLineID++);
        obstacle->AddWall(wall);
    }
    return obstacle;
}

// Joins two subrooms of one room. The room is not yet part of the building at this point, so it
// has to come from the caller.
void BuildingLoader::ReadCrossing(const XMLElement* xCross, Room* room)
{
    WarnUnknownAttributes(_context.Log(), xCross, {"id", "subroom1_id", "subroom2_id"}, _file);
    const int id = BuildingXml::Int(xCross, "id", -1);
    const std::string name = StringFormat("crossing %d in room %d <%s>", id, room->GetID(), room->GetCaption().c_str());
    Point p1;
    Point p2;
    if (!BuildingXml::ReadEndPoints(xCross, p1, p2, name)) {
        Fatal("ERROR: \tcrossing %d in room %d: no 'vertex' element", id, room->GetID());
    }
    _building.SetSourceLine(StringFormat("crossing %d", id), xCross->GetLineNum());
    SubRoom* sides[2] = {nullptr, nullptr};
    for (int side = 0; side < 2; ++side) {
        const char* attribute = side == 0 ? "subroom1_id" : "subroom2_id";
        // This is a position, not a subroom id: in a room whose two subrooms have ids 10 and 20,
        // the accepted values are 0 and 1. A missing attribute gives -1 and is refused, as a
        // crossing has no outside.
        const int index = BuildingXml::Int(xCross, attribute, -1);
        if (index < 0 || index >= room->GetNumberOfSubRooms())
            BuildingXml::RefusePosition(_context.Log(), _building, name, xCross, attribute, index, room);
        sides[side] = room->GetSubRoom(index);
    }
    SubRoom* subroom1 = sides[0];
    SubRoom* subroom2 = sides[1];
    auto owned = std::make_unique<Crossing>(); // owned here until the building takes it
    // The plain pointer is needed after the move below, which leaves the unique_ptr empty while
    // the crossing itself stays at the same address.
    Crossing* crossing = owned.get();
    crossing->SetUniqueID(_building._nextLineID++);
    crossing->SetID(id);
    crossing->SetPoint1(p1);
    crossing->SetPoint2(p2);
    crossing->SetSubRoom1(subroom1);
    crossing->SetSubRoom2(subroom2);
    crossing->SetRoom1(room);
    _building.AddCrossing(std::move(owned));
    subroom1->AddCrossing(crossing);
    subroom2->AddCrossing(crossing);
}

// Links up to two subrooms, possibly in different rooms. Runs after all rooms are in the building
// and looks them up there.
void BuildingLoader::ReadTransition(const XMLElement* xTrans)
{
    WarnUnknownAttributes(_context.Log(), xTrans, {"id", "caption", "type", "room1_id", "subroom1_id", "room2_id", "subroom2_id"},
                          _file);
    const int id = BuildingXml::Int(xTrans, "id", -1);
    const std::string caption = BuildingXml::String(xTrans, "caption", StringFormat("door %d", id));
    const std::string name = StringFormat("transition %d <%s>", id, caption.c_str());
    Point p1;
    Point p2;
    if (!BuildingXml::ReadEndPoints(xTrans, p1, p2, name)) {
        Fatal("ERROR: \ttransition %d: no 'vertex' element", id);
    }
    _building.SetSourceLine(StringFormat("transition %d", id), xTrans->GetLineNum());
    // Owned here until the building takes it (subrooms only list it).
    auto owned = std::make_unique<Transition>();
    Transition* transition = owned.get();
    transition->SetUniqueID(_building._nextLineID++);
    transition->SetID(id);
    transition->SetCaption(caption);
    transition->SetPoint1(p1);
    transition->SetPoint2(p2);
    transition->SetType(BuildingXml::String(xTrans, "type", "normal"));

    // Each side given by a room and a subroom position; -1 (the outside) leaves it open.
    for (int side = 1; side <= 2; ++side) {
        // Side 1 gives "1_id", and so the attributes "room1_id" and "subroom1_id".
        const std::string suffix = std::to_string(side) + "_id";
        const int roomIndex = BuildingXml::Int(xTrans, ("room" + suffix).c_str(), -1);
        const int subroomIndex = BuildingXml::Int(xTrans, ("subroom" + suffix).c_str(), -1);
        // Tested before the ranges, so -1 or a missing attribute leaves the side open while -2 is
        // refused below. One of the two being -1 is enough: a room without a subroom position
        // counts as outside.
        if (roomIndex == -1 || subroomIndex == -1)
            continue;
        // The room has to be checked and fetched first, since the limit for the subroom position
        // depends on it.
        if (roomIndex < 0 || roomIndex >= _building.GetNumberOfRooms())
            BuildingXml::RefusePosition(_context.Log(), _building, name, xTrans, ("room" + suffix).c_str(), roomIndex, nullptr);
        Room* room = _building.GetRoom(roomIndex);
        if (subroomIndex < 0 || subroomIndex >= room->GetNumberOfSubRooms())
            BuildingXml::RefusePosition(_context.Log(), _building, name, xTrans, ("subroom" + suffix).c_str(), subroomIndex, room);
        SubRoom* subroom = room->GetSubRoom(subroomIndex);
        // The room keeps the unique id from the line counter, not the id written in the file.
        room->AddTransitionID(transition->GetUniqueID());
        // The side number is kept: if only side 2 is given, the first room and subroom stay unset
        // instead of side 2 moving up.
        if (side == 1) {
            transition->SetRoom1(room);
            transition->SetSubRoom1(subroom);
        } else {
            transition->SetRoom2(room);
            transition->SetSubRoom2(subroom);
        }
        subroom->AddTransition(transition);
    }
    _building.AddTransition(std::move(owned));
}
