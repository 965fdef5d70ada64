/*
 * Holds the rooms, doors and help lines of the geometry and prepares their outlines. Each element
 * is kept twice: a unique_ptr list owns it, and a list or map of plain pointers serves the
 * lookups. LoadBuilding fills the model, AddSurroundingRoom then derives the room "outside" from
 * the walls loaded, and InitGeometry builds the outlines from walls and doors, so the three have
 * to run in this order. Walls, doors and help lines draw their unique ids from one counter.
 */
#include "building/Building.h"
#include "building/Floors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/CheckReport.h"
#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "base/RunContext.h"
#include "building/BuildingLoader.h"
#include "building/Crossing.h"
#include "building/Hline.h"
#include "geometry/Line.h"
#include "geometry/NavLine.h"
#include "building/NormalSubRoom.h"
#include "building/Obstacle.h"
#include "building/OutlineDiagnosis.h"
#include "building/Room.h"
#include "building/Stair.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "geometry/PolygonTools.h"
#include "geometry/Wall.h"

namespace {

// Largest single-precision value: start of the bounding box searches.
const double kFloatMax = 3.4028234663852886e38;

// Bounding box of the end points of every subroom wall (obstacles not included).
struct WallBounds {
    // The box starts inverted, so the first point replaces all four values. Without a wall it
    // stays inverted, with xmin greater than xmax.
    double xmin = kFloatMax;
    double xmax = -kFloatMax;
    double ymin = kFloatMax;
    double ymax = -kFloatMax;
};

// Takes in each room of the list, "outside" included once it has been added.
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

}

Building::Building(RunContext& context) : _context(context), _caption("no_caption") {}

Building::~Building()
{
    // The rooms first (their subrooms list the doors), then the doors and help lines.
    _rooms.clear();
    // Left to themselves, the members would be destroyed in reverse order of declaration: help
    // lines and doors before the rooms that refer to them.
    _ownedRooms.clear();
    _crossings.clear();
    _ownedCrossings.clear();
    _transitions.clear();
    _ownedTransitions.clear();
    _hlines.clear();
    _ownedHlines.clear();
}

// The plain pointer is stored before the move, which leaves room null. It stays valid because
// moving a unique_ptr does not move the object.
void Building::AddRoom(std::unique_ptr<Room> room)
{
    _rooms.push_back(room.get());
    _ownedRooms.push_back(std::move(room));
}

void Building::LoadBuilding(const std::string& filename)
{
    // Stored before the loader runs, so GetGeometryFile already answers during loading;
    // InitGeometry later puts the name into its problems.
    _geometryFile = filename;
    BuildingLoader(_context, *this).LoadGeometry(filename);
}

int Building::GetSourceLine(const std::string& key) const
{
    const auto found = _sourceLines.find(key);
    return found != _sourceLines.end() ? found->second : 0;
}

// Has to run after loading, since both the box and the id come from the rooms present. Walls
// spanning x from 0 to 20 give a box from -10 to 30.
void Building::AddSurroundingRoom()
{
    _context.Log().Write("INFO: \tAdding the room 'outside' ");
    const WallBounds box = BoundsOfWalls(_rooms);
    const double xmin = box.xmin - 10.0;
    const double xmax = box.xmax + 10.0;
    const double ymin = box.ymin - 10.0;
    const double ymax = box.ymax + 10.0;

    // The count before adding is the index the new room will get: after rooms 0, 1 and 2 it is 3.
    const int id = GetNumberOfRooms();
    auto owned = std::make_unique<NormalSubRoom>();
    SubRoom* subroom = owned.get();
    subroom->SetUID(_nextSubRoomUID++);
    subroom->SetRoomID(id);
    subroom->SetSubRoomID(0);
    // The first corner is repeated at the end, so the pairs i and i + 1 give four walls that close
    // the box.
    const Point corners[5] = {Point(xmin, ymin), Point(xmin, ymax), Point(xmax, ymax), Point(xmax, ymin),
                              Point(xmin, ymin)};
    for (int i = 0; i < 4; ++i) {
        Wall wall(corners[i], corners[i + 1]);
        wall.SetUniqueID(_nextLineID++);
        subroom->AddWall(wall);
    }

    auto outside = std::make_unique<Room>();
    outside->SetCaption("outside");
    outside->SetID(id);
    outside->AddSubRoom(std::move(owned));
    AddRoom(std::move(outside));
}

