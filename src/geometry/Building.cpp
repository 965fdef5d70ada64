/*
 * Builds the model of a building from XML files and keeps its pedestrians in the right subrooms
 * while the simulation runs. The geometry file supplies rooms, subrooms, obstacles and doors; the
 * traffic and routing files refer to these and must be loaded after it. InitGrid gathers the
 * pedestrians of the subrooms into one shared list, and Update moves them through doors, removes
 * those that leave and renews the routes. A pedestrian is thus listed both in its subroom and in
 * the shared list, and a removal has to cover both. Most input errors are logged and end the
 * process.
 */
#include "geometry/Building.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include <tinyxml2.h>

#include "IO/OutputHandler.h"
#include "IO/StepLog.h"
#include "IO/XmlInput.h"
#include "geometry/Crossing.h"
#include "geometry/Hline.h"
#include "geometry/LCGrid.h"
#include "geometry/Line.h"
#include "geometry/NavLine.h"
#include "geometry/NormalSubRoom.h"
#include "geometry/Obstacle.h"
#include "geometry/Room.h"
#include "geometry/Stair.h"
#include "geometry/SubRoom.h"
#include "geometry/Transition.h"
#include "geometry/Wall.h"
#include "pedestrian/Pedestrian.h"
#include "routing/RoutingEngine.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

// Largest single-precision value: start of the bounding box searches.
const double kFloatMax = 3.4028234663852886e38;

// --- XML attribute reading: a missing or empty attribute takes the default. ---

std::string AttrText(const XMLElement* e, const char* name)
{
    // Attribute returns null when the attribute is missing, and a std::string must not be built
    // from null. A missing and an empty attribute both come back as empty text, which the readers
    // below turn into their fallback.
    const char* value = e->Attribute(name);
    return value != nullptr ? std::string(value) : std::string();
}

// Decimal integer, clamped to the range of int.
int AttrInt(const XMLElement* e, const char* name, int fallback)
{
    const std::string text = AttrText(e, name);
    if (text.empty())
        return fallback;
    return ParseClampedInt(text.c_str());
}

double AttrDouble(const XMLElement* e, const char* name, double fallback)
{
    const std::string text = AttrText(e, name);
    if (text.empty())
        return fallback;
    // strtod reads the longest numeric start of the text: "2.5m" gives 2.5, and text without a
    // number gives 0, not the fallback. It also accepts "nan" and "inf", which is why ReadPoint
    // checks its result.
    return std::strtod(text.c_str(), nullptr);
}

// A floating point number truncated to an integer.
int AttrTruncated(const XMLElement* e, const char* name, int fallback)
{
    const std::string text = AttrText(e, name);
    if (text.empty())
        return fallback;
    // Read as a double first, so that notations such as "12.0" or "1e2" are understood as numbers
    // before the fraction is dropped.
    return TruncateToInt(std::strtod(text.c_str(), nullptr), fallback);
}

std::string AttrString(const XMLElement* e, const char* name, const std::string& fallback)
{
    const std::string text = AttrText(e, name);
    return text.empty() ? fallback : text;
}

// A point from the px and py attributes; NaN or infinite coordinates would end up in every
// outline, distance and trajectory, so they end the run.
Point ReadPoint(const XMLElement* e)
{
    // A missing px or py counts as 0, so a vertex with only px="3" lies at (3, 0).
    const Point p(AttrDouble(e, "px", 0.0), AttrDouble(e, "py", 0.0));
    // Besides the words nan and inf, a number too large for a double, such as 1e999, arrives here
    // as infinity.
    if (!std::isfinite(p.GetX()) || !std::isfinite(p.GetY())) {
        Log->Write("ERROR: \telement '%s' in line %d: px [%s] and py [%s] must be finite numbers",
                   e->Name(), e->GetLineNum(), AttrText(e, "px").c_str(), AttrText(e, "py").c_str());
        std::exit(1);
    }
    return p;
}

// Walls of every polygon child: one wall per pair of consecutive vertices, in document order.
std::vector<Wall> ReadPolygonWalls(const XMLElement* parent)
{
    // Four vertices A, B, C, D give the walls AB, BC and CD. The outline is not closed from D back
    // to A unless the file repeats A as the last vertex.
    std::vector<Wall> walls;
    for (const XMLElement* polygon = parent->FirstChildElement("polygon"); polygon != nullptr;
         polygon = polygon->NextSiblingElement("polygon")) {
        const XMLElement* vertex = polygon->FirstChildElement("vertex");
        if (vertex == nullptr)
            continue;
        // Starting afresh for each polygon keeps the end of one outline from being joined to the
        // start of the next. A polygon with a single vertex adds no wall.
        Point previous = ReadPoint(vertex);
        for (vertex = vertex->NextSiblingElement("vertex"); vertex != nullptr;
             vertex = vertex->NextSiblingElement("vertex")) {
            const Point current = ReadPoint(vertex);
            walls.emplace_back(previous, current);
            previous = current;
        }
    }
    return walls;
}

// End points of a door or help line: the first and the last vertex child. False without any.
bool ReadEndPoints(const XMLElement* e, Point& p1, Point& p2)
{
    // Vertices between the first and the last are ignored. With a single vertex both calls return
    // the same element, and the line has zero length. When there is none, p1 and p2 keep their
    // values.
    const XMLElement* first = e->FirstChildElement("vertex");
    const XMLElement* last = e->LastChildElement("vertex");
    if (first == nullptr || last == nullptr)
        return false;
    p1 = ReadPoint(first);
    p2 = ReadPoint(last);
    return true;
}

