/*
 * Works out how high each subroom's floor lies and checks that doors join floors that meet. Assign
 * must run before CheckDoors, which reads back the elevations it stored in the subrooms and
 * stairs. Elevations and Count use the rooms' zpos directly and do not depend on it.
 */
#include "building/Floors.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/FatalError.h"
#include "building/Building.h"
#include "building/Crossing.h"
#include "building/Room.h"
#include "building/Stair.h"
#include "building/SubRoom.h"
#include "building/Transition.h"

namespace {

bool IsOutside(const Building& building, const SubRoom* sub)
{
    // A door side without a subroom counts as outside. Otherwise only the last room can be the
    // outside, and only with that caption; an earlier room called "outside" is treated as
    // ordinary.
    if (sub == nullptr)
        return true;
    const Room* room = building.GetAllRooms().empty() ? nullptr : building.GetAllRooms().back();
    return room != nullptr && room->GetCaption() == "outside" && sub->GetRoomID() == room->GetID();
}

double ZPosOf(const Building& building, const SubRoom* sub)
{
    for (const Room* room : building.GetAllRooms())
        if (room->GetID() == sub->GetRoomID())
            return room->GetZPos();
    return 0.0;
}

// The floor behind the stair's door nearest p: the zpos of the room on the other side.
double FloorNear(const Building& building, const Stair* stair, const Point& p)
{
    // Negative means no door has been taken yet, as distances are not negative. z starts at the
    // stair's own room, which remains the answer when every door is skipped. With a door to a room
    // at 0 m lying 6 m from p and one to a room at 3 m lying 0.2 m from p, the result is 3.
    double best = -1.0;
    double z = ZPosOf(building, stair);
    std::vector<const Crossing*> doors(stair->GetAllCrossings().begin(), stair->GetAllCrossings().end());
    doors.insert(doors.end(), stair->GetAllTransitions().begin(), stair->GetAllTransitions().end());
    for (const Crossing* door : doors) {
        const SubRoom* other = door->GetSubRoom1() == stair ? door->GetSubRoom2() : door->GetSubRoom1();
        // Another stair is skipped because its height changes along its length, so its room's zpos
        // does not give the height at the door.
        if (other == nullptr || other == stair || IsOutside(building, other) || dynamic_cast<const Stair*>(other))
            continue;
        const double d = door->DistTo(p);
        if (best < 0.0 || d < best) {
            best = d;
            z = ZPosOf(building, other);
        }
    }
    return z;
}

std::string NameOf(const SubRoom* sub)
{
    return std::string(dynamic_cast<const Stair*>(sub) != nullptr ? "stair" : "subroom") + " " +
           std::to_string(sub->GetSubRoomID()) + " of room " + std::to_string(sub->GetRoomID());
}

} // namespace

void Floors::Assign(Building& building)
{
    for (Room* room : building.GetAllRooms()) {
        for (SubRoom* sub : room->GetAllSubRooms()) {
            sub->SetFloorElevation(room->GetZPos());
            Stair* stair = dynamic_cast<Stair*>(sub);
            if (stair == nullptr)
                continue;
            // Each end is decided on its own, so one may be given and the other derived. FloorNear
            // reads only room zpos, never elevations set in this loop, so the order of rooms does
            // not matter.
            const double up = stair->IsUpElevationGiven() ? stair->GetUpElevation()
                                                          : FloorNear(building, stair, stair->GetUp());
            const double down = stair->IsDownElevationGiven() ? stair->GetDownElevation()
                                                              : FloorNear(building, stair, stair->GetDown());
            stair->SetEndElevations(up, down);
        }
    }
}

void Floors::CheckDoors(const Building& building, const std::string& file)
{
    std::vector<std::pair<const Crossing*, const char*>> doors;
    for (const auto& entry : building.GetAllCrossings())
        doors.push_back({entry.second, "crossing"});
    for (const auto& entry : building.GetAllTransitions())
        doors.push_back({entry.second, "transition"});
    for (const auto& door : doors) {
        const SubRoom* a = door.first->GetSubRoom1();
        const SubRoom* b = door.first->GetSubRoom2();
        if (a == nullptr || b == nullptr || IsOutside(building, a) || IsOutside(building, b))
            continue;
        // Both sides are measured at the same point because a stair's elevation depends on where
        // along it one asks. Floors at 0 and 0.2 m pass; 0 and 0.5 m end the run at the first such
        // door.
        const Point centre = door.first->GetCentre();
        const double za = a->GetFloorElevation(centre);
        const double zb = b->GetFloorElevation(centre);
        if (std::fabs(za - zb) < kDoorStep)
            continue;
        Fatal("ERROR: \t%s %d in file <%s> joins %s at elevation %.2f m with %s at elevation %.2f m: "
              "a door can only join floors that meet there (give the rooms' zpos, or the stair's up "
              "and down points, so that they touch)",
              door.second, door.first->GetID(), file.c_str(), NameOf(a).c_str(), za, NameOf(b).c_str(), zb);
    }
}

std::vector<double> Floors::Elevations(const Building& building)
{
    std::vector<double> floors;
    for (const Room* room : building.GetAllRooms()) {
        if (room->GetCaption() == "outside" && room == building.GetAllRooms().back())
            continue;
        // A room of stairs only lies between floors.
        bool level = false;
        // One subroom that is not a stair is enough to make the room a floor; a room without
        // subrooms is skipped too.
        for (const SubRoom* sub : room->GetAllSubRooms())
            level = level || dynamic_cast<const Stair*>(sub) == nullptr;
        if (!level)
            continue;
        // Compared with the elevations already kept, in room order: of 0, 0.2 and 0.4 m, 0.2
        // merges into 0, while 0.4 is kept, being 0.4 away from 0. Sorting has to wait until all
        // rooms are seen.
        bool known = false;
        for (const double z : floors)
            known = known || std::fabs(z - room->GetZPos()) < kDoorStep;
        if (!known)
            floors.push_back(room->GetZPos());
    }
    std::sort(floors.begin(), floors.end());
    return floors;
}

int Floors::Count(const Building& building)
{
    const size_t n = Elevations(building).size();
    return n == 0 ? 1 : static_cast<int>(n);
}
