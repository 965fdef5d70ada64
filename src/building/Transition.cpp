/*
 * Implements a door that joins two rooms or leads out of the building. The first room and both
 * subrooms are read through the Crossing base, while the second room and the open flag are held
 * here. A side without a room is null, so room lookups test the pointer before its id. The two
 * lookups across the door compare room ids and hand back the opposite side.
 */
#include "building/Transition.h"

#include <cstdlib>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "building/Room.h"
#include "building/SubRoom.h"

Transition::Transition() : Crossing(), _room2(nullptr), _isOpen(true), _type() {}

Transition::~Transition() = default;

bool Transition::IsOpen() const { return _isOpen; }

bool Transition::IsExit() const { return GetRoom1() == nullptr || _room2 == nullptr; }

bool Transition::IsTransition() const { return true; }

bool Transition::IsInRoom(int roomID) const
{
    return (GetRoom1() != nullptr && GetRoom1()->GetID() == roomID)
        || (_room2 != nullptr && _room2->GetID() == roomID);
}

SubRoom* Transition::GetOtherSubRoom(int roomID, int subroomID) const
{
    // Room 1 is tested first, so a door whose two sides lie in the same room answers with subroom
    // 2 for that id. With rooms 3 and 5, id 5 gives subroom 1. subroomID appears only in the
    // message.
    if (GetRoom1() != nullptr && GetRoom1()->GetID() == roomID)
        return GetSubRoom2();
    if (_room2 != nullptr && _room2->GetID() == roomID)
        return GetSubRoom1();
    Fatal("ERROR: \tTransition::GetOtherSubRoom No exit found on the other side\n ID=%hd, "
          "roomID=%hd, subroomID=%hd\n",
          static_cast<short>(GetUniqueID()), static_cast<short>(roomID),
          static_cast<short>(subroomID));
}

Room* Transition::GetOtherRoom(int roomID) const
{
    if (GetRoom1() != nullptr && GetRoom1()->GetID() == roomID)
        return _room2;
    if (_room2 != nullptr && _room2->GetID() == roomID)
        return GetRoom1();
    Fatal("ERROR: \tTransition::GetOtherRoom() wrong roomID [%d]", roomID);
}

void Transition::WriteToErrorLog(OutputHandler& log) const
{
    const Room* room1 = GetRoom1();
    const SubRoom* subroom1 = GetSubRoom1();
    const SubRoom* subroom2 = GetSubRoom2();
    // Missing rooms and subrooms print as -1, since an exit has no room on one side.
    log.Write("\t\tTRANS: %d [%s] (%f, %f) -- (%f, %f)\n\t\t\t\tRoom: %d [%d] <-> Room: %d [%d]",
               GetID(), GetCaption().c_str(), GetPoint1().GetX(), GetPoint1().GetY(),
               GetPoint2().GetX(), GetPoint2().GetY(), room1 != nullptr ? room1->GetID() : -1,
               subroom1 != nullptr ? subroom1->GetSubRoomID() : -1,
               _room2 != nullptr ? _room2->GetID() : -1,
               subroom2 != nullptr ? subroom2->GetSubRoomID() : -1);
}

std::string Transition::WriteElement() const
{
    std::string geometry
        = StringFormat("\t\t<door ID=\"%d\" color=\"180\" caption=\"%d_%d_%s\">\n", GetUniqueID(),
                       GetID(), GetUniqueID(), GetCaption().c_str());
    geometry += WritePoint(GetPoint1());
    geometry += WritePoint(GetPoint2());
    geometry += "\t\t</door>\n";
    return geometry;
}