// Bounding box of the end points of every subroom wall (obstacles not included).
struct WallBounds {
    // The box starts inside out, so the first point sets all four sides: after (2, 5) alone, xmin
    // and xmax are 2 and ymin and ymax are 5.
    double xmin = kFloatMax;
    double xmax = -kFloatMax;
    double ymin = kFloatMax;
    double ymax = -kFloatMax;
};

// Without a single wall the box stays inside out, with xmin far above xmax, so callers that derive
// a size from it need at least one wall in the rooms.
WallBounds BoundsOfWalls(const std::vector<Room*>& rooms)
{
    WallBounds box;
    for (const Room* room : rooms) {
        for (const SubRoom* subroom : room->GetAllSubRooms()) {
            for (const Wall& wall : subroom->GetAllWalls()) {
                for (const Point& p : {wall.GetPoint1(), wall.GetPoint2()}) {
                    box.xmin = std::min(box.xmin, p.GetX());
                    box.xmax = std::max(box.xmax, p.GetX());
                    box.ymin = std::min(box.ymin, p.GetY());
                    box.ymax = std::max(box.ymax, p.GetY());
                }
            }
        }
    }
    return box;
}

// The version attribute must be a number not below 0.4.
void CheckVersion(const XMLElement* root, const char* kind)
{
    const std::string text = AttrText(root, "version");
    // Stays false on every error path, so the specific reason is logged first and the run then
    // ends in one place below. A version of exactly 0.4 passes.
    bool valid = false;
    if (text.empty()) {
        Log->Write("ERROR: \t%s: missing attribute 'version'", root->Name());
    } else {
        char* end = nullptr;
        const double version = std::strtod(text.c_str(), &end);
        // Blanks after the number are tolerated: "0.8 " is accepted, while "0.8b" stops at the b
        // and is reported as not a number.
        while (end != nullptr && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r'))
            ++end;
        if (end == text.c_str() || end == nullptr || *end != '\0')
            Log->Write("ERROR: \t%s: attribute 'version' is not a number: '%s'", root->Name(),
                       text.c_str());
        else
            valid = version >= 0.4;
    }
    if (!valid) {
        Log->Write("ERROR: \tOnly version > 0.4 supported");
        Log->Write("ERROR: \tparsing %s file failed!", kind);
        std::exit(1);
    }
}

// Tokens of a trip text: separated by ':', empty pieces dropped.
std::vector<std::string> SplitTrip(const std::string& text)
{
    // The text ":3::7:" gives the two tokens "3" and "7". Blanks and line breaks are not stripped
    // and stay part of their token.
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
    // The last token has no ':' after it, so the loop leaves it in token and it must be added
    // here.
    if (!token.empty())
        tokens.push_back(token);
    return tokens;
}

}

Building::Building()
    : _caption("no_caption"), _routingEngine(nullptr), _linkedCellGrid(nullptr), _rooms(),
      _allPedestrians(), _savePedPath(false), _pathwayStream(), _crossings(), _transitions(),
      _hlines()
{
}

// The building owns its rooms, routing engine, grid, crossings, transitions and help lines. Each
// line object must therefore be registered in just one of the three maps, or it would be deleted
// twice.
Building::~Building()
{
    for (Room* room : _rooms)
        delete room;
    delete _routingEngine;
    delete _linkedCellGrid;
    if (_pathwayStream.is_open())
        _pathwayStream.close();
    for (auto& entry : _crossings)
        delete entry.second;
    for (auto& entry : _transitions)
        delete entry.second;
    for (auto& entry : _hlines)
        delete entry.second;
}

// Hands over ownership, as the destructor deletes the engine. It has to be set before
// LoadRoutingInfo meets a trip, which ends the run without an engine.
void Building::SetRoutingEngine(RoutingEngine* engine) { _routingEngine = engine; }

