#include "building/BuildingLoader.h"

#include <climits>
#include <map>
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
#include "building/Crossing.h"
#include "building/Hline.h"
#include "building/NormalSubRoom.h"
#include "building/Obstacle.h"
#include "building/Room.h"
#include "building/Stair.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "geometry/Wall.h"
#include "agent/RoutingEngine.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

// --- XML attribute reading: a missing attribute takes the default; a given one, even empty,
// must be what it stands for. ---

std::string AttrText(const XMLElement* e, const char* name)
{
    return ReadAttribute(e, {name, false, ""});
}

[[noreturn]] void NotANumber(const XMLElement* e, const char* name, const char* text, const char* kind)
{
    Fatal("ERROR: \t<%s> in line %d: the attribute '%s' <%s> is not %s", e->Name(), e->GetLineNum(), name, text,
          kind);
}

// A whole decimal number within the range of int.
int AttrInt(const XMLElement* e, const char* name, int fallback)
{
    const char* text = e->Attribute(name);
    if (text == nullptr)
        return fallback;
    int value = 0;
    if (!ParseWholeDecimal(text, value))
        NotANumber(e, name, text, "a whole number");
    return value;
}

// A finite decimal number.
double AttrDouble(const XMLElement* e, const char* name, double fallback)
{
    const char* text = e->Attribute(name);
    if (text == nullptr)
        return fallback;
    double value = 0;
    if (!ParseDecimal(text, value))
        NotANumber(e, name, text, "a finite decimal number");
    return value;
}

// A finite decimal number truncated to an integer (clamped to the range of int).
int AttrTruncated(const XMLElement* e, const char* name, int fallback)
{
    const double value = AttrDouble(e, name, static_cast<double>(fallback));
    return TruncateToInt(value, fallback);
}

std::string AttrString(const XMLElement* e, const char* name, const std::string& fallback)
{
    const std::string text = AttrText(e, name);
    return text.empty() ? fallback : text;
}

// A point from the px and py attributes, both required: a vertex without one (py typed as y)
// would otherwise stand at 0 and show up far away as an overlap. NaN or infinite coordinates
// would end up in every outline, distance and trajectory, so they end the run too, as does any
// other text that is not a decimal number. owner names the user's element the point belongs
// to, for the message.
Point ReadPoint(const XMLElement* e, const std::string& owner)
{
    for (const char* name : {"px", "py"}) {
        if (AttrText(e, name).empty()) {
            Fatal("ERROR: \t<%s> in line %d of %s: missing attribute '%s': every %s needs both px and py "
                  "(metres)",
                  e->Name(), e->GetLineNum(), owner.c_str(), name, e->Name());
        }
    }
    const char* x = e->Attribute("px");
    const char* y = e->Attribute("py");
    double px = 0;
    double py = 0;
    if (!ParseDecimal(x, px) || !ParseDecimal(y, py)) {
        Fatal("ERROR: \telement '%s' in line %d: px [%s] and py [%s] must be finite numbers",
              e->Name(), e->GetLineNum(), x != nullptr ? x : "", y != nullptr ? y : "");
    }
    return Point(px, py);
}

// Walls of every polygon child: one wall per pair of consecutive vertices, in document order.
std::vector<Wall> ReadPolygonWalls(const XMLElement* parent, const std::string& owner)
{
    std::vector<Wall> walls;
    for (const XMLElement* polygon = parent->FirstChildElement("polygon"); polygon != nullptr;
         polygon = polygon->NextSiblingElement("polygon")) {
        const XMLElement* vertex = polygon->FirstChildElement("vertex");
        if (vertex == nullptr)
            continue;
        Point previous = ReadPoint(vertex, owner);
        for (vertex = vertex->NextSiblingElement("vertex"); vertex != nullptr;
             vertex = vertex->NextSiblingElement("vertex")) {
            const Point current = ReadPoint(vertex, owner);
            walls.emplace_back(previous, current);
            previous = current;
        }
    }
    return walls;
}

