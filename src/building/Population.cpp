/*
 * Owns the simulated pedestrians and moves them through the building's subrooms until they leave
 * or are removed. _peds holds the ownership and _all the same pedestrians in the same order, so
 * both change together, with _owned as the lookup set. Update hands pedestrians across doors,
 * relocates those that strayed, asks for routes, and finally carries out scheduled removals.
 * Subrooms list pedestrians without owning them, so a pedestrian has to leave its subroom's list
 * before it is destroyed. Pathway records are written by DeletePedestrian, not for scheduled
 * removals.
 */
#include "building/Population.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "base/FatalError.h"
#include "base/OutputFailure.h"
#include "base/OutputHandler.h"
#include "base/StepLog.h"
#include "building/Building.h"
#include "building/Crossing.h"
#include "building/DoorPassage.h"
#include "building/Removal.h"
#include "geometry/JEllipse.h"
#include "building/LCGrid.h"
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

Population::Population(Building* building) : _building(building) {}

Population::~Population()
{
    if (!_pathwayStream.is_open())
        return;
    // The state is read before close() because closing flushes buffered output, and only a failure
    // that first appears there is reported below.
    const bool wasGood = _pathwayStream.good(); // a failed write has been reported already
    errno = 0;
    _pathwayStream.close();
    OutputFailure::UnregisterOpen(_pathwayFile);
    if (wasGood && _pathwayStream.fail())
        OutputFailure::CloseFailed(_pathwayFile, errno != 0 ? errno : EIO, false);
}

void Population::CheckPathwayWrite()
{
    // Callers clear errno before writing, so a value found here belongs to that write; if it is
    // still 0, EIO is reported instead. Output that went to stdout is not checked.
    if (_pathwayStream.is_open() && !_pathwayStream.good())
        OutputFailure::WriteFailed(_pathwayFile, errno != 0 ? errno : EIO, false);
}

void Population::Add(Pedestrian* ped)
{
    // A second owning pointer to the same pedestrian would destroy it twice, so duplicates are
    // dropped, as is null. From here on the population owns the pedestrian, at the same position
    // in _peds and _all.
    if (ped == nullptr || Owns(ped))
        return;
    _peds.emplace_back(ped);
    ped->SetClock(&_building->GetClock());
    _all.push_back(ped);
    _owned.insert(ped);
}

void Population::InitGrid(const double* wallBox, double cellSize)
{
    const double xmin = wallBox[0] - 1.0;
    const double xmax = wallBox[1] + 1.0;
    const double ymin = wallBox[2] - 1.0;
    const double ymax = wallBox[3] + 1.0;
    const double bounds[4] = {xmin, xmax, ymin, ymax};

    if (cellSize == -1.0) {
        Log->Write("INFO: \tBrute Force will be used for neighborhoods query");
        // One cell as long as the larger side spans the whole box: walls of 10 by 6 become 12 by 8
        // with the margin, so the cell size is 12.
        cellSize = std::max(ymax - ymin, xmax - xmin);
    } else {
        Log->Write("INFO: \tInitializing the grid with cell size: %f ", cellSize);
    }

    // Ids need not be dense: the grid gets one slot per id up to the largest.
    int nPeds = static_cast<int>(_all.size());
    for (const Pedestrian* ped : _all)
        nPeds = std::max(nPeds, ped->GetID());

    _grid.reset();
    _grid = std::make_unique<LCGrid>(bounds, cellSize, nPeds);
    _grid->ShallowCopy(_all);
    Log->Write("INFO: \tDone with Initializing the grid ");
}

void Population::UpdateGrid()
{
    if (_grid != nullptr)
        _grid->Update(_all);
}