// Reads in an order that lets each element find what it refers to: the subrooms of a room, then
// the crossings between them, and the transitions only after all rooms exist, since they may join
// any two.
void Building::LoadBuilding(const std::string& filename)
{
    Log->Write("INFO: \tParsing the geometry file");
    // The document owns all elements, so root and the pointers taken from it are valid only as
    // long as doc lives.
    XMLDocument doc;
    const XMLElement* root = LoadXmlRoot(doc, filename, "geometry", "geometry");
    CheckVersion(root, "geometry");
    _caption = AttrString(root, "caption", "virtual building");

    const XMLElement* roomsNode = root->FirstChildElement("rooms");
    if (roomsNode == nullptr) {
        Log->Write("ERROR: \tThe geometry should have at least one room and one subroom");
        std::exit(1);
    }

    int numberOfSubRooms = 0;
    for (const XMLElement* xRoom = roomsNode->FirstChildElement("room"); xRoom != nullptr;
         xRoom = xRoom->NextSiblingElement("room")) {
        Room* room = new Room();
        const std::string idText = AttrText(xRoom, "id");
        room->SetID(AttrInt(xRoom, "id", -1));
        room->SetCaption(AttrString(xRoom, "caption", "room " + (idText.empty() ? "-1" : idText)));
        double zpos = AttrDouble(xRoom, "zpos", 0.0);
        // Only heights above 6 are shifted: 6.0 stays 6.0, while 6.5 becomes 56.5.
        if (zpos > 6.0)
            zpos += 50.0;
        room->SetZPos(zpos);

        for (const XMLElement* xSub = xRoom->FirstChildElement("subroom"); xSub != nullptr;
             xSub = xSub->NextSiblingElement("subroom")) {
            const int subroomId = AttrInt(xSub, "id", -1);
            // Pedestrians name their subroom by room id * 1000 + subroom id; ids for which that
            // number does not fit in an int cannot be told apart.
            const long long uniqueId = static_cast<long long>(room->GetID()) * 1000 + subroomId;
            // The product is formed in long long, because in int it could overflow before being
            // compared. Room 2147483 with subroom 647 gives 2147483647 and just fits; subroom 648
            // is rejected.
            if (uniqueId > INT_MAX || uniqueId < INT_MIN) {
                Log->Write("ERROR: \tsubroom %d in room %d: the ids are too large (room id * 1000 + "
                           "subroom id must fit in an int)",
                           subroomId, room->GetID());
                std::exit(1);
            }
            SubRoom* subroom = nullptr;
            // Every class other than "stair", including a missing one, becomes a normal subroom.
            if (AttrString(xSub, "class", "subroom") == "stair") {
                const XMLElement* up = xSub->FirstChildElement("up");
                const XMLElement* down = xSub->FirstChildElement("down");
                // Both ends are checked before the stair is created, because ReadPoint below
                // dereferences them. If both are missing, the message names "up".
                if (up == nullptr || down == nullptr) {
                    Log->Write("ERROR: \tstair %d in room %d: missing element '%s'", subroomId,
                               room->GetID(), up == nullptr ? "up" : "down");
                    std::exit(1);
                }
                Stair* stair = new Stair();
                stair->SetUp(ReadPoint(up));
                stair->SetDown(ReadPoint(down));
                subroom = stair;
            } else {
                subroom = new NormalSubRoom();
            }
            subroom->SetRoomID(room->GetID());
            subroom->SetSubRoomID(subroomId);
            // Only polygons directly below the subroom element are read, so the outlines of its
            // obstacles, which sit one level deeper, do not become walls of the subroom.
            for (const Wall& wall : ReadPolygonWalls(xSub))
                subroom->AddWall(wall);

            for (const XMLElement* xObs = xSub->FirstChildElement("obstacle"); xObs != nullptr;
                 xObs = xObs->NextSiblingElement("obstacle")) {
                Obstacle* obstacle = new Obstacle();
                obstacle->SetId(AttrTruncated(xObs, "id", -1));
                obstacle->SetCaption(AttrString(xObs, "caption", "-1"));
                // Kept as a floating point number; InitGeometry later turns just those obstacles
                // into polygons whose value equals 1.0 exactly.
                obstacle->SetClosed(AttrDouble(xObs, "closed", 0.0));
                obstacle->SetHeight(AttrTruncated(xObs, "height", 0));
                for (const Wall& wall : ReadPolygonWalls(xObs))
                    obstacle->AddWall(wall);
                subroom->AddObstacle(obstacle);
            }
            room->AddSubRoom(subroom);
            // Counted over all rooms and tested after the loop, so a room without subrooms is
            // accepted as long as another room has one.
            ++numberOfSubRooms;
        }

        // Read after the subrooms of this room, because each crossing looks up both of its sides
        // there.
        const XMLElement* xCrossings = xRoom->FirstChildElement("crossings");
        if (xCrossings != nullptr) {
            for (const XMLElement* xCross = xCrossings->FirstChildElement("crossing");
                 xCross != nullptr; xCross = xCross->NextSiblingElement("crossing")) {
                const int id = AttrInt(xCross, "id", -1);
                Point p1;
                Point p2;
                if (!ReadEndPoints(xCross, p1, p2)) {
                    Log->Write("ERROR: \tcrossing %d in room %d: no 'vertex' element", id,
                               room->GetID());
                    std::exit(1);
                }
                // Both sides are looked up in the room being read: a crossing joins two subrooms
                // of the same room, and a passage between rooms has to be a transition.
                SubRoom* subroom1 = room->GetSubRoom(AttrInt(xCross, "subroom1_id", -1));
                SubRoom* subroom2 = room->GetSubRoom(AttrInt(xCross, "subroom2_id", -1));
                Crossing* crossing = new Crossing();
                crossing->SetID(id);
                crossing->SetPoint1(p1);
                crossing->SetPoint2(p2);
                crossing->SetSubRoom1(subroom1);
                crossing->SetSubRoom2(subroom2);
                crossing->SetRoom1(room);
                // From here on the map owns the crossing, and the two subrooms merely point to the
                // same object. A duplicate id ends the run before either of them is linked to it.
                AddCrossing(crossing);
                subroom1->AddCrossing(crossing);
                subroom2->AddCrossing(crossing);
            }
        }
        // GetRoom(int) takes a position in this list, yet the files pass room ids to it. The ids
        // must therefore count 0, 1, 2 and so on in document order for lookups by id to reach the
        // right room.
        _rooms.push_back(room);
    }

    // An empty building has no extent: nothing later (outside box, grid) could be built on it.
    if (numberOfSubRooms == 0) {
        Log->Write("ERROR: \tThe geometry should have at least one room and one subroom");
        std::exit(1);
    }

    const XMLElement* xTransitions = root->FirstChildElement("transitions");
    if (xTransitions != nullptr) {
        for (const XMLElement* xTrans = xTransitions->FirstChildElement("transition");
             xTrans != nullptr; xTrans = xTrans->NextSiblingElement("transition")) {
            const int id = AttrInt(xTrans, "id", -1);
            Point p1;
            Point p2;
            if (!ReadEndPoints(xTrans, p1, p2)) {
                Log->Write("ERROR: \ttransition %d: no 'vertex' element", id);
                std::exit(1);
            }
            Transition* transition = new Transition();
            transition->SetID(id);
            transition->SetCaption(AttrString(xTrans, "caption", StringFormat("door %d", id)));
            transition->SetPoint1(p1);
            transition->SetPoint2(p2);
            transition->SetType(AttrString(xTrans, "type", "normal"));

            const int room1 = AttrInt(xTrans, "room1_id", -1);
            const int subroom1 = AttrInt(xTrans, "subroom1_id", -1);
            // A side is linked only when both its room and its subroom are given. A door with one
            // side left out has no room there, which suits an exit to the open air.
            if (room1 != -1 && subroom1 != -1) {
                Room* room = GetRoom(room1);
                SubRoom* subroom = room->GetSubRoom(subroom1);
                // The room stores the unique line id, not the id from the file that serves as key
                // in the transitions map; the two must not be mixed up in lookups.
                room->AddTransitionID(transition->GetUniqueID());
                transition->SetRoom1(room);
                transition->SetSubRoom1(subroom);
                subroom->AddTransition(transition);
            }
            const int room2 = AttrInt(xTrans, "room2_id", -1);
            const int subroom2 = AttrInt(xTrans, "subroom2_id", -1);
            if (room2 != -1 && subroom2 != -1) {
                Room* room = GetRoom(room2);
                SubRoom* subroom = room->GetSubRoom(subroom2);
                room->AddTransitionID(transition->GetUniqueID());
                transition->SetRoom2(room);
                transition->SetSubRoom2(subroom);
                subroom->AddTransition(transition);
            }
            // Registered last, when both sides are set. The id must be unique among transitions,
            // but may equal that of a crossing.
            AddTransition(transition);
        }
    }
    Log->Write("INFO: \tLoading building file successful!!!\n");
}

