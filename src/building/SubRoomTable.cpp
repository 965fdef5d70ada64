/*
 * Flattens the rooms and subrooms of a building into one running index and works out which
 * subrooms share a door. Build fills its arrays in a single walk order, so the same index leads to
 * a subroom, its room, its range of walls and its connections. Walls are copied while rooms and
 * subrooms are kept as pointers, so the table describes the building as it was at Build. Matches
 * compares it with a building by element counts and addresses.
 */
#include "building/SubRoomTable.h"

#include <algorithm>
#include <map>
#include <utility>

#include "building/Building.h"
#include "building/Crossing.h"
#include "building/Obstacle.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"

// Mixes counts only, in walk order, so moving a wall without changing any count leaves the result
// the same. Overflow simply wraps, since size_t is unsigned.
size_t SubRoomTable::Signature(const Building* building)
{
    size_t sum = building->GetAllRooms().size();
    for (const Room* room : building->GetAllRooms()) {
        for (const SubRoom* sub : room->GetAllSubRooms()) {
            sum = sum * 31 + 1;
            sum = sum * 31 + sub->GetAllWalls().size();
            sum = sum * 31 + sub->GetAllObstacles().size();
            for (const Obstacle* obstacle : sub->GetAllObstacles())
                sum = sum * 31 + obstacle->GetAllWalls().size();
            sum = sum * 31 + sub->GetAllCrossings().size();
            sum = sum * 31 + sub->GetAllTransitions().size();
        }
    }
    return sum;
}

void SubRoomTable::Build(const Building* building)
{
    _building = building;
    _signature = Signature(building);
    _roomStart.clear();
    _roomSize.clear();
    _subrooms.clear();
    _rooms.clear();
    _walls.clear();
    _wallStart.clear();
    for (Room* room : building->GetAllRooms()) {
        // Taken before the room's subrooms are appended. Rooms with 2, 0 and 3 subrooms get starts
        // 0, 2, 2 and sizes 2, 0, 3, so subroom 1 of the last room has index 3.
        _roomStart.push_back(static_cast<int>(_subrooms.size()));
        _roomSize.push_back(static_cast<int>(room->GetAllSubRooms().size()));
        for (SubRoom* sub : room->GetAllSubRooms()) {
            _subrooms.push_back(sub);
            _rooms.push_back(room);
            // A subroom's own walls and then those of its obstacles form one unbroken range from
            // here.
            _wallStart.push_back(_walls.size());
            _walls.insert(_walls.end(), sub->GetAllWalls().begin(), sub->GetAllWalls().end());
            for (const Obstacle* obstacle : sub->GetAllObstacles())
                _walls.insert(_walls.end(), obstacle->GetAllWalls().begin(),
                              obstacle->GetAllWalls().end());
        }
    }
    // Closing entry, so that WallsEnd can read index + 1 for the last subroom too.
    _wallStart.push_back(_walls.size());

    // Two subrooms are connected when they list the same crossing, or the same transition
    // (compared by unique id within each kind): group the subrooms by door.
    std::map<std::pair<int, int>, std::vector<int>> byDoor; // (kind, unique id) -> subrooms
    for (size_t i = 0; i < _subrooms.size(); ++i) {
        const int index = static_cast<int>(i);
        for (const Crossing* crossing : _subrooms[i]->GetAllCrossings())
            byDoor[{0, crossing->GetUniqueID()}].push_back(index);
        for (const Transition* transition : _subrooms[i]->GetAllTransitions())
            byDoor[{1, transition->GetUniqueID()}].push_back(index);
    }
    _connected.assign(_subrooms.size(), std::vector<int>());
    // Pairs include a subroom with itself. If crossing 5 joins 0 and 1 and transition 5 joins 1
    // and 2, the lists become {0, 1}, {0, 1, 2} and {1, 2}.
    for (const auto& entry : byDoor)
        for (int a : entry.second)
            for (int b : entry.second)
                _connected[static_cast<size_t>(a)].push_back(b);
    for (std::vector<int>& list : _connected) {
        // Subrooms sharing two doors were entered twice; sorting brings duplicates together for
        // unique and is what the binary search in AreConnected relies on.
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
}

bool SubRoomTable::Matches(const Building* building) const
{
    if (building != _building || Signature(building) != _signature)
        return false;
    // The same rooms and subrooms, not others that took the place of a deleted building.
    size_t index = 0;
    for (const Room* room : building->GetAllRooms())
        for (const SubRoom* sub : room->GetAllSubRooms())
            if (index >= _subrooms.size() || _rooms[index] != room || _subrooms[index++] != sub)
                return false;
    // The loop catches extra or different subrooms; this catches a building that has fewer than
    // the table.
    return index == _subrooms.size();
}

// Both arguments are positions, not file ids; anything out of range gives -1.
int SubRoomTable::IndexOf(int roomIndex, int subroomIndex) const
{
    if (roomIndex < 0 || static_cast<size_t>(roomIndex) >= _roomStart.size())
        return -1;
    if (subroomIndex < 0 || subroomIndex >= _roomSize[static_cast<size_t>(roomIndex)])
        return -1;
    return _roomStart[static_cast<size_t>(roomIndex)] + subroomIndex;
}

bool SubRoomTable::AreConnected(int a, int b) const
{
    // a is used unchecked, so a -1 from IndexOf must be caught by the caller; an unknown b is
    // merely not found.
    const std::vector<int>& list = _connected[static_cast<size_t>(a)];
    return std::binary_search(list.begin(), list.end(), b);
}

const Wall* SubRoomTable::WallsBegin(int index) const
{
    // The pointer is valid until the next Build, which refills the array.
    return _walls.data() + _wallStart[static_cast<size_t>(index)];
}

const Wall* SubRoomTable::WallsEnd(int index) const
{
    return _walls.data() + _wallStart[static_cast<size_t>(index) + 1];
}
