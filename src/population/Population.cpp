#include "population/Population.h"
#include "base/RunContext.h"

#include "base/CrowdThreads.h"
#include "base/ThreadHandOver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "base/FatalError.h"
#include "base/OutputFailure.h"
#include "base/OutputHandler.h"
#include "agent/Clock.h"
#include "building/Building.h"
#include "building/Crossing.h"
#include "building/DoorPassage.h"
#include "agent/Removal.h"
#include "geometry/JEllipse.h"
#include "population/LCGrid.h"
#include "geometry/NavLine.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "agent/Pedestrian.h"

namespace {

// Splits text at sep, dropping empty pieces.
std::vector<std::string> SplitNonEmpty(const std::string& text, char sep)
{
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
    for (const auto& entry : building.GetAllTransitions())
        if (entry.second->GetUniqueID() == uid)
            return entry.second;
    for (const auto& entry : building.GetAllCrossings())
        if (entry.second->GetUniqueID() == uid)
            return entry.second;
    return nullptr;
}

} // namespace

Population::Population(RunContext& context, const Clock* clock) : _context(context), _clock(clock) {}

Population::~Population()
{
    // The grid refers to the pedestrians: it goes first.
    _grid.reset();
    if (!_pathwayStream.is_open())
        return;
    const bool wasGood = _pathwayStream.good(); // a failed write has been reported already
    errno = 0;
    _pathwayStream.close();
    OutputFailure::UnregisterOpen(_context, _pathwayFile);
    if (wasGood && _pathwayStream.fail())
        OutputFailure::CloseFailed(_context, _pathwayFile, errno != 0 ? errno : EIO, false);
}

void Population::CheckPathwayWrite()
{
    if (_pathwayStream.is_open() && !_pathwayStream.good())
        OutputFailure::WriteFailed(_context, _pathwayFile, errno != 0 ? errno : EIO, false);
}

void Population::Add(std::unique_ptr<Pedestrian> ped)
{
    if (ped == nullptr)
        return;
    ped->SetClock(_clock);
    _byID.emplace(ped->GetID(), ped.get());
    _peds.push_back(std::move(ped));
}

bool Population::Owns(const Pedestrian* ped) const
{
    if (ped == nullptr)
        return false;
    const auto found = _byID.find(ped->GetID());
    if (found != _byID.end() && found->second == ped)
        return true;
    // A second pedestrian with the same id is not in the index.
    return std::any_of(_peds.begin(), _peds.end(),
                       [ped](const std::unique_ptr<Pedestrian>& p) { return p.get() == ped; });
}

Pedestrian* Population::Find(int id) const
{
    const auto found = _byID.find(id);
    return found != _byID.end() ? found->second : nullptr;
}

void Population::Erase(const Pedestrian* ped)
{
    const auto it = std::find_if(_peds.begin(), _peds.end(),
                                 [ped](const std::unique_ptr<Pedestrian>& p) { return p.get() == ped; });
    if (it == _peds.end())
        return;
    const int id = ped->GetID();
    const auto indexed = _byID.find(id);
    if (indexed != _byID.end() && indexed->second == ped) {
        _byID.erase(indexed);
        // Another pedestrian with the same id (never made by the distributor) takes its place.
        for (const std::unique_ptr<Pedestrian>& p : _peds) {
            if (p.get() != ped && p->GetID() == id) {
                _byID.emplace(id, p.get());
                break;
            }
        }
    }
    // Not left behind in the list of the routing phase.
    _pushedOut.erase(std::remove(_pushedOut.begin(), _pushedOut.end(), ped), _pushedOut.end());
    _peds.erase(it); // destroys it
}