// Adds a room whose single subroom encloses all walls with 10 m to spare: walls spanning 0 to 20
// in x and 0 to 5 in y give a box from -10 to 30 and from -10 to 15. The geometry must be loaded
// before, as the box is measured from its walls.
void Building::AddSurroundingRoom()
{
    Log->Write("INFO: \tAdding the room 'outside' ");
    const WallBounds box = BoundsOfWalls(_rooms);
    const double xmin = box.xmin - 10.0;
    const double xmax = box.xmax + 10.0;
    const double ymin = box.ymin - 10.0;
    const double ymax = box.ymax + 10.0;

    // Taken before the room is appended, so the id equals the position it is about to get and
    // GetRoom(id) finds it. With rooms 0 to 4 loaded, the outside becomes room 5.
    const int id = GetNumberOfRooms();
    SubRoom* subroom = new NormalSubRoom();
    subroom->SetRoomID(id);
    subroom->SetSubRoomID(0);
    // Each wall starts where the one before ended, and the fourth returns to the first corner, so
    // the ring is closed without any door.
    subroom->AddWall(Wall(Point(xmin, ymin), Point(xmin, ymax)));
    subroom->AddWall(Wall(Point(xmin, ymax), Point(xmax, ymax)));
    subroom->AddWall(Wall(Point(xmax, ymax), Point(xmax, ymin)));
    subroom->AddWall(Wall(Point(xmax, ymin), Point(xmin, ymin)));

    Room* outside = new Room();
    outside->SetCaption("outside");
    outside->SetID(id);
    outside->AddSubRoom(subroom);
    _rooms.push_back(outside);
}

void Building::InitGeometry()
{
    Log->Write("INFO: \tInit Geometry");
    for (Room* room : _rooms) {
        for (SubRoom* subroom : room->GetAllSubRooms()) {
            // Crossings and transitions are passed on as plain lines, so that the outline can be
            // closed where a door interrupts the walls. Help lines are left out, as they are no
            // part of the boundary.
            std::vector<Line*> goals;
            for (Crossing* crossing : subroom->GetAllCrossings())
                goals.push_back(crossing);
            for (Transition* transition : subroom->GetAllTransitions())
                goals.push_back(transition);
            subroom->ConvertLineToPoly(goals);
            subroom->CalculateArea();
            for (Obstacle* obstacle : subroom->GetAllObstacles())
                if (obstacle->GetClosed() == 1.0)
                    obstacle->ConvertLineToPoly();
        }
    }
    Log->Write("INFO: \tInit Geometry successful!!!\n");
}

// The file is optional: with an empty name nothing is changed and the run goes on. A name that is
// given must lead to a file with a valid version, or CheckVersion ends the run.
void Building::LoadTrafficInfo(const std::string& filename)
{
    Log->Write("INFO:\tLoading  the traffic info file");
    if (filename.empty()) {
        Log->Write("INFO:\t No file supplied !");
        Log->Write("INFO:\tdone with loading traffic info file");
        return;
    }
    XMLDocument doc;
    const XMLElement* root = LoadXmlRoot(doc, filename, "traffic", "traffic");
    CheckVersion(root, "traffic");

    const XMLElement* xRooms = root->FirstChildElement("rooms");
    if (xRooms != nullptr) {
        for (const XMLElement* xRoom = xRooms->FirstChildElement("room"); xRoom != nullptr;
             xRoom = xRoom->NextSiblingElement("room")) {
            // A missing room_id becomes -1, which GetRoom rejects by ending the run.
            Room* room = GetRoom(AttrTruncated(xRoom, "room_id", -1));
            const std::string state = AttrString(xRoom, "state", "good");
            // Any text other than "good" marks the room as smoked; a missing state counts as good.
            room->SetState(state == "good" ? ROOM_CLEAN : ROOM_SMOKED);
        }
    }

    const XMLElement* xDoors = root->FirstChildElement("doors");
    if (xDoors != nullptr) {
        for (const XMLElement* xDoor = xDoors->FirstChildElement("door"); xDoor != nullptr;
             xDoor = xDoor->NextSiblingElement("door")) {
            const int transId = AttrInt(xDoor, "trans_id", -1);
            const std::string state = AttrString(xDoor, "state", "open");
            const std::string caption = AttrString(xDoor, "caption", "-1");
            // The id takes precedence, and the caption is looked at only without one. By caption a
            // door can only be closed; any other state given that way is passed over silently.
            if (transId != -1) {
                // Cannot be null here, because -1 was excluded above and GetTransition ends the
                // run for an unknown id.
                Transition* transition = GetTransition(transId);
                if (state == "open")
                    transition->Open();
                else if (state == "close")
                    transition->Close();
                else
                    Log->Write("WARNING:\t Unknown door state: %s", state.c_str());
            } else if (caption != "-1" && state == "close") {
                GetTransition(caption)->Close();
            }
        }
    }
    Log->Write("INFO:\t done with loading traffic info file");
}

