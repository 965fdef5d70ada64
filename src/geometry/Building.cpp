#include "geometry/Building.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include <tinyxml2.h>

#include "IO/FatalError.h"
#include "IO/OutputHandler.h"
#include "IO/XmlInput.h"
#include "geometry/Crossing.h"
#include "geometry/Hline.h"
#include "geometry/LCGrid.h"
#include "geometry/Line.h"
#include "geometry/NavLine.h"
#include "geometry/NormalSubRoom.h"
#include "geometry/Obstacle.h"
#include "geometry/Population.h"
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
    return std::strtod(text.c_str(), nullptr);
}

// A floating point number truncated to an integer.
int AttrTruncated(const XMLElement* e, const char* name, int fallback)
{
    const std::string text = AttrText(e, name);
    if (text.empty())
        return fallback;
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
    const Point p(AttrDouble(e, "px", 0.0), AttrDouble(e, "py", 0.0));
    if (!std::isfinite(p.GetX()) || !std::isfinite(p.GetY())) {
        Fatal("ERROR: \telement '%s' in line %d: px [%s] and py [%s] must be finite numbers",
              e->Name(), e->GetLineNum(), AttrText(e, "px").c_str(), AttrText(e, "py").c_str());
    }
    return p;
}

// Walls of every polygon child: one wall per pair of consecutive vertices, in document order.
std::vector<Wall> ReadPolygonWalls(const XMLElement* parent)
{
    std::vector<Wall> walls;
    for (const XMLElement* polygon = parent->FirstChildElement("polygon"); polygon != nullptr;
         polygon = polygon->NextSiblingElement("polygon")) {
        const XMLElement* vertex = polygon->FirstChildElement("vertex");
        if (vertex == nullptr)
            continue;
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
    double xmin = kFloatMax;
    double xmax = -kFloatMax;
    double ymin = kFloatMax;
    double ymax = -kFloatMax;
};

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
    bool valid = false;
    if (text.empty()) {
        Log->Write("ERROR: \t%s: missing attribute 'version'", root->Name());
    } else {
        char* end = nullptr;
        const double version = std::strtod(text.c_str(), &end);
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

}

Building::Building() : _caption("no_caption"), _population(std::make_unique<Population>(this)) {}

Building::~Building()
{
    // The pedestrians go first: rooms and doors outlive everything that refers to them.
    _population.reset();
    for (Room* room : _rooms)
        delete room;
    for (auto& entry : _crossings)
        delete entry.second;
    for (auto& entry : _transitions)
        delete entry.second;
    for (auto& entry : _hlines)
        delete entry.second;
}

void Building::SetRoutingEngine(RoutingEngine* engine) { _routingEngine.reset(engine); }

void Building::LoadBuilding(const std::string& filename)
{
    Log->Write("INFO: \tParsing the geometry file");
    XMLDocument doc;
    const XMLElement* root = LoadXmlRoot(doc, filename, "geometry", "geometry");
    CheckVersion(root, "geometry");
    _caption = AttrString(root, "caption", "virtual building");

    const XMLElement* roomsNode = root->FirstChildElement("rooms");
    if (roomsNode == nullptr) {
        Fatal("ERROR: \tThe geometry should have at least one room and one subroom");
    }

    int numberOfSubRooms = 0;
    for (const XMLElement* xRoom = roomsNode->FirstChildElement("room"); xRoom != nullptr;
         xRoom = xRoom->NextSiblingElement("room")) {
        Room* room = new Room();
        const std::string idText = AttrText(xRoom, "id");
        room->SetID(AttrInt(xRoom, "id", -1));
        room->SetCaption(AttrString(xRoom, "caption", "room " + (idText.empty() ? "-1" : idText)));
        double zpos = AttrDouble(xRoom, "zpos", 0.0);
        if (zpos > 6.0)
            zpos += 50.0;
        room->SetZPos(zpos);

        for (const XMLElement* xSub = xRoom->FirstChildElement("subroom"); xSub != nullptr;
             xSub = xSub->NextSiblingElement("subroom")) {
            const int subroomId = AttrInt(xSub, "id", -1);
            // Pedestrians name their subroom by room id * 1000 + subroom id; ids for which that
            // number does not fit in an int cannot be told apart.
            const long long uniqueId = static_cast<long long>(room->GetID()) * 1000 + subroomId;
            if (uniqueId > INT_MAX || uniqueId < INT_MIN) {
                Fatal("ERROR: \tsubroom %d in room %d: the ids are too large (room id * 1000 + "
                      "subroom id must fit in an int)",
                      subroomId, room->GetID());
            }
            SubRoom* subroom = nullptr;
            if (AttrString(xSub, "class", "subroom") == "stair") {
                const XMLElement* up = xSub->FirstChildElement("up");
                const XMLElement* down = xSub->FirstChildElement("down");
                if (up == nullptr || down == nullptr) {
                    Fatal("ERROR: \tstair %d in room %d: missing element '%s'", subroomId,
                          room->GetID(), up == nullptr ? "up" : "down");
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
            subroom->SetUID(_nextSubRoomUID++);
            for (Wall wall : ReadPolygonWalls(xSub)) {
                wall.SetUniqueID(_nextLineID++);
                subroom->AddWall(wall);
            }

            for (const XMLElement* xObs = xSub->FirstChildElement("obstacle"); xObs != nullptr;
                 xObs = xObs->NextSiblingElement("obstacle")) {
                Obstacle* obstacle = new Obstacle();
                obstacle->SetId(AttrTruncated(xObs, "id", -1));
                obstacle->SetCaption(AttrString(xObs, "caption", "-1"));
                obstacle->SetClosed(AttrDouble(xObs, "closed", 0.0));
                obstacle->SetHeight(AttrTruncated(xObs, "height", 0));
                for (Wall wall : ReadPolygonWalls(xObs)) {
                    wall.SetUniqueID(_nextLineID++);
                    obstacle->AddWall(wall);
                }
                subroom->AddObstacle(obstacle);
            }
            room->AddSubRoom(subroom);
            ++numberOfSubRooms;
        }

        const XMLElement* xCrossings = xRoom->FirstChildElement("crossings");
        if (xCrossings != nullptr) {
            for (const XMLElement* xCross = xCrossings->FirstChildElement("crossing");
                 xCross != nullptr; xCross = xCross->NextSiblingElement("crossing")) {
                const int id = AttrInt(xCross, "id", -1);
                Point p1;
                Point p2;
                if (!ReadEndPoints(xCross, p1, p2)) {
                    Fatal("ERROR: \tcrossing %d in room %d: no 'vertex' element", id,
                          room->GetID());
                }
                SubRoom* subroom1 = room->GetSubRoom(AttrInt(xCross, "subroom1_id", -1));
                SubRoom* subroom2 = room->GetSubRoom(AttrInt(xCross, "subroom2_id", -1));
                Crossing* crossing = new Crossing();
                crossing->SetUniqueID(_nextLineID++);
                crossing->SetID(id);
                crossing->SetPoint1(p1);
                crossing->SetPoint2(p2);
                crossing->SetSubRoom1(subroom1);
                crossing->SetSubRoom2(subroom2);
                crossing->SetRoom1(room);
                AddCrossing(crossing);
                subroom1->AddCrossing(crossing);
                subroom2->AddCrossing(crossing);
            }
        }
        _rooms.push_back(room);
    }

    // An empty building has no extent: nothing later (outside box, grid) could be built on it.
    if (numberOfSubRooms == 0) {
        Fatal("ERROR: \tThe geometry should have at least one room and one subroom");
    }

    const XMLElement* xTransitions = root->FirstChildElement("transitions");
    if (xTransitions != nullptr) {
        for (const XMLElement* xTrans = xTransitions->FirstChildElement("transition");
             xTrans != nullptr; xTrans = xTrans->NextSiblingElement("transition")) {
            const int id = AttrInt(xTrans, "id", -1);
            Point p1;
            Point p2;
            if (!ReadEndPoints(xTrans, p1, p2)) {
                Fatal("ERROR: \ttransition %d: no 'vertex' element", id);
            }
            Transition* transition = new Transition();
            transition->SetUniqueID(_nextLineID++);
            transition->SetID(id);
            transition->SetCaption(AttrString(xTrans, "caption", StringFormat("door %d", id)));
            transition->SetPoint1(p1);
            transition->SetPoint2(p2);
            transition->SetType(AttrString(xTrans, "type", "normal"));

            const int room1 = AttrInt(xTrans, "room1_id", -1);
            const int subroom1 = AttrInt(xTrans, "subroom1_id", -1);
            if (room1 != -1 && subroom1 != -1) {
                Room* room = GetRoom(room1);
                SubRoom* subroom = room->GetSubRoom(subroom1);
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
            AddTransition(transition);
        }
    }
    Log->Write("INFO: \tLoading building file successful!!!\n");
}

void Building::AddSurroundingRoom()
{
    Log->Write("INFO: \tAdding the room 'outside' ");
    const WallBounds box = BoundsOfWalls(_rooms);
    const double xmin = box.xmin - 10.0;
    const double xmax = box.xmax + 10.0;
    const double ymin = box.ymin - 10.0;
    const double ymax = box.ymax + 10.0;

    const int id = GetNumberOfRooms();
    SubRoom* subroom = new NormalSubRoom();
    subroom->SetUID(_nextSubRoomUID++);
    subroom->SetRoomID(id);
    subroom->SetSubRoomID(0);
    const Point corners[5] = {Point(xmin, ymin), Point(xmin, ymax), Point(xmax, ymax), Point(xmax, ymin),
                              Point(xmin, ymin)};
    for (int i = 0; i < 4; ++i) {
        Wall wall(corners[i], corners[i + 1]);
        wall.SetUniqueID(_nextLineID++);
        subroom->AddWall(wall);
    }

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
            Room* room = GetRoom(AttrTruncated(xRoom, "room_id", -1));
            const std::string state = AttrString(xRoom, "state", "good");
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
            if (transId != -1) {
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
                Fatal("ERROR: \tHline %d: no 'vertex' element", id);
            }
            Room* room = GetRoom(AttrInt(xHline, "room_id", -1));
            SubRoom* subroom = room->GetSubRoom(AttrInt(xHline, "subroom_id", -1));
            Hline* hline = new Hline();
            hline->SetUniqueID(_nextLineID++);
            hline->SetID(id);
            hline->SetPoint1(p1);
            hline->SetPoint2(p2);
            hline->SetRoom(room);
            hline->SetSubRoom(subroom);
            AddHline(hline);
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
            if (_routingEngine == nullptr) {
                Fatal("ERROR: \ttrip %s: no routing engine to hand the trip to",
                      idText.c_str());
            }
            _routingEngine->AddTrip(tokens);
        }
    }
    Log->Write("INFO:\tdone with loading extra routing information");
}

int Building::GetNumberOfRooms() const { return static_cast<int>(_rooms.size()); }

Room* Building::GetRoom(int index) const
{
    if (index < 0 || index >= GetNumberOfRooms()) {
        Fatal("ERROR: Wrong 'index' in CBuiling::GetRoom() index: %d size: %d", index,
              GetNumberOfRooms());
    }
    return _rooms[static_cast<size_t>(index)];
}

Room* Building::GetRoom(const std::string& caption) const
{
    for (Room* room : _rooms)
        if (room->GetCaption() == caption)
            return room;
    Fatal("%s", ("Warning: Room not found with caption " + caption).c_str());
}

Transition* Building::GetTransition(int id) const
{
    if (id == -1)
        return nullptr;
    const auto found = _transitions.find(id);
    if (found == _transitions.end()) {
        Fatal("ERROR: Wrong 'index' [%d] > [%d] in Routing::GetTransition()", id,
              static_cast<int>(_transitions.size()));
    }
    return found->second;
}

Transition* Building::GetTransition(const std::string& caption) const
{
    for (const auto& entry : _transitions)
        if (entry.second->GetCaption() == caption)
            return entry.second;
    Fatal("%s", ("WARNING: No Transition with Caption: " + caption).c_str());
}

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
    if (_hlines.count(id) != 0) {
        Fatal("ERROR: \tRouting::GetGoal(): [%d] is the id of a help line, not of a door", id);
    }
    Fatal("ERROR: Wrong 'index' [%d] > [%d] in Routing::GetGoal(), counts in map= [%d]", id,
          static_cast<int>(_crossings.size()), 0);
}

int Building::GetNumberOfGoals() const
{
    return static_cast<int>(_transitions.size() + _hlines.size() + _crossings.size());
}

void Building::AddCrossing(Crossing* crossing)
{
    if (_crossings.count(crossing->GetID()) != 0) {
        Fatal("ERROR: Duplicate index for crossing found [%d] in Routing::AddCrossing()",
              crossing->GetID());
    }
    if (crossing->GetUniqueID() == -1)
        crossing->SetUniqueID(_nextLineID++);
    _crossings[crossing->GetID()] = crossing;
}

void Building::AddTransition(Transition* transition)
{
    if (_transitions.count(transition->GetID()) != 0) {
        Fatal("ERROR: Duplicate index for transition found [%d] in Routing::AddTransition()",
              transition->GetID());
    }
    if (transition->GetUniqueID() == -1)
        transition->SetUniqueID(_nextLineID++);
    _transitions[transition->GetID()] = transition;
}

void Building::AddHline(Hline* hline)
{
    if (_hlines.count(hline->GetID()) != 0) {
        Fatal("ERROR: Duplicate index for hlines found [%d] in Routing::AddGoal()",
              hline->GetID());
    }
    if (hline->GetUniqueID() == -1)
        hline->SetUniqueID(_nextLineID++);
    _hlines[hline->GetID()] = hline;
}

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

// --- Pedestrians: delegated to the population. ---

void Building::AddPedestrian(Pedestrian* ped) { _population->Add(ped); }

int Building::GetNumberRemovedWithoutExit() const { return _population->GetNumberRemovedWithoutExit(); }

const std::vector<Pedestrian*>& Building::GetAllPedestrians() const { return _population->GetAll(); }

void Building::InitGrid(double cellSize)
{
    const WallBounds box = BoundsOfWalls(_rooms);
    const double wallBox[4] = {box.xmin, box.xmax, box.ymin, box.ymax};
    _population->InitGrid(wallBox, cellSize);
}

void Building::UpdateGrid() { _population->UpdateGrid(); }

LCGrid* Building::GetGrid() const { return _population->GetGrid(); }

void Building::InitPhiAllPeds(double dt) { _population->InitPhiAllPeds(dt); }

void Building::Update() { _population->Update(); }

void Building::DeletePedestrian(Pedestrian* ped) { _population->DeletePedestrian(ped); }

void Building::DeletePedFromSim(Pedestrian* ped) { _population->DeletePedFromSim(ped); }

void Building::ScheduleRemoval(Pedestrian* ped) { _population->ScheduleRemoval(ped); }

void Building::InitSavePedPathway(const std::string& filename) { _population->InitSavePedPathway(filename); }