void Population::InitGrid(const Building& building, double cellSize)
{
    const Building::Bounds box = building.GetWallBounds();
    const double xmin = box.xmin - 1.0;
    const double xmax = box.xmax + 1.0;
    const double ymin = box.ymin - 1.0;
    const double ymax = box.ymax + 1.0;
    const double bounds[4] = {xmin, xmax, ymin, ymax};

    if (cellSize == -1.0) {
        _context.Log().Write("INFO: \tBrute Force will be used for neighborhoods query");
        cellSize = std::max(ymax - ymin, xmax - xmin);
    } else {
        _context.Log().Write("INFO: \tInitializing the grid with cell size: %f ", cellSize);
    }

    // Ids need not be dense: the grid gets one slot per id up to the largest.
    int nPeds = static_cast<int>(_peds.size());
    for (const std::unique_ptr<Pedestrian>& ped : _peds)
        nPeds = std::max(nPeds, ped->GetID());

    _grid.reset();
    _grid = std::make_unique<LCGrid>(bounds, cellSize, nPeds);
    _context.Log().Write("INFO: \tDone with Initializing the grid ");
}

void Population::RebuildGrid()
{
    if (_grid != nullptr)
        _grid->Update(_peds, CrowdThreads(_threads, _peds.size()));
}

void Population::SetTimeStep(double dt)
{
    for (const std::unique_ptr<Pedestrian>& ped : _peds)
        ped->Setdt(dt);
}

bool Population::RemoveWithoutRoute(const Building& building, Pedestrian* ped)
{
    Removal::Report(_context.Log(), ped, "no route");
    if (!DeletePedFromSim(building, ped))
        return false;
    ++_removedWithoutExit; // not evacuated
    return true;
}

void Population::FaceExitLine(Pedestrian* ped, const Room& room)
{
    const NavLine* exitLine = ped->GetExitLine();
    if (exitLine == nullptr) {
        Fatal("ERROR: \tBuilding::InitPhiAllPeds() pedestrian %d has no exit line",
              ped->GetID());
    }
    const Point target = (exitLine->GetPoint1() + exitLine->GetPoint2()) * 0.5;
    const Point d = target - ped->GetPos();
    const double n = d.Norm();
    // Standing exactly on the centre of its door: keep the default orientation.
    if (n != 0.0) {
        JEllipse e = ped->GetEllipse();
        e.SetCosPhi(d.GetX() / n);
        e.SetSinPhi(d.GetY() / n);
        ped->SetEllipse(e);
    }
    ped->SetRoomID(room.GetID(), room.GetCaption());
}