// Reads help lines and trips. It needs the rooms from LoadBuilding for the former and an engine
// from SetRoutingEngine for the latter, and an empty name skips both.
void Building::LoadRoutingInfo(const std::string& filename)
{
    Log->Write("INFO:\tLoading extra routing information");
    if (filename.empty()) {
        Log->Write("INFO:\t No file supplied !");
        Log->Write("INFO:\t done with loading extra routing information");
        return;
    }
    XMLDocument doc;
    const XMLElement* root = LoadXmlRoot(doc, filename, "routing", "routing");
    CheckVersion(root, "routing");

    const XMLElement* xHlines = root->FirstChildElement("Hlines");
    if (xHlines != nullptr) {
        for (const XMLElement* xHline = xHlines->FirstChildElement("Hline"); xHline != nullptr;
             xHline = xHline->NextSiblingElement("Hline")) {
            const int id = AttrTruncated(xHline, "id", -1);
            Point p1;
            Point p2;
            if (!ReadEndPoints(xHline, p1, p2)) {
                Log->Write("ERROR: \tHline %d: no 'vertex' element", id);
                std::exit(1);
            }
            // Missing ids become -1, and for the room GetRoom then ends the run, so a help line
            // cannot remain without a room.
            Room* room = GetRoom(AttrInt(xHline, "room_id", -1));
            SubRoom* subroom = room->GetSubRoom(AttrInt(xHline, "subroom_id", -1));
            Hline* hline = new Hline();
            hline->SetID(id);
            hline->SetPoint1(p1);
            hline->SetPoint2(p2);
            hline->SetRoom(room);
            hline->SetSubRoom(subroom);
            // Registered in the building first, where a duplicate id ends the run, and only then
            // linked to its subroom. The map becomes the owner.
            AddHline(hline);
            subroom->AddHline(hline);
        }
    }

    const XMLElement* xTrips = root->FirstChildElement("trips");
    if (xTrips != nullptr) {
        for (const XMLElement* xTrip = xTrips->FirstChildElement("trip"); xTrip != nullptr;
             xTrip = xTrip->NextSiblingElement("trip")) {
            const std::string idText = AttrText(xTrip, "id");
            // The id must be present and differ from -1, but it is used for nothing except
            // messages. The engine receives trips in document order and without their ids.
            if (idText.empty() || AttrInt(xTrip, "id", -1) == -1) {
                Log->Write("ERROR:\t id missing for trip");
                std::exit(1);
            }
            // GetText returns null for an element without text; that becomes empty text and is
            // then reported as a trip without ids. A text "3:5:12" yields three tokens.
            const char* text = xTrip->GetText();
            const std::vector<std::string> tokens = SplitTrip(text != nullptr ? text : "");
            if (tokens.empty()) {
                Log->Write("ERROR: \ttrip %s: no text (ids separated by ':')", idText.c_str());
                std::exit(1);
            }
            if (_routingEngine == nullptr) {
                Log->Write("ERROR: \ttrip %s: no routing engine to hand the trip to",
                           idText.c_str());
                std::exit(1);
            }
            _routingEngine->AddTrip(tokens);
        }
    }
    Log->Write("INFO:\tdone with loading extra routing information");
}

int Building::GetNumberOfRooms() const { return static_cast<int>(_rooms.size()); }

// Never returns null: an index outside the list ends the process, so callers use the result
// unchecked.
Room* Building::GetRoom(int index) const
{
    if (index < 0 || index >= GetNumberOfRooms()) {
        Log->Write("ERROR: Wrong 'index' in CBuiling::GetRoom() index: %d size: %d", index,
                   GetNumberOfRooms());
        std::exit(1);
    }
    return _rooms[static_cast<size_t>(index)];
}

// Captions need not be unique, and the first room in loading order wins. An unknown caption ends
// the process, so there is no null to check for.
Room* Building::GetRoom(const std::string& caption) const
{
    for (Room* room : _rooms)
        if (room->GetCaption() == caption)
            return room;
    Log->Write("Warning: Room not found with caption " + caption);
    std::exit(1);
}

// Only the id -1, which stands for no transition, gives null. Any other unknown id ends the
// process, so callers need a null check only where -1 can reach them.
Transition* Building::GetTransition(int id) const
{
    if (id == -1)
        return nullptr;
    const auto found = _transitions.find(id);
    if (found == _transitions.end()) {
        Log->Write("ERROR: Wrong 'index' [%d] > [%d] in Routing::GetTransition()", id,
                   static_cast<int>(_transitions.size()));
        std::exit(1);
    }
    return found->second;
}

Transition* Building::GetTransition(const std::string& caption) const
{
    for (const auto& entry : _transitions)
        if (entry.second->GetCaption() == caption)
            return entry.second;
    Log->Write("WARNING: No Transition with Caption: " + caption);
    std::exit(1);
}

