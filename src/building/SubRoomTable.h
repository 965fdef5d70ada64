#ifndef ZEN_BUILDING_SUBROOMTABLE_H
#define ZEN_BUILDING_SUBROOMTABLE_H

#include <cstddef>
#include <vector>

#include "geometry/Wall.h"

class Building;
class Room;
class SubRoom;

// What the force step reads of the geometry, computed once per building instead of per step:
// every subroom under a dense index (rooms in order, subrooms in order within a room), which
// subrooms are directly connected (share a crossing or a transition), and the walls of each
// subroom followed by the walls of its obstacles in one flat array. The geometry must not change
// while a table built from it is used; Matches tells whether it still fits a building.
class SubRoomTable {
public:
    SubRoomTable() = default;

    // Builds the table of the building (not owned, must outlive the table's use).
    void Build(const Building* building);
    // True when the table was built from this building, it still has the same rooms and
    // subrooms, and their walls, obstacle walls and doors still have the counts they had then.
    bool Matches(const Building* building) const;

    // Dense index of subroom subroomIndex of room roomIndex; -1 when there is no such subroom.
    int IndexOf(int roomIndex, int subroomIndex) const;
    size_t Size() const { return _subrooms.size(); }
    SubRoom* GetSubRoom(int index) const { return _subrooms[static_cast<size_t>(index)]; }
    Room* GetRoom(int index) const { return _rooms[static_cast<size_t>(index)]; }
    // SubRoom::IsDirectlyConnectedWith of the two subrooms (dense indices).
    bool AreConnected(int a, int b) const;
    // The walls of subroom index, then the walls of each of its obstacles, in their order.
    const Wall* WallsBegin(int index) const;
    const Wall* WallsEnd(int index) const;

private:
    // Sum of the counts Matches compares.
    static size_t Signature(const Building* building);

    const Building* _building = nullptr;   // not owned; the building the table was built from
    size_t _signature = 0;                 // Signature of that building when built
    std::vector<int> _roomStart;           // per room: dense index of its first subroom
    std::vector<int> _roomSize;            // per room: number of subrooms
    std::vector<SubRoom*> _subrooms;       // by dense index; not owned
    std::vector<Room*> _rooms;             // owning room by dense index; not owned
    std::vector<std::vector<int>> _connected; // per subroom: sorted dense indices connected to it
    std::vector<Wall> _walls;              // flat walls of every subroom
    std::vector<size_t> _wallStart;        // per subroom, its first wall; one entry more at the end
};

#endif