void Population::CrossDoors(const Building& building)
{
    std::vector<Pedestrian*> lost;
    const std::vector<Room*>& rooms = building.GetAllRooms();

    // The subroom test of every pedestrian listed in a subroom before the scan below: it reads
    // only the pedestrian and the geometry, so it runs on threads first, and the moves, removals
    // and log lines follow in the scan's order. A pedestrian moved into a subroom not scanned yet
    // is examined there too, behind the listed ones: its test is made when it comes.
    _scanned.clear();
    _listedBefore.clear();
    for (Room* room : rooms) {
        for (int s = 0; s < room->GetNumberOfSubRooms(); ++s) {
            SubRoom* subroom = room->GetSubRoom(s);
            _listedBefore.push_back(_scanned.size());
            for (int j = 0; j < subroom->GetNumberOfPedestrians(); ++j)
                _scanned.push_back({subroom, subroom->GetPedestrian(j)});
        }
    }
    _listedBefore.push_back(_scanned.size());
    _inside.assign(_scanned.size(), 0);
    const long scanned = static_cast<long>(_scanned.size());
    HandOver(&_inside);
#pragma omp parallel num_threads(CrowdThreads(_threads, _scanned.size()))
    {
        TakeOver(&_inside);
#pragma omp for schedule(static) nowait
        for (long li = 0; li < scanned; ++li) {
            const size_t i = static_cast<size_t>(li);
            _inside[i] = _scanned[i].subroom->IsInSubRoom(_scanned[i].ped) ? 1 : 0;
        }
        HandOver(&_inside);
    }
    TakeOver(&_inside);
    size_t scan = 0; // subrooms scanned

    for (size_t r = 0; r < rooms.size(); ++r) {
        Room* room = rooms[r];
        for (int s = 0; s < room->GetNumberOfSubRooms(); ++s) {
            SubRoom* subroom = room->GetSubRoom(s);
            // Only the pedestrians listed when the scan starts, each once; pedestrians moved
            // into this subroom during the scan are appended behind them.
            const int listed = subroom->GetNumberOfPedestrians();
            int j = 0;
            for (int examined = 0; examined < listed; ++examined) {
                Pedestrian* ped = subroom->GetPedestrian(j);
                // The examined ones come in the order they were listed: deletions keep the order
                // and pedestrians moved in are appended behind them.
                const size_t first = _listedBefore[scan];
                const bool inside = static_cast<size_t>(examined) < _listedBefore[scan + 1] - first
                                        ? _inside[first + static_cast<size_t>(examined)] != 0
                                        : subroom->IsInSubRoom(ped);
                if (inside) {
                    ++j;
                    continue;
                }
                Crossing* door = DoorPassage::Passed(*subroom, *ped);
                if (door == nullptr) {
                    // Left the subroom away from every open door.
                    _context.Log().Write("WARNING: Building::update() pedestrian [%d] left the room/subroom "
                               "[%s][%d/%d] via unknown exit[??%d] Position: (%f, %f)",
                               ped->GetID(),
                               building.GetRoom(ped->GetRoomID())->GetCaption().c_str(),
                               ped->GetRoomID(), ped->GetSubRoomID(), ped->GetExitIndex(),
                               ped->GetPos().GetX(), ped->GetPos().GetY());
                    _context.Print("%d %d\n", ped->GetLastDestination(), ped->GetNextDestination());
                    lost.push_back(ped);
                    subroom->DeletePedestrian(j);
                    continue;
                }
                SubRoom* other = door->GetOtherSubRoom(room->GetID(), s);
                subroom->DeletePedestrian(j);
                if (other != nullptr) {
                    ped->SetSubRoomID(other->GetSubRoomID());
                    Room* otherRoom = building.GetRoom(other->GetRoomID());
                    ped->SetRoomID(other->GetRoomID(), otherRoom->GetCaption());
                    other->AddPedestrian(ped);
                } else {
                    const double now = ped->GetGlobalTime();
                    _lastExitTime = std::max(_lastExitTime, now);
                    _longestTravelTime = std::max(_longestTravelTime, now - ped->GetPremovementTime());
                    DeletePedestrian(building, ped); // left the building
                }
            }
            ++scan;
        }
    }

    // Pedestrians that left their subroom elsewhere than at a door: relocated in the routing
    // phase, where they get a new route.
    _pushedOut.insert(_pushedOut.end(), lost.begin(), lost.end());
}

std::vector<Pedestrian*> Population::TakePushedOut()
{
    std::vector<Pedestrian*> taken;
    taken.swap(_pushedOut);
    return taken;
}

SubRoom* Population::Relocate(const Building& building, Pedestrian* ped)
{
    // Within its own room, if possible.
    Room* room = building.GetRoom(ped->GetRoomID());
    for (int k = 0; k < room->GetNumberOfSubRooms(); ++k) {
        SubRoom* subroom = room->GetSubRoom(k);
        if (!subroom->IsInSubRoom(ped->GetPos()))
            continue;
        _context.Log().Write("pedestrian %d relocated from room/subroom [%s] %d/%d to [%s] %d/%d ",
                   ped->GetID(), room->GetCaption().c_str(), ped->GetRoomID(),
                   ped->GetSubRoomID(), room->GetCaption().c_str(), ped->GetRoomID(), k);
        ped->SetRoomID(ped->GetRoomID(), room->GetCaption());
        ped->SetSubRoomID(k);
        return subroom;
    }
    Removal::WithoutExit(_context.Log(), ped, "pushed out of its room");
    return nullptr;
}

void Population::Place(SubRoom& subroom, Pedestrian* ped)
{
    subroom.AddPedestrian(ped);
}