// Looks for a door among the transitions first and then among the crossings. As ids are checked
// for duplicates only within one kind, a transition hides a crossing with the same id.
Crossing* Building::GetGoal(int id) const
{
    if (id == -1)
        return nullptr;
    const auto transition = _transitions.find(id);
    if (transition != _transitions.end())
        return transition->second;
    const auto crossing = _crossings.find(id);
    if (crossing != _crossings.end())
        return crossing->second;
    // Help lines are looked up only to give a clearer message; the run ends either way.
    if (_hlines.count(id) != 0) {
        Log->Write("ERROR: \tRouting::GetGoal(): [%d] is the id of a help line, not of a door", id);
        std::exit(1);
    }
    Log->Write("ERROR: Wrong 'index' [%d] > [%d] in Routing::GetGoal(), counts in map= [%d]", id,
               static_cast<int>(_crossings.size()), 0);
    std::exit(1);
}

// Includes the help lines, which GetGoal refuses to return. The number is a count and no upper
// limit for ids, which may have gaps.
int Building::GetNumberOfGoals() const
{
    return static_cast<int>(_transitions.size() + _hlines.size() + _crossings.size());
}

void Building::AddCrossing(Crossing* crossing)
{
    // Checked before storing, because the assignment would replace the earlier pointer: that
    // crossing would never be deleted, and subrooms would still point to it.
    if (_crossings.count(crossing->GetID()) != 0) {
        Log->Write("ERROR: Duplicate index for crossing found [%d] in Routing::AddCrossing()",
                   crossing->GetID());
        std::exit(1);
    }
    _crossings[crossing->GetID()] = crossing;
}

void Building::AddTransition(Transition* transition)
{
    if (_transitions.count(transition->GetID()) != 0) {
        Log->Write("ERROR: Duplicate index for transition found [%d] in Routing::AddTransition()",
                   transition->GetID());
        std::exit(1);
    }
    _transitions[transition->GetID()] = transition;
}

void Building::AddHline(Hline* hline)
{
    if (_hlines.count(hline->GetID()) != 0) {
        Log->Write("ERROR: Duplicate index for hlines found [%d] in Routing::AddGoal()",
                   hline->GetID());
        std::exit(1);
    }
    _hlines[hline->GetID()] = hline;
}

// Searches the subrooms and not the shared list, so it also works before InitGrid has filled that
// list. It visits every pedestrian in the worst case, and returns null for an unknown id.
Pedestrian* Building::GetPedestrian(int id) const
{
    for (const Room* room : _rooms)
        for (const SubRoom* subroom : room->GetAllSubRooms())
            for (Pedestrian* ped : subroom->GetAllPedestrians())
                if (ped->GetID() == id)
                    return ped;
    return nullptr;
}

int Building::GetNumberOfPedestrians() const
{
    int count = 0;
    for (const Room* room : _rooms)
        count += room->GetNumberOfPedestrians();
    return count;
}

// --- Per-step update, removal, pathway file and linked-cell grid. ---

namespace {

// Splits text at sep, dropping empty pieces.
std::vector<std::string> SplitNonEmpty(const std::string& text, char sep)
{
    // Splitting "1:12>2:15" at '>' gives "1:12" and "2:15", and splitting the first of these at
    // ':' gives "1" and "12".
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, sep))
        if (!piece.empty())
            pieces.push_back(piece);
    return pieces;
}

// The door (crossing or transition) with the given unique line id, or null.
const Crossing* FindDoorByUniqueID(const Building& building, int uid)
{
    // The maps are keyed by the ids from the file, not by unique ids, so a find with uid would
    // look for the wrong number and the entries have to be scanned.
    for (const auto& entry : building.GetAllTransitions())
        if (entry.second->GetUniqueID() == uid)
            return entry.second;
    for (const auto& entry : building.GetAllCrossings())
        if (entry.second->GetUniqueID() == uid)
            return entry.second;
    return nullptr;
}

} // namespace

void Building::InitGrid(double cellSize)
{
    // If the room 'outside' has been added, its walls count too. With walls from 0 to 20 it
    // reaches from -10 to 30, and the grid below from -11 to 31.
    const WallBounds box = BoundsOfWalls(_rooms);

    // Fills the shared list that Update, UpdateGrid and DeletePedestrian work on, so the
    // pedestrians must have been placed in their subrooms by now.
    for (Room* room : _rooms)
        for (SubRoom* subroom : room->GetAllSubRooms())
            for (Pedestrian* ped : subroom->GetAllPedestrians())
                _allPedestrians.push_back(ped);

    const double xmin = box.xmin - 1.0;
    const double xmax = box.xmax + 1.0;
    const double ymin = box.ymin - 1.0;
    const double ymax = box.ymax + 1.0;
    const double bounds[4] = {xmin, xmax, ymin, ymax};

    // The value -1 asks for no subdivision: the cell gets the longer side of the box, 42 m for one
    // of 42 by 17, so that a single cell can hold everybody.
    if (cellSize == -1.0) {
        Log->Write("INFO: \tBrute Force will be used for neighborhoods query");
        cellSize = std::max(ymax - ymin, xmax - xmin);
    } else {
        Log->Write("INFO: \tInitializing the grid with cell size: %f ", cellSize);
    }

    // Ids need not be dense: the grid gets one slot per id up to the largest.
    int nPeds = static_cast<int>(_allPedestrians.size());
    // Three pedestrians with the ids 1, 2 and 900 need a grid for 900, not for 3.
    for (const Pedestrian* ped : _allPedestrians)
        nPeds = std::max(nPeds, ped->GetID());

    delete _linkedCellGrid;
    _linkedCellGrid = new LCGrid(bounds, cellSize, nPeds);
    _linkedCellGrid->ShallowCopy(_allPedestrians);
    Log->Write("INFO: \tDone with Initializing the grid ");
}

void Building::UpdateGrid()
{
    // Without a grid there is nothing to refresh, so a call before InitGrid has no effect.
    if (_linkedCellGrid != nullptr)
        _linkedCellGrid->Update(_allPedestrians);
}

