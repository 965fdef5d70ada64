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
    // Stamps given out elsewhere stay older than the ones given out here from now on.
    _lastEntry = std::max(_lastEntry, ped->GetSubRoomEntry());
    ped->SetListedRank(-1);
    _membersStale = true;
    _byID.emplace(ped->GetID(), ped.get());
    _peds.push_back(std::move(ped));
}

void Population::Enter(Pedestrian& ped)
{
    ped.SetSubRoomEntry(++_lastEntry);
    _membersStale = true;
}

void Population::Leave(Pedestrian& ped)
{
    ped.SetSubRoomEntry(0);
    _membersStale = true;
}

void Population::ListMembers(const Building& building)
{
    if (!_membersStale)
        return;
    _members.Rebuild(building, _peds);
    _membersStale = false;
}

const SubRoomIndex& Population::Members() const
{
    if (_membersStale)
        Fatal("ERROR: \tthe subroom listing was read before it was rebuilt after a change of the population");
    return _members;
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
    _membersStale = true;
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
    ListMembers(building);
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

void Population::CrossFrom(const Building& building, int room, int subroom, Pedestrian* ped, bool inside,
                           std::vector<Pedestrian*>& lost)
{
    if (inside)
        return;
    const SubRoom* from = building.GetRoom(room)->GetSubRoom(subroom);
    Crossing* door = DoorPassage::Passed(*from, *ped);
    if (door == nullptr) {
        // Left the subroom away from every open door.
        _context.Log().Write("WARNING: Building::update() pedestrian [%d] left the room/subroom "
                             "[%s][%d/%d] via unknown exit[??%d] Position: (%f, %f)",
                             ped->GetID(), building.GetRoom(ped->GetRoomID())->GetCaption().c_str(),
                             ped->GetRoomID(), ped->GetSubRoomID(), ped->GetExitIndex(), ped->GetPos().GetX(),
                             ped->GetPos().GetY());
        _context.Print("%d %d\n", ped->GetLastDestination(), ped->GetNextDestination());
        lost.push_back(ped);
        Leave(*ped);
        return;
    }
    SubRoom* other = door->GetOtherSubRoom(building.GetRoom(room)->GetID(), subroom);
    if (other != nullptr) {
        ped->SetSubRoomID(other->GetSubRoomID());
        Room* otherRoom = building.GetRoom(other->GetRoomID());
        ped->SetRoomID(other->GetRoomID(), otherRoom->GetCaption());
        // Its path in the new subroom starts where it came through the door.
        ped->SetLastInside(ped->GetPos());
        Enter(*ped);
        // Examined again when its new subroom is scanned later in this pass.
        const long slot = _members.SlotOf(*ped);
        if (slot >= 0) {
            const long arrival = static_cast<long>(_arrivals.size());
            _arrivals.push_back(ped);
            _arrivalNext.push_back(-1);
            const size_t s = static_cast<size_t>(slot);
            if (_arrivalLast[s] == -1)
                _arrivalFirst[s] = arrival;
            else
                _arrivalNext[static_cast<size_t>(_arrivalLast[s])] = arrival;
            _arrivalLast[s] = arrival;
        }
    } else {
        const double now = ped->GetGlobalTime();
        _lastExitTime = std::max(_lastExitTime, now);
        _longestTravelTime = std::max(_longestTravelTime, now - ped->GetPremovementTime());
        Leave(*ped);
        DeletePedestrian(building, ped); // left the building
    }
}

void Population::CrossDoors(const Building& building)
{
    std::vector<Pedestrian*> lost;
    ListMembers(building);

    // The subroom test of every listed pedestrian reads only the pedestrian and the geometry (and
    // records where the pedestrian stands inside its subroom, on the pedestrian itself), so it
    // runs on threads first, and the moves, removals and log lines follow in the scan's order.
    // A pedestrian moved into a subroom not scanned yet is examined there too, behind its
    // members: its test is made when it comes.
    const SubRoomIndex::Members listed = _members.All();
    _inside.assign(listed.size(), 0);
    const long scanned = static_cast<long>(listed.size());
    HandOver(&_inside);
#pragma omp parallel num_threads(CrowdThreads(_threads, listed.size()))
    {
        TakeOver(&_inside);
#pragma omp for schedule(static) nowait
        for (long li = 0; li < scanned; ++li) {
            const size_t i = static_cast<size_t>(li);
            Pedestrian* const ped = listed[i];
            _inside[i] = DoorPassage::Inside(*_members.SubRoomAt(static_cast<size_t>(_members.SlotOf(*ped))), *ped) ? 1 : 0;
        }
        HandOver(&_inside);
    }
    TakeOver(&_inside);

    const size_t slots = _members.Slots();
    _arrivals.clear();
    _arrivalNext.clear();
    _arrivalFirst.assign(slots, -1);
    _arrivalLast.assign(slots, -1);
    const std::vector<Room*>& rooms = building.GetAllRooms();
    size_t slot = 0;
    for (size_t r = 0; r < rooms.size(); ++r) {
        for (int s = 0; s < rooms[r]->GetNumberOfSubRooms(); ++s, ++slot) {
            const SubRoomIndex::Members members = _members.InSlot(slot);
            const size_t first = static_cast<size_t>(members.begin() - listed.begin());
            // Only those that came in before this subroom's turn: none comes in during it.
            const long lastArrival = _arrivalLast[slot];
            for (size_t i = 0; i < members.size(); ++i)
                CrossFrom(building, static_cast<int>(r), s, members[i], _inside[first + i] != 0, lost);
            if (lastArrival == -1)
                continue;
            SubRoom* subroom = rooms[r]->GetSubRoom(s);
            for (long a = _arrivalFirst[slot];; a = _arrivalNext[static_cast<size_t>(a)]) {
                Pedestrian* const ped = _arrivals[static_cast<size_t>(a)];
                CrossFrom(building, static_cast<int>(r), s, ped, DoorPassage::Inside(*subroom, *ped), lost);
                if (a == lastArrival)
                    break;
            }
        }
    }

    // Pedestrians that left their subroom elsewhere than at a door: relocated in the routing
    // phase, where they get a new route.
    _pushedOut.insert(_pushedOut.end(), lost.begin(), lost.end());
    ListMembers(building);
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

void Population::Place(const Building& building, Pedestrian* ped)
{
    Enter(*ped);
    ListMembers(building);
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
    if (ped->GetSubRoomEntry() == 0)
        return false;
    Leave(*ped);
    DeletePedestrian(building, ped);
    return true;
}

void Population::RemoveScheduled(const Building& building)
{
    // No pathway record: these pedestrians did not leave by an exit.
    std::vector<const Pedestrian*> scheduled;
    for (const std::unique_ptr<Pedestrian>& ped : _peds)
        if (ped->IsScheduledForRemoval())
            scheduled.push_back(ped.get());
    for (const Pedestrian* ped : scheduled) {
        Erase(ped);
        ++_removedWithoutExit;
    }
    ListMembers(building);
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
