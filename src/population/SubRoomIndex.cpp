#include "population/SubRoomIndex.h"

#include <algorithm>

#include "agent/Pedestrian.h"
#include "base/FatalError.h"
#include "building/Building.h"
#include "building/Room.h"
#include "building/SubRoom.h"

namespace {

// Entry order; the id only orders stamps set equal by hand, so the listing never depends on
// where the pedestrians lie in memory.
bool EnteredBefore(const Pedestrian* a, const Pedestrian* b)
{
    if (a->GetSubRoomEntry() != b->GetSubRoomEntry())
        return a->GetSubRoomEntry() < b->GetSubRoomEntry();
    return a->GetID() < b->GetID();
}

} // namespace

long SubRoomIndex::SlotOf(const Pedestrian& ped) const
{
    const int room = ped.GetRoomID();
    const int subroom = ped.GetSubRoomID();
    if (room < 0 || static_cast<size_t>(room) + 1 >= _roomFirst.size() || subroom < 0)
        return -1;
    const size_t slot = _roomFirst[static_cast<size_t>(room)] + static_cast<size_t>(subroom);
    return slot < _roomFirst[static_cast<size_t>(room) + 1] ? static_cast<long>(slot) : -1;
}

void SubRoomIndex::Rebuild(const Building& building, const std::vector<std::unique_ptr<Pedestrian>>& peds)
{
    // The slots: every subroom, room by room.
    const std::vector<Room*>& rooms = building.GetAllRooms();
    _subrooms.clear();
    _roomFirst.resize(rooms.size() + 1);
    for (size_t r = 0; r < rooms.size(); ++r) {
        _roomFirst[r] = _subrooms.size();
        for (SubRoom* subroom : rooms[r]->GetAllSubRooms())
            _subrooms.push_back(subroom);
    }
    _roomFirst[rooms.size()] = _subrooms.size();
    const size_t slots = _subrooms.size();

    // Counting pass. Those listed last time with the same stamp stayed where they were: they are
    // put back at their old place; the others came in since.
    _first.assign(slots + 1, 0);
    const size_t before = _listed.size();
    _byRank.assign(before, nullptr);
    _entered.clear();
    for (const std::unique_ptr<Pedestrian>& owned : peds) {
        Pedestrian* const ped = owned.get();
        const unsigned long long stamp = ped->GetSubRoomEntry();
        if (stamp == 0)
            continue;
        const long slot = SlotOf(*ped);
        if (slot < 0)
            Fatal("ERROR: \tpedestrian %d stands in room %d, subroom %d, which the building does not have",
                  ped->GetID(), ped->GetRoomID(), ped->GetSubRoomID());
        ++_first[static_cast<size_t>(slot) + 1];
        const long rank = ped->GetListedRank();
        if (rank >= 0 && static_cast<size_t>(rank) < before && _stamp[static_cast<size_t>(rank)] == stamp &&
            _byRank[static_cast<size_t>(rank)] == nullptr)
            _byRank[static_cast<size_t>(rank)] = ped;
        else
            _entered.push_back(ped);
    }
    for (size_t s = 0; s < slots; ++s)
        _first[s + 1] += _first[s];

    // Those that stayed in their old order (each subroom's in entry order), then the newcomers
    // by stamp: every newcomer entered after those that stayed.
    _cursor.assign(_first.begin(), _first.end() - 1);
    _listed.resize(_first[slots]);
    for (Pedestrian* const ped : _byRank)
        if (ped != nullptr)
            _listed[_cursor[static_cast<size_t>(SlotOf(*ped))]++] = ped;
    std::sort(_entered.begin(), _entered.end(), EnteredBefore);
    for (Pedestrian* const ped : _entered)
        _listed[_cursor[static_cast<size_t>(SlotOf(*ped))]++] = ped;

    // A subroom out of entry order (ids changed by hand, stamps given out of turn) is sorted.
    _stamp.resize(_listed.size());
    for (size_t s = 0; s < slots; ++s) {
        const auto first = _listed.begin() + static_cast<long>(_first[s]);
        const auto last = _listed.begin() + static_cast<long>(_first[s + 1]);
        if (!std::is_sorted(first, last, EnteredBefore))
            std::sort(first, last, EnteredBefore);
    }
    for (size_t i = 0; i < _listed.size(); ++i) {
        _stamp[i] = _listed[i]->GetSubRoomEntry();
        _listed[i]->SetListedRank(static_cast<long>(i));
    }
}

SubRoomIndex::Members SubRoomIndex::All() const
{
    return Members(_listed.data(), _listed.data() + _listed.size());
}

SubRoomIndex::Members SubRoomIndex::InSlot(size_t slot) const
{
    if (slot + 1 >= _first.size())
        return Members();
    return Members(_listed.data() + _first[slot], _listed.data() + _first[slot + 1]);
}

SubRoomIndex::Members SubRoomIndex::Of(int room, int subroom) const
{
    if (room < 0 || static_cast<size_t>(room) + 1 >= _roomFirst.size() || subroom < 0)
        return Members();
    const size_t slot = _roomFirst[static_cast<size_t>(room)] + static_cast<size_t>(subroom);
    if (slot >= _roomFirst[static_cast<size_t>(room) + 1])
        return Members();
    return InSlot(slot);
}

SubRoomIndex::Members SubRoomIndex::Of(const SubRoom& subroom) const
{
    return Of(subroom.GetRoomID(), subroom.GetSubRoomID());
}