// Gives every pedestrian its time step, a first route and an orientation towards its door. Those
// without a route are taken out, which is why the loop advances j by hand and not in its header.
void Building::InitPhiAllPeds(double dt)
{
    for (Room* room : _rooms) {
        for (SubRoom* subroom : room->GetAllSubRooms()) {
            int j = 0;
            while (j < subroom->GetNumberOfPedestrians()) {
                Pedestrian* ped = subroom->GetPedestrian(j);
                ped->Setdt(dt);
                if (ped->FindRoute() == -1) {
                    const int before = subroom->GetNumberOfPedestrians();
                    // May free ped, so nothing below may touch it and the loop continues at once.
                    DeletePedFromSim(ped);
                    // The next pedestrian now stands at j, unless nothing was removed.
                    if (subroom->GetNumberOfPedestrians() == before)
                        ++j;
                    continue;
                }
                const NavLine* exitLine = ped->GetExitLine();
                if (exitLine == nullptr) {
                    Log->Write("ERROR: \tBuilding::InitPhiAllPeds() pedestrian %d has no exit line",
                               ped->GetID());
                    exit(1);
                }
                const Point target = (exitLine->GetPoint1() + exitLine->GetPoint2()) * 0.5;
                const Point d = target - ped->GetPos();
                const double n = d.Norm();
                // Standing exactly on the centre of its door: keep the default orientation.
                if (n != 0.0) {
                    // The ellipse is copied, turned and written back. Cosine and sine come
                    // straight from the direction: an offset of (3, 4) has length 5 and gives 0.6
                    // and 0.8, with no angle computed.
                    JEllipse e = ped->GetEllipse();
                    e.SetCosPhi(d.GetX() / n);
                    e.SetSinPhi(d.GetY() / n);
                    ped->SetEllipse(e);
                }
                ped->SetRoomID(room->GetID(), room->GetCaption());
                ++j;
            }
        }
    }
}

// Works in four passes: move pedestrians that stepped out of their subroom, relocate those that
// did so away from their door, renew all routes, and carry out the removals requested meanwhile.
// The shared list must have been filled by InitGrid.
void Building::Update()
{
    StepLog::Print("enter Building::update\n");
    // Pedestrians in this list belong to no subroom for the moment but are still in the shared
    // list. They must all be relocated or deleted before the routes are renewed.
    std::vector<Pedestrian*> lost;

    for (size_t r = 0; r < _rooms.size(); ++r) {
        Room* room = _rooms[r];
        for (int s = 0; s < room->GetNumberOfSubRooms(); ++s) {
            SubRoom* subroom = room->GetSubRoom(s);
            // Only the pedestrians listed when the scan starts, each once; pedestrians moved
            // into this subroom during the scan are appended behind them.
            const int listed = subroom->GetNumberOfPedestrians();
            // Taking a pedestrian out moves the next one to position j, so j advances only past
            // those that stay. If the second of three leaves, j stays at 1 and the third is
            // examined there.
            int j = 0;
            for (int examined = 0; examined < listed; ++examined) {
                Pedestrian* ped = subroom->GetPedestrian(j);
                if (subroom->IsInSubRoom(ped)) {
                    ++j;
                    continue;
                }
                NavLine* exitLine = ped->GetExitLine();
                // Up to 0.5 m from the line counts as having walked through the door; at 0.6 m the
                // pedestrian is put aside instead. A missing exit line skips this branch and is
                // caught by the cast below.
                if (exitLine != nullptr && exitLine->DistTo(ped->GetPos()) > 0.5) {
                    // Left the subroom away from its door.
                    Log->Write("WARNING: Building::update() pedestrian [%d] left the room/subroom "
                               "[%s][%d/%d] via unknown exit[??%d] Position: (%f, %f)",
                               ped->GetID(), GetRoom(ped->GetRoomID())->GetCaption().c_str(),
                               ped->GetRoomID(), ped->GetSubRoomID(), ped->GetExitIndex(),
                               ped->GetPos().GetX(), ped->GetPos().GetY());
                    printf("%d %d\n", ped->GetLastDestination(), ped->GetNextDestination());
                    lost.push_back(ped);
                    subroom->DeletePedestrian(j);
                    continue;
                }
                // The cast gives null both for a missing exit line and for a line that is not a
                // door. Neither tells which subroom comes next, so the run ends.
                Crossing* door = dynamic_cast<Crossing*>(exitLine);
                if (door == nullptr) {
                    Log->Write("ERROR: Building::update() type casting error");
                    printf("ped: %d\n", ped->GetID());
                    fflush(stdout);
                    exit(1);
                }
                SubRoom* other = door->GetOtherSubRoom(room->GetID(), s);
                // Only takes the pedestrian off the subroom's list; the object lives on and is
                // either added to the other subroom or deleted below.
                subroom->DeletePedestrian(j);
                if (other != nullptr) {
                    // Subroom and room ids must both match the new place, because DeletePedFromSim
                    // uses them to find the list that holds the pedestrian. If the new subroom
                    // comes later in the scan, the pedestrian is examined again there.
                    ped->SetSubRoomID(other->GetSubRoomID());
                    Room* otherRoom = GetRoom(other->GetRoomID());
                    ped->SetRoomID(other->GetRoomID(), otherRoom->GetCaption());
                    other->AddPedestrian(ped);
                } else {
                    DeletePedestrian(ped);  // left the building
                }
            }
        }
    }

    // Pedestrians that left their subroom elsewhere than at their door: relocate them within
    // their own room if possible.
    for (Pedestrian* ped : lost) {
        // The room id is still the one from before the pedestrian stepped out, so only the
        // subrooms of that room are tried and the first that contains the position wins.
        Room* room = GetRoom(ped->GetRoomID());
        bool relocated = false;
        for (int k = 0; k < room->GetNumberOfSubRooms(); ++k) {
            SubRoom* subroom = room->GetSubRoom(k);
            if (!subroom->IsInSubRoom(ped->GetPos()))
                continue;
            Log->Write("pedestrian %d relocated from room/subroom [%s] %d/%d to [%s] %d/%d ",
                       ped->GetID(), room->GetCaption().c_str(), ped->GetRoomID(),
                       ped->GetSubRoomID(), room->GetCaption().c_str(), ped->GetRoomID(), k);
            ped->SetRoomID(ped->GetRoomID(), room->GetCaption());
            ped->SetSubRoomID(k);
            ped->ClearMentalMap();
            // The result can be ignored, because the pass over all pedestrians below asks again
            // and ends the run if there is still no route.
            ped->FindRoute();
            subroom->AddPedestrian(ped);
            relocated = true;
            break;
        }
        // Already off its subroom's list, so DeletePedestrian suffices. DeletePedFromSim would
        // search that list in vain and leave the pedestrian in the shared one.
        if (!relocated)
            DeletePedestrian(ped);
    }

    // Routers must not delete a pedestrian from within FindRoute, as erasing from the list would
    // invalidate this loop. They call ScheduleRemoval instead.
    for (Pedestrian* ped : _allPedestrians) {
        if (ped->FindRoute() == -1) {
            Log->Write("Could not found a route for pedestrian");
            exit(1);
        }
    }

    // Removals requested by routers during the loop above.
    for (Pedestrian* ped : _pendingRemoval) {
        // DeletePedFromSim does nothing when the subroom does not list the pedestrian, so the
        // counter follows the size of the list and not the number of requests.
        const size_t before = _allPedestrians.size();
        DeletePedFromSim(ped);
        if (_allPedestrians.size() < before)
            ++_removedNotEvacuated;
    }
    _pendingRemoval.clear();
    fflush(stdout);
}