void Building::InitGeometry(CheckReport* report)
{
    _context.Log().Write("INFO: \tInit Geometry");
    for (Room* room : _rooms) {
        for (SubRoom* subroom : room->GetAllSubRooms()) {
            // The doors fill the gaps between the walls, so the outline can close only with both;
            // they are passed as plain lines.
            std::vector<Line*> goals;
            for (Crossing* crossing : subroom->GetAllCrossings())
                goals.push_back(crossing);
            for (Transition* transition : subroom->GetAllTransitions())
                goals.push_back(transition);
            try {
                subroom->ConvertLineToPoly(_context.Log(), goals);
            } catch (FatalError& error) {
                // The outline message names internal numbers; what follows names what keeps it
                // open.
                _context.Report(error);
                // Walls and doors are chained again here to find the point at which the diagnosis
                // starts. A subroom without segments uses a default Point instead.
                std::vector<const Line*> segments;
                for (const Wall& wall : subroom->GetAllWalls())
                    segments.push_back(&wall);
                segments.insert(segments.end(), goals.begin(), goals.end());
                std::vector<Point> chain;
                const Point chainEnd = segments.empty() ? Point() : ChainSegments(segments, chain);
                const std::string subroomKey = StringFormat("subroom %d %d", room->GetID(), subroom->GetSubRoomID());
                for (const OutlineDiagnosis::Finding& f : OutlineDiagnosis::OpenOutline(*room, *subroom, chainEnd)) {
                    SetupProblem problem;
                    problem.file = _geometryFile;
                    // rfind at position 0 is a test for the prefix "subroom". A door's element
                    // text is itself the source line key, while a subroom needs the key built
                    // above, such as "subroom 1 0".
                    const bool door = f.element.rfind("subroom", 0) != 0;
                    problem.line = GetSourceLine(door ? f.element : subroomKey);
                    problem.element = f.element;
                    problem.caption = f.caption;
                    problem.what = f.what;
                    problem.fix = f.fix;
                    problem.hasPosition = true;
                    problem.x = f.where.GetX();
                    problem.y = f.where.GetY();
                    if (report != nullptr && report->Collects())
                        report->Add(problem);
                    else
                        _context.Log().Write(problem.Format());
                }
                // Thrown again only after the findings have been written, so the log explains the
                // open outline before the run ends. A collecting report lets the loop go on to the
                // next subroom.
                if (report == nullptr || !report->Collects())
                    throw;
            }
            subroom->CalculateArea();
            for (Obstacle* obstacle : subroom->GetAllObstacles()) {
                // Open obstacles get no polygon, so code that uses an obstacle's polygon has to
                // test GetClosed first, as BuildingCheck does.
                if (obstacle->GetClosed() != 1.0)
                    continue;
                try {
                    obstacle->ConvertLineToPoly(_context.Log());
                } catch (FatalError& error) {
                    if (report == nullptr || !report->Collects())
                        throw;
                    _context.Report(error);
                    report->AddFatal(_geometryFile, error.what());
                }
            }
        }
    }
    Floors::Assign(*this);
    _context.Log().Write("INFO: \tInit Geometry successful!!!\n");
}

int Building::GetNumberOfRooms() const { return static_cast<int>(_rooms.size()); }

// The index is the position in the list, not the room's own id. The negative test comes before the
// cast, which would turn -1 into a huge index.
Room* Building::GetRoom(int index) const
{
    if (index < 0 || index >= GetNumberOfRooms()) {
        Fatal("ERROR: Wrong 'index' in CBuiling::GetRoom() index: %d size: %d", index,
              GetNumberOfRooms());
    }
    return _rooms[static_cast<size_t>(index)];
}

// Compares exactly, case included, and takes the first match in list order, so "outside" is found
// last.
Room* Building::GetRoom(const std::string& caption) const
{
    for (Room* room : _rooms)
        if (room->GetCaption() == caption)
            return room;
    _context.Log().Write("Warning: Room not found with caption " + caption);
    Fatal("ERROR: \tno room of the geometry is captioned <%s>", caption.c_str());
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
    // The text passes through "%s" so that a percent sign in a caption is not read as a format.
    Fatal("%s", ("WARNING: No Transition with Caption: " + caption).c_str());
}

// Transitions are searched first, so a transition hides a crossing with the same id. Help lines
// share the id space but are no doors, hence their own message.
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

// The duplicate test comes before any change, because the map assignment would silently replace
// the earlier pointer. On failure the new element is freed with owned. A unique id of -1 means
// none has been given yet.
void Building::AddCrossing(std::unique_ptr<Crossing> owned)
{
    Crossing* crossing = owned.get();
    if (_crossings.count(crossing->GetID()) != 0) {
        Fatal("ERROR: Duplicate index for crossing found [%d] in Routing::AddCrossing()",
              crossing->GetID());
    }
    if (crossing->GetUniqueID() == -1)
        crossing->SetUniqueID(_nextLineID++);
    _crossings[crossing->GetID()] = crossing;
    _ownedCrossings.push_back(std::move(owned));
}

// Duplicates are looked for among transitions only; a crossing may hold the same id, and GetGoal
// then returns the transition.
void Building::AddTransition(std::unique_ptr<Transition> owned)
{
    Transition* transition = owned.get();
    if (_transitions.count(transition->GetID()) != 0) {
        Fatal("ERROR: Duplicate index for transition found [%d] in Routing::AddTransition()",
              transition->GetID());
    }
    if (transition->GetUniqueID() == -1)
        transition->SetUniqueID(_nextLineID++);
    _transitions[transition->GetID()] = transition;
    _ownedTransitions.push_back(std::move(owned));
}

// An id already used by a door is accepted here; BuildingCheck::CheckHelpLines refuses it later.
void Building::AddHline(std::unique_ptr<Hline> owned)
{
    Hline* hline = owned.get();
    if (_hlines.count(hline->GetID()) != 0) {
        Fatal("ERROR: Duplicate index for hlines found [%d] in Routing::AddGoal()",
              hline->GetID());
    }
    if (hline->GetUniqueID() == -1)
        hline->SetUniqueID(_nextLineID++);
    _hlines[hline->GetID()] = hline;
    _ownedHlines.push_back(std::move(owned));
}

// Computed anew at each call. After AddSurroundingRoom the result includes the outer box, so it is
// 10 m wider on each side than before.
Building::Bounds Building::GetWallBounds() const
{
    const WallBounds box = BoundsOfWalls(_rooms);
    return Bounds{box.xmin, box.xmax, box.ymin, box.ymax};
}