// End points of a door or help line: the first and the last vertex child. False without any.
bool ReadEndPoints(const XMLElement* e, Point& p1, Point& p2, const std::string& owner)
{
    const XMLElement* first = e->FirstChildElement("vertex");
    const XMLElement* last = e->LastChildElement("vertex");
    if (first == nullptr || last == nullptr)
        return false;
    p1 = ReadPoint(first, owner);
    p2 = ReadPoint(last, owner);
    return true;
}

// The version attribute must be a number not below 0.4.
void CheckVersion(OutputHandler& log, const XMLElement* root, const char* kind)
{
    const std::string text = AttrText(root, "version");
    bool valid = false;
    if (text.empty()) {
        log.Write("ERROR: \t%s: missing attribute 'version'", root->Name());
    } else {
        double version = 0;
        if (!ParseDecimal(text.c_str(), version))
            log.Write("ERROR: \t%s: attribute 'version' is not a number: '%s'", root->Name(),
                       text.c_str());
        else
            valid = version >= 0.4;
    }
    if (!valid) {
        log.Write("ERROR: \tOnly version > 0.4 supported");
        Fatal("ERROR: \tparsing %s file failed!", kind);
    }
}

// Tokens of a trip text: separated by ':', empty pieces dropped.
std::vector<std::string> SplitTrip(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string token;
    for (const char ch : text) {
        if (ch == ':') {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        } else {
            token += ch;
        }
    }
    if (!token.empty())
        tokens.push_back(token);
    return tokens;
}


// A position in the file that names no room or subroom: the written message of the lookup, then
// the user's element and the likely cause.
[[noreturn]] void RefusePosition(OutputHandler& log, const Building& building, const std::string& element, const XMLElement* e,
                                 const char* attribute, int value, const Room* room)
{
    if (room == nullptr) {
        log.Write("ERROR: Wrong 'index' in CBuiling::GetRoom() index: %d size: %d", value,
                   building.GetNumberOfRooms());
        Fatal("ERROR: \t%s in line %d: %s %d names no room: rooms are named by their position in the file, "
              "here 0 to %d%s",
              element.c_str(), e->GetLineNum(), attribute, value, building.GetNumberOfRooms() - 1,
              element.rfind("transition", 0) == 0 ? " (-1 for the outside)" : "");
    }
    log.Write("ERROR: Room::GetSubRoom() Wrong subroom index [%d] for room index [%d] ", value, room->GetID());
    Fatal("ERROR: \t%s in line %d: %s %d names no subroom of room %d <%s>: subrooms are named by their "
          "position in their room, here 0 to %d",
          element.c_str(), e->GetLineNum(), attribute, value, room->GetID(), room->GetCaption().c_str(),
          room->GetNumberOfSubRooms() - 1);
}

} // namespace

BuildingLoader::BuildingLoader(RunContext& context, Building& building) : _context(context), _building(building) {}

void BuildingLoader::LoadGeometry(const std::string& filename)
{
    _file = filename;
    _context.Log().Write("INFO: \tParsing the geometry file");
    XMLDocument doc;
    const XMLElement* root = LoadXmlRoot(_context.Log(), doc, filename, "geometry", "geometry");
    CheckVersion(_context.Log(), root, "geometry");
    _building._caption = AttrString(root, "caption", "virtual building");

    const XMLElement* roomsNode = root->FirstChildElement("rooms");
    if (roomsNode == nullptr) {
        Fatal("ERROR: \tThe geometry should have at least one room and one subroom");
    }

    int numberOfSubRooms = 0;
    for (const XMLElement* xRoom = roomsNode->FirstChildElement("room"); xRoom != nullptr;
         xRoom = xRoom->NextSiblingElement("room"))
        numberOfSubRooms += ReadRoom(xRoom);

    // An empty building has no extent: nothing later (outside box, grid) could be built on it.
    if (numberOfSubRooms == 0) {
        Fatal("ERROR: \tThe geometry should have at least one room and one subroom");
    }

    const XMLElement* xTransitions = root->FirstChildElement("transitions");
    if (xTransitions != nullptr) {
        for (const XMLElement* xTrans = xTransitions->FirstChildElement("transition");
             xTrans != nullptr; xTrans = xTrans->NextSiblingElement("transition"))
            ReadTransition(xTrans);
    }
    _context.Log().Write("INFO: \tLoading building file successful!!!\n");
}