// Each pedestrian is queued once however often it is requested; a second entry would make Update
// use a pointer it has already freed.
void Building::ScheduleRemoval(Pedestrian* ped)
{
    if (std::find(_pendingRemoval.begin(), _pendingRemoval.end(), ped) == _pendingRemoval.end())
        _pendingRemoval.push_back(ped);
}

// Writes the pathway if wanted, takes the pedestrian off the shared list and frees it, even if the
// list did not hold it. The subroom's list is not touched, so the caller must have removed it
// there first, or a dangling pointer stays behind.
void Building::DeletePedestrian(Pedestrian* ped)
{
    const auto it = std::find(_allPedestrians.begin(), _allPedestrians.end(), ped);
    if (it == _allPedestrians.end()) {
        printf(" Ped not found\n");
    } else {
        if (_savePedPath) {
            // Falls back to standard output when the file could not be opened, matching where
            // InitSavePedPathway wrote the header.
            std::ostream& out = _pathwayStream.is_open()
                                    ? static_cast<std::ostream&>(_pathwayStream)
                                    : static_cast<std::ostream&>(std::cout);
            // The path is a chain of room:exit pairs. An entry "1:12" becomes the caption of room
            // 1 followed by that of the door with unique id 12; pieces without exactly two parts
            // are skipped.
            for (const std::string& entry : SplitNonEmpty(ped->GetPath(), '>')) {
                const std::vector<std::string> parts = SplitNonEmpty(entry, ':');
                if (parts.size() != 2)
                    continue;
                const int roomID = static_cast<int>(strtol(parts[0].c_str(), nullptr, 10));
                const int exitID = static_cast<int>(strtol(parts[1].c_str(), nullptr, 10));
                const Crossing* door = FindDoorByUniqueID(*this, exitID);
                if (door == nullptr || door->GetCaption().empty())
                    continue;  // no route (-1), a help line or a crossing
                out << GetRoom(roomID)->GetCaption() << " " << door->GetCaption() << std::endl;
            }
        }
        StepLog::Print("deleting %d\n", ped->GetID());
        _allPedestrians.erase(it);
    }
    delete ped;
}

// Finds the subroom through the ids stored in the pedestrian, so these must be current. If it is
// not listed there, nothing happens and it stays alive; callers notice this by comparing counts.
void Building::DeletePedFromSim(Pedestrian* ped)
{
    SubRoom* subroom = GetRoom(ped->GetRoomID())->GetSubRoom(ped->GetSubRoomID());
    for (int i = 0; i < subroom->GetNumberOfPedestrians(); ++i) {
        // Compared by id and not by pointer, so ids have to be unique within the subroom, or
        // another pedestrian would be taken off the list.
        if (subroom->GetPedestrian(i)->GetID() == ped->GetID()) {
            subroom->DeletePedestrian(i);
            DeletePedestrian(ped);
            // Must leave at once: ped is freed, and the list has shifted under the index.
            return;
        }
    }
}

void Building::InitSavePedPathway(const std::string& filename)
{
    _pathwayStream.open(filename.c_str(), std::ios::out | std::ios::trunc);
    // Set even if opening failed, since the pathways then go to standard output. An existing file
    // is emptied by the open above.
    _savePedPath = true;
    std::ostream* out = &std::cout;
    if (_pathwayStream.is_open()) {
        Log->Write("#INFO:\tsaving pedestrian paths to [ " + filename + " ]");
        out = &_pathwayStream;
    } else {
        Log->Write("#INFO:\t Unable to open [ " + filename + " ]");
        Log->Write("#INFO:\t saving to stdout");
    }
    *out << "##pedestrian ways" << std::endl;
    *out << "#nomenclature roomid  caption" << std::endl;
    *out << "#data room exit_id" << std::endl;
}