void Population::InitPhiAllPeds(double dt)
{
    for (Room* room : _building->GetAllRooms()) {
        for (SubRoom* subroom : room->GetAllSubRooms()) {
            int j = 0;
            while (j < subroom->GetNumberOfPedestrians()) {
                Pedestrian* ped = subroom->GetPedestrian(j);
                ped->Setdt(dt);
                if (ped->FindRoute() == -1) {
                    // The count tells whether DeletePedFromSim removed anything; ped itself may be
                    // destroyed by then and must not be touched. That is also why the report comes
                    // before the deletion.
                    const int before = subroom->GetNumberOfPedestrians();
                    Removal::Report(ped, "no route");
                    DeletePedFromSim(ped);
                    // The next pedestrian now stands at j, unless nothing was removed.
                    if (subroom->GetNumberOfPedestrians() == before)
                        ++j;
                    else
                        ++_removedWithoutExit;  // not evacuated
                    continue;
                }
                const NavLine* exitLine = ped->GetExitLine();
                if (exitLine == nullptr) {
                    Fatal("ERROR: \tBuilding::InitPhiAllPeds() pedestrian %d has no exit line",
                          ped->GetID());
                }
                const Point target = (exitLine->GetPoint1() + exitLine->GetPoint2()) * 0.5;
                // The direction to the middle of the exit line is normalised into cosine and sine:
                // d = (3, 4) has n = 5 and gives 0.6 and 0.8.
                const Point d = target - ped->GetPos();
                const double n = d.Norm();
                // Standing exactly on the centre of its door: keep the default orientation.
                if (n != 0.0) {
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

void Population::Update()
{
    StepLog::Print("enter Building::update\n");
    std::vector<Pedestrian*> lost;
    const std::vector<Room*>& rooms = _building->GetAllRooms();

    // A pedestrian handed to a subroom later in this order is examined again there in the same
    // call, so it can cross more than one door per update.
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
                if (subroom->IsInSubRoom(ped)) {
                    ++j;
                    continue;
                }
                Crossing* door = DoorPassage::Passed(*subroom, *ped);
                if (door == nullptr) {
                    // Left the subroom away from every open door.
                    Log->Write("WARNING: Building::update() pedestrian [%d] left the room/subroom "
                               "[%s][%d/%d] via unknown exit[??%d] Position: (%f, %f)",
                               ped->GetID(),
                               _building->GetRoom(ped->GetRoomID())->GetCaption().c_str(),
                               ped->GetRoomID(), ped->GetSubRoomID(), ped->GetExitIndex(),
                               ped->GetPos().GetX(), ped->GetPos().GetY());
                    printf("%d %d\n", ped->GetLastDestination(), ped->GetNextDestination());
                    // Dealt with after the scan: until then it stays in _all and keeps its old
                    // room and subroom ids, but is in no subroom's list.
                    lost.push_back(ped);
                    subroom->DeletePedestrian(j);
                    continue;
                }
                // The position s is passed as the subroom id, so ids must run 0, 1, 2 and so on
                // within a room; the relocation below relies on the same with k. A null result
                // means that the door leads outside.
                SubRoom* other = door->GetOtherSubRoom(room->GetID(), s);
                subroom->DeletePedestrian(j);
                if (other != nullptr) {
                    ped->SetSubRoomID(other->GetSubRoomID());
                    Room* otherRoom = _building->GetRoom(other->GetRoomID());
                    ped->SetRoomID(other->GetRoomID(), otherRoom->GetCaption());
                    other->AddPedestrian(ped);
                } else {
                    // The times are read before DeletePedestrian destroys ped. Leaving at 60 after
                    // a premovement time of 10 counts as 50 of travel.
                    const double now = ped->GetGlobalTime();
                    _lastExitTime = std::max(_lastExitTime, now);
                    _longestTravelTime = std::max(_longestTravelTime, now - ped->GetPremovementTime());
                    DeletePedestrian(ped); // left the building
                }
            }
        }
    }

    // Pedestrians that left their subroom elsewhere than at their door: relocate them within
    // their own room if possible.
    for (Pedestrian* ped : lost) {
        Room* room = _building->GetRoom(ped->GetRoomID());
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
            // The mental map is cleared before a route is sought from the new subroom. The result
            // is not looked at, because the loop below asks again unless a removal has been
            // scheduled.
            ped->ClearMentalMap();
            ped->FindRoute();
            subroom->AddPedestrian(ped);
            relocated = true;
            break;
        }
        if (!relocated)
            Removal::WithoutExit(_building, ped, "pushed out of its room");
    }

    // A router may schedule removals while it is asked: the list stays as it is until the loop
    // is done, and a pedestrian scheduled for removal is asked nothing more. One without a route
    // leaves the simulation, not evacuated.
    for (size_t i = 0; i < _all.size(); ++i) {
        Pedestrian* ped = _all[i];
        if (IsScheduled(ped))
            continue;
        // FindRoute may itself have scheduled this pedestrian, so the second test keeps it from
        // being reported again here.
        if (ped->FindRoute() == -1 && !IsScheduled(ped)) {
            Log->Write("Could not found a route for pedestrian");
            Removal::WithoutExit(_building, ped, "no route");
        }
    }
    // Has to wait until the loop is done: it shrinks _all, which would make the index skip
    // pedestrians.
    RemoveScheduled();
    fflush(stdout);
}

void Population::WritePathway(const Pedestrian* ped)
{
    if (!_savePedPath)
        return;
    std::ostream& out = _pathwayStream.is_open() ? static_cast<std::ostream&>(_pathwayStream)
                                                 : static_cast<std::ostream&>(std::cout);
    // The path is a chain of room:door entries. "1:5>2:7" gives room 1 with door 5, then room 2
    // with door 7, where the door number is the unique line id; entries without exactly two parts
    // are skipped.
    for (const std::string& entry : SplitNonEmpty(ped->GetPath(), '>')) {
        const std::vector<std::string> parts = SplitNonEmpty(entry, ':');
        if (parts.size() != 2)
            continue;
        const int roomID = static_cast<int>(strtol(parts[0].c_str(), nullptr, 10));
        const int exitID = static_cast<int>(strtol(parts[1].c_str(), nullptr, 10));
        const Crossing* door = FindDoorByUniqueID(*_building, exitID);
        if (door == nullptr || door->GetCaption().empty())
            continue; // no route (-1), a help line or a crossing
        errno = 0;
        out << _building->GetRoom(roomID)->GetCaption() << " " << door->GetCaption() << std::endl;
        CheckPathwayWrite();
    }
}

void Population::DeletePedestrian(Pedestrian* ped)
{
    const auto it = std::find(_all.begin(), _all.end(), ped);
    if (it == _all.end()) {
        // Not one of ours: nothing to remove, and nothing to destroy.
        printf(" Ped not found\n");
        return;
    }
    // The record comes first because it reads the path of the pedestrian about to be destroyed.
    WritePathway(ped);
    StepLog::Print("deleting %d\n", ped->GetID());
    // The position is taken before erase invalidates the iterator. It then selects the same
    // pedestrian in _peds, whose entry goes last because the pointer is still needed for the other
    // lists.
    const auto index = it - _all.begin();
    _all.erase(it);
    _owned.erase(ped);
    // Without this, RemoveScheduled would later work with a pointer to a destroyed pedestrian.
    _scheduled.erase(std::remove(_scheduled.begin(), _scheduled.end(), ped), _scheduled.end());
    _peds.erase(_peds.begin() + index); // destroys it
}

void Population::DeletePedFromSim(Pedestrian* ped)
{
    SubRoom* subroom = _building->GetRoom(ped->GetRoomID())->GetSubRoom(ped->GetSubRoomID());
    // Only the subroom recorded in the pedestrian is searched; if it is not listed there, nothing
    // is removed. The return must directly follow the deletion, since another pass would read the
    // destroyed ped.
    for (int i = 0; i < subroom->GetNumberOfPedestrians(); ++i) {
        if (subroom->GetPedestrian(i)->GetID() == ped->GetID()) {
            subroom->DeletePedestrian(i);
            DeletePedestrian(ped);
            return;
        }
    }
}

bool Population::IsScheduled(const Pedestrian* ped) const
{
    return std::find(_scheduled.begin(), _scheduled.end(), ped) != _scheduled.end();
}

void Population::ScheduleRemoval(Pedestrian* ped)
{
    // Nothing is destroyed here; RemoveScheduled does that later, so _all keeps its size while a
    // caller walks it. Null, foreign and already scheduled pedestrians are ignored.
    if (ped != nullptr && Owns(ped) && !IsScheduled(ped))
        _scheduled.push_back(ped);
}

void Population::RemoveFromSubRoom(const Pedestrian* ped)
{
    // Searches each subroom by pointer instead of relying on the ids in the pedestrian, which can
    // be out of date for one that was pushed out. One that is listed nowhere changes nothing.
    for (Room* room : _building->GetAllRooms()) {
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

void Population::RemoveScheduled()
{
    // No pathway record: these pedestrians did not leave by an exit.
    const std::vector<Pedestrian*> scheduled = std::move(_scheduled);
    // Pedestrians scheduled while the loop runs land in the emptied list and wait for the next
    // call.
    _scheduled.clear();
    for (Pedestrian* ped : scheduled) {
        const auto it = std::find(_all.begin(), _all.end(), ped);
        if (it == _all.end())
            continue;
        RemoveFromSubRoom(ped);
        const auto index = it - _all.begin();
        _all.erase(it);
        _owned.erase(ped);
        _peds.erase(_peds.begin() + index);
        ++_removedWithoutExit;
    }
}

void Population::InitSavePedPathway(const std::string& filename)
{
    _pathwayStream.open(filename.c_str(), std::ios::out | std::ios::trunc);
    // Set even if the file could not be opened, in which case WritePathway falls back to stdout as
    // well.
    _savePedPath = true;
    std::ostream* out = &std::cout;
    if (_pathwayStream.is_open()) {
        _pathwayFile = filename;
        OutputFailure::RegisterOpen(filename);
        Log->Write("#INFO:\tsaving pedestrian paths to [ " + filename + " ]");
        out = &_pathwayStream;
    } else {
        Log->Write("#INFO:\t Unable to open [ " + filename + " ]");
        Log->Write("#INFO:\t saving to stdout");
    }
    errno = 0;
    *out << "##pedestrian ways" << std::endl;
    *out << "#nomenclature roomid  caption" << std::endl;
    *out << "#data room exit_id" << std::endl;
    CheckPathwayWrite();
}
