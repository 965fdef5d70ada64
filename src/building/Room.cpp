/*
 * Keeps the subrooms of a room in two parallel lists, one owning and one of plain pointers, so
 * lookups hand out plain pointers while destroying the room frees the subrooms.
 */
#include "building/Room.h"

#include <cstdlib>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "building/SubRoom.h"

Room::Room()
    : _id(-1), _state(ROOM_CLEAN), _caption("no room caption"), _zPos(-1.0), _subRooms(),
      _transitionIDs()
{
}

Room::~Room() = default;

void Room::AddSubRoom(std::unique_ptr<SubRoom> subroom)
{
    // Read before the move below, which leaves the parameter empty.
    _subRooms.push_back(subroom.get());
    _ownedSubRooms.push_back(std::move(subroom));
}

int Room::GetNumberOfSubRooms() const { return static_cast<int>(_subRooms.size()); }

SubRoom* Room::GetSubRoom(int index) const
{
    if (index < 0 || index >= GetNumberOfSubRooms()) {
        Fatal("ERROR: Room::GetSubRoom() Wrong subroom index [%d] for room index [%d] ", index,
              _id);
    }
    return _subRooms[static_cast<size_t>(index)];
}

void Room::AddTransitionID(int id) { _transitionIDs.push_back(id); }