int BuildingLoader::ReadRoom(const XMLElement* xRoom)
{
    // Owned here until the building takes it: a fatal error in one of its parts deletes it.
    WarnUnknownAttributes(_context.Log(), xRoom, {"id", "caption", "zpos"}, _file);
    auto owned = std::make_unique<Room>();
    Room* room = owned.get();
    const std::string idText = AttrText(xRoom, "id");
    room->SetID(AttrInt(xRoom, "id", -1));
    room->SetCaption(AttrString(xRoom, "caption", "room " + (idText.empty() ? "-1" : idText)));
    double zpos = AttrDouble(xRoom, "zpos", 0.0);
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

    const XMLElement* xCrossings = xRoom->FirstChildElement("crossings");
    if (xCrossings != nullptr) {
        for (const XMLElement* xCross = xCrossings->FirstChildElement("crossing");
             xCross != nullptr; xCross = xCross->NextSiblingElement("crossing"))
            ReadCrossing(xCross, room);
    }
    _building.AddRoom(std::move(owned));
    return subrooms;
}

std::unique_ptr<SubRoom> BuildingLoader::ReadSubRoom(const XMLElement* xSub, const Room* room)
{
    const int subroomId = AttrInt(xSub, "id", -1);
    // Pedestrians name their subroom by room id * 1000 + subroom id; ids for which that
    // number does not fit in an int cannot be told apart.
    const long long uniqueId = static_cast<long long>(room->GetID()) * 1000 + subroomId;
    if (uniqueId > INT_MAX || uniqueId < INT_MIN) {
        Fatal("ERROR: \tsubroom %d in room %d: the ids are too large (room id * 1000 + "
              "subroom id must fit in an int)",
              subroomId, room->GetID());
    }
    // Owned here until the room takes it: a fatal error in one of its parts deletes it.
    const std::string owner = StringFormat("subroom %d of room %d <%s>", subroomId, room->GetID(),
                                           room->GetCaption().c_str());
    std::unique_ptr<SubRoom> owned;
    if (AttrString(xSub, "class", "subroom") == "stair") {
        const XMLElement* up = xSub->FirstChildElement("up");
        const XMLElement* down = xSub->FirstChildElement("down");
        if (up == nullptr || down == nullptr) {
            Fatal("ERROR: \tstair %d in room %d: missing element '%s'", subroomId, room->GetID(),
                  up == nullptr ? "up" : "down");
        }
        auto stair = std::make_unique<Stair>();
        stair->SetUp(ReadPoint(up, owner));
        stair->SetDown(ReadPoint(down, owner));
        // Optional: the elevation of the floor at either end (metres); else the floors its doors
        // lead to.
        if (up->Attribute("pz") != nullptr)
            stair->SetGivenUpElevation(AttrDouble(up, "pz", 0.0));
        if (down->Attribute("pz") != nullptr)
            stair->SetGivenDownElevation(AttrDouble(down, "pz", 0.0));
        // Optional: the stair slows walkers by these factors of their level speed.
        if (xSub->Attribute("up_factor") != nullptr || xSub->Attribute("down_factor") != nullptr) {
            const std::string origin = "stair " + std::to_string(subroomId) + " in room " + std::to_string(room->GetID());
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
    for (Wall wall : ReadPolygonWalls(xSub, owner)) {
        wall.SetUniqueID(_building._nextLineID++);
        subroom->AddWall(wall);
    }
    for (const XMLElement* xObs = xSub->FirstChildElement("obstacle"); xObs != nullptr;
         xObs = xObs->NextSiblingElement("obstacle"))
        subroom->AddObstacle(ReadObstacle(xObs, owner));
    return owned;
}

std::unique_ptr<Obstacle> BuildingLoader::ReadObstacle(const XMLElement* xObs, const std::string& subroom)
{
    WarnUnknownAttributes(_context.Log(), xObs, {"id", "caption", "closed", "height"}, _file);
    auto obstacle = std::make_unique<Obstacle>(); // owned here until its subroom takes it
    obstacle->SetId(AttrTruncated(xObs, "id", -1));
    obstacle->SetCaption(AttrString(xObs, "caption", "-1"));
    const double closed = AttrDouble(xObs, "closed", 0.0);
    if (closed != 0.0 && closed != 1.0)
        Fatal("ERROR: \t<obstacle> in line %d: the attribute 'closed' <%s> has to be 0 (open) or 1 (closed)",
              xObs->GetLineNum(), xObs->Attribute("closed"));
    obstacle->SetClosed(closed);
    obstacle->SetHeight(AttrTruncated(xObs, "height", 0));
    const std::string owner = StringFormat("obstacle %d <%s> in %s", obstacle->GetId(),
                                           obstacle->GetCaption().c_str(), subroom.c_str());
    for (Wall wall : ReadPolygonWalls(xObs, owner)) {
        wall.SetUniqueID(_building._nextLineID++);
        obstacle->AddWall(wall);
    }
    return obstacle;
}

void BuildingLoader::ReadCrossing(const XMLElement* xCross, Room* room)
{
    WarnUnknownAttributes(_context.Log(), xCross, {"id", "subroom1_id", "subroom2_id"}, _file);
    const int id = AttrInt(xCross, "id", -1);
    const std::string name = StringFormat("crossing %d in room %d <%s>", id, room->GetID(), room->GetCaption().c_str());
    Point p1;
    Point p2;
    if (!ReadEndPoints(xCross, p1, p2, name)) {
        Fatal("ERROR: \tcrossing %d in room %d: no 'vertex' element", id, room->GetID());
    }
    _building.SetSourceLine(StringFormat("crossing %d", id), xCross->GetLineNum());
    SubRoom* sides[2] = {nullptr, nullptr};
    for (int side = 0; side < 2; ++side) {
        const char* attribute = side == 0 ? "subroom1_id" : "subroom2_id";
        const int index = AttrInt(xCross, attribute, -1);
        if (index < 0 || index >= room->GetNumberOfSubRooms())
            RefusePosition(_context.Log(), _building, name, xCross, attribute, index, room);
        sides[side] = room->GetSubRoom(index);
    }
    SubRoom* subroom1 = sides[0];
    SubRoom* subroom2 = sides[1];
    auto owned = std::make_unique<Crossing>(); // owned here until the building takes it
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

void BuildingLoader::ReadTransition(const XMLElement* xTrans)
{
    WarnUnknownAttributes(_context.Log(), xTrans, {"id", "caption", "type", "room1_id", "subroom1_id", "room2_id", "subroom2_id"},
                          _file);
    const int id = AttrInt(xTrans, "id", -1);
    const std::string caption = AttrString(xTrans, "caption", StringFormat("door %d", id));
    const std::string name = StringFormat("transition %d <%s>", id, caption.c_str());
    Point p1;
    Point p2;
    if (!ReadEndPoints(xTrans, p1, p2, name)) {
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
    transition->SetType(AttrString(xTrans, "type", "normal"));

    // Each side given by a room and a subroom position; -1 (the outside) leaves it open.
    for (int side = 1; side <= 2; ++side) {
        const std::string suffix = std::to_string(side) + "_id";
        const int roomIndex = AttrInt(xTrans, ("room" + suffix).c_str(), -1);
        const int subroomIndex = AttrInt(xTrans, ("subroom" + suffix).c_str(), -1);
        if (roomIndex == -1 || subroomIndex == -1)
            continue;
        if (roomIndex < 0 || roomIndex >= _building.GetNumberOfRooms())
            RefusePosition(_context.Log(), _building, name, xTrans, ("room" + suffix).c_str(), roomIndex, nullptr);
        Room* room = _building.GetRoom(roomIndex);
        if (subroomIndex < 0 || subroomIndex >= room->GetNumberOfSubRooms())
            RefusePosition(_context.Log(), _building, name, xTrans, ("subroom" + suffix).c_str(), subroomIndex, room);
        SubRoom* subroom = room->GetSubRoom(subroomIndex);
        room->AddTransitionID(transition->GetUniqueID());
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

void BuildingLoader::LoadTraffic(const std::string& filename)
{
    _context.Log().Write("INFO:\tLoading  the traffic info file");
    if (filename.empty()) {
        _context.Log().Write("INFO:\t No file supplied !");
        _context.Log().Write("INFO:\tdone with loading traffic info file");
        return;
    }
    XMLDocument doc;
    const XMLElement* root = LoadXmlRoot(_context.Log(), doc, filename, "traffic", "traffic");
    CheckVersion(_context.Log(), root, "traffic");

    const XMLElement* xRooms = root->FirstChildElement("rooms");
    if (xRooms != nullptr) {
        for (const XMLElement* xRoom = xRooms->FirstChildElement("room"); xRoom != nullptr;
             xRoom = xRoom->NextSiblingElement("room")) {
            const int roomIndex = AttrTruncated(xRoom, "room_id", -1);
            if (roomIndex < 0 || roomIndex >= _building.GetNumberOfRooms())
                RefusePosition(_context.Log(), _building, "room state in traffic file <" + filename + ">", xRoom, "room_id", roomIndex,
                               nullptr);
            Room* room = _building.GetRoom(roomIndex);
            const std::string state = AttrString(xRoom, "state", "good");
            room->SetState(state == "good" ? ROOM_CLEAN : ROOM_SMOKED);
        }
    }

    const XMLElement* xDoors = root->FirstChildElement("doors");
    std::map<const Transition*, std::pair<std::string, int>> states; // state and line of each door given
    if (xDoors != nullptr) {
        for (const XMLElement* xDoor = xDoors->FirstChildElement("door"); xDoor != nullptr;
             xDoor = xDoor->NextSiblingElement("door")) {
            WarnUnknownAttributes(_context.Log(), xDoor, {"trans_id", "state", "caption"}, filename);
            const int transId = AttrInt(xDoor, "trans_id", -1);
            const char* stateText = xDoor->Attribute("state");
            const std::string state = stateText != nullptr ? stateText : "open";
            if (state != "open" && state != "close")
                Fatal("ERROR: \t<door> in line %d of file <%s>: the state <%s> is not open or close",
                      xDoor->GetLineNum(), filename.c_str(), state.c_str());
            const std::string caption = AttrString(xDoor, "caption", "-1");
            Transition* transition = nullptr;
            if (transId != -1) {
                if (_building.GetAllTransitions().count(transId) == 0) {
                    // The written message, then the door element and the ids there are.
                    _context.Log().Write("ERROR: Wrong 'index' [%d] > [%d] in Routing::GetTransition()", transId,
                               static_cast<int>(_building.GetAllTransitions().size()));
                    std::string ids;
                    for (const auto& entry : _building.GetAllTransitions())
                        ids += (ids.empty() ? "" : ", ") + std::to_string(entry.first);
                    Fatal("ERROR: \tdoor in line %d of traffic file <%s>: trans_id %d names no transition of the "
                          "geometry (their ids: %s)",
                          xDoor->GetLineNum(), filename.c_str(), transId, ids.empty() ? "none" : ids.c_str());
                }
                transition = _building.GetTransition(transId);
            } else if (caption != "-1" && state == "close") {
                transition = _building.GetTransition(caption);
            }
            if (transition == nullptr)
                continue;
            // The same door given two states: no entry may silently overrule another.
            const auto earlier = states.emplace(transition, std::make_pair(state, xDoor->GetLineNum()));
            if (!earlier.second && earlier.first->second.first != state)
                Fatal("ERROR: \t<door> in line %d of file <%s>: the door %d (%s) is set to %s, but line %d sets "
                      "it to %s",
                      xDoor->GetLineNum(), filename.c_str(), transition->GetID(), transition->GetCaption().c_str(),
                      state.c_str(), earlier.first->second.second, earlier.first->second.first.c_str());
            if (state == "open")
                transition->Open();
            else
                transition->Close();
        }
    }
    _context.Log().Write("INFO:\t done with loading traffic info file");
}

void BuildingLoader::LoadRouting(const std::string& filename, RoutingEngine* engine)
{
    _context.Log().Write("INFO:\tLoading extra routing information");
    if (filename.empty()) {
        _context.Log().Write("INFO:\t No file supplied !");
        _context.Log().Write("INFO:\t done with loading extra routing information");
        return;
    }
    XMLDocument doc;
    const XMLElement* root = LoadXmlRoot(_context.Log(), doc, filename, "routing", "routing");
    CheckVersion(_context.Log(), root, "routing");

    const XMLElement* xHlines = root->FirstChildElement("Hlines");
    if (xHlines != nullptr) {
        for (const XMLElement* xHline = xHlines->FirstChildElement("Hline"); xHline != nullptr;
             xHline = xHline->NextSiblingElement("Hline")) {
            WarnUnknownAttributes(_context.Log(), xHline, {"id", "room_id", "subroom_id"}, filename);
            const int id = AttrTruncated(xHline, "id", -1);
            Point p1;
            Point p2;
            if (!ReadEndPoints(xHline, p1, p2, StringFormat("Hline %d", id))) {
                Fatal("ERROR: \tHline %d: no 'vertex' element", id);
            }
            const std::string name = StringFormat("Hline %d in routing file <%s>", id, filename.c_str());
            const int roomIndex = AttrInt(xHline, "room_id", -1);
            if (roomIndex < 0 || roomIndex >= _building.GetNumberOfRooms())
                RefusePosition(_context.Log(), _building, name, xHline, "room_id", roomIndex, nullptr);
            Room* room = _building.GetRoom(roomIndex);
            const int subroomIndex = AttrInt(xHline, "subroom_id", -1);
            if (subroomIndex < 0 || subroomIndex >= room->GetNumberOfSubRooms())
                RefusePosition(_context.Log(), _building, name, xHline, "subroom_id", subroomIndex, room);
            SubRoom* subroom = room->GetSubRoom(subroomIndex);
            // Owned here until the building takes it.
            auto owned = std::make_unique<Hline>();
            Hline* hline = owned.get();
            hline->SetUniqueID(_building._nextLineID++);
            hline->SetID(id);
            hline->SetPoint1(p1);
            hline->SetPoint2(p2);
            hline->SetRoom(room);
            hline->SetSubRoom(subroom);
            _building.AddHline(std::move(owned));
            subroom->AddHline(hline);
        }
    }

    const XMLElement* xTrips = root->FirstChildElement("trips");
    if (xTrips != nullptr) {
        for (const XMLElement* xTrip = xTrips->FirstChildElement("trip"); xTrip != nullptr;
             xTrip = xTrip->NextSiblingElement("trip")) {
            const std::string idText = AttrText(xTrip, "id");
            if (idText.empty() || AttrInt(xTrip, "id", -1) == -1) {
                Fatal("ERROR:\t id missing for trip");
            }
            const char* text = xTrip->GetText();
            const std::vector<std::string> tokens = SplitTrip(text != nullptr ? text : "");
            if (tokens.empty()) {
                Fatal("ERROR: \ttrip %s: no text (ids separated by ':')", idText.c_str());
            }
            if (engine == nullptr) {
                Fatal("ERROR: \ttrip %s: no routing engine to hand the trip to",
                      idText.c_str());
            }
            engine->AddTrip(tokens);
        }
    }
    _context.Log().Write("INFO:\tdone with loading extra routing information");
}