void Population::WritePathway(const Building& building, const Pedestrian* ped)
{
    if (!_savePedPath)
        return;
    std::ostream& out = _pathwayStream.is_open() ? static_cast<std::ostream&>(_pathwayStream)
                                                 : static_cast<std::ostream&>(_context.Out());
    for (const std::string& entry : SplitNonEmpty(ped->GetPath(), '>')) {
        const std::vector<std::string> parts = SplitNonEmpty(entry, ':');
        if (parts.size() != 2)
            continue;
        const int roomID = static_cast<int>(strtol(parts[0].c_str(), nullptr, 10));
        const int exitID = static_cast<int>(strtol(parts[1].c_str(), nullptr, 10));
        const Crossing* door = FindDoorByUniqueID(building, exitID);
        if (door == nullptr || door->GetCaption().empty())
            continue; // no route (-1), a help line or a crossing
        errno = 0;
        out << building.GetRoom(roomID)->GetCaption() << " " << door->GetCaption() << std::endl;
        CheckPathwayWrite();
    }
}

void Population::DeletePedestrian(const Building& building, Pedestrian* ped)
{
    if (!Owns(ped)) {
        // Not one of ours: nothing to remove, and nothing to destroy.
        _context.Print(" Ped not found\n");
        return;
    }
    WritePathway(building, ped);
    _context.PrintStep("deleting %d\n", ped->GetID());
    Erase(ped);
}

bool Population::DeletePedFromSim(const Building& building, Pedestrian* ped)
{
    SubRoom* subroom = building.GetRoom(ped->GetRoomID())->GetSubRoom(ped->GetSubRoomID());
    for (int i = 0; i < subroom->GetNumberOfPedestrians(); ++i) {
        if (subroom->GetPedestrian(i)->GetID() == ped->GetID()) {
            subroom->DeletePedestrian(i);
            DeletePedestrian(building, ped);
            return true;
        }
    }
    return false;
}

namespace {

// Takes the pedestrian out of the subroom that lists it, if any.
void RemoveFromSubRoom(const Building& building, const Pedestrian* ped)
{
    for (Room* room : building.GetAllRooms()) {
        for (SubRoom* subroom : room->GetAllSubRooms()) {
            const std::vector<Pedestrian*>& listed = subroom->GetAllPedestrians();
            const auto it = std::find(listed.begin(), listed.end(), ped);
            if (it != listed.end()) {
                subroom->DeletePedestrian(static_cast<int>(it - listed.begin()));
                return;
            }
        }
    }
}

} // namespace

void Population::RemoveScheduled(const Building& building)
{
    // No pathway record: these pedestrians did not leave by an exit.
    std::vector<const Pedestrian*> scheduled;
    for (const std::unique_ptr<Pedestrian>& ped : _peds)
        if (ped->IsScheduledForRemoval())
            scheduled.push_back(ped.get());
    for (const Pedestrian* ped : scheduled) {
        RemoveFromSubRoom(building, ped);
        Erase(ped);
        ++_removedWithoutExit;
    }
}

void Population::InitSavePedPathway(const std::string& filename)
{
    _pathwayStream.open(filename.c_str(), std::ios::out | std::ios::trunc);
    _savePedPath = true;
    std::ostream* out = &_context.Out();
    if (_pathwayStream.is_open()) {
        _pathwayFile = filename;
        OutputFailure::RegisterOpen(_context, filename);
        _context.Log().Write("#INFO:\tsaving pedestrian paths to [ " + filename + " ]");
        out = &_pathwayStream;
    } else {
        _context.Log().Write("#INFO:\t Unable to open [ " + filename + " ]");
        _context.Log().Write("#INFO:\t saving to stdout");
    }
    errno = 0;
    *out << "##pedestrian ways" << std::endl;
    *out << "#nomenclature roomid  caption" << std::endl;
    *out << "#data room exit_id" << std::endl;
    CheckPathwayWrite();
}
