/*
 * Holds what a door between two subrooms knows of its sides and answers questions about them by
 * comparing ids. The side pointers start out null and are filled in by the setters, so the lookups
 * here test them before use. The fixed answers of IsOpen, IsExit and IsTransition are virtual, so
 * a derived door can give its own.
 */
#include "building/Crossing.h"

#include <cstdlib>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "building/Room.h"
#include "building/SubRoom.h"

Crossing::Crossing()
    : NavLine(), _id(-1), _room1(nullptr), _caption(), _subRoom1(nullptr), _subRoom2(nullptr)
{
}

Crossing::~Crossing() = default;

bool Crossing::IsOpen() const { return true; }

bool Crossing::IsExit() const { return false; }

bool Crossing::IsTransition() const { return false; }

bool Crossing::IsInRoom(int roomID) const { return _room1 != nullptr && _room1->GetID() == roomID; }

bool Crossing::IsInSubRoom(int subroomID) const
{
    return (_subRoom1 != nullptr && _subRoom1->GetSubRoomID() == subroomID)
        || (_subRoom2 != nullptr && _subRoom2->GetSubRoomID() == subroomID);
}

SubRoom* Crossing::GetOtherSubRoom(int roomID, int subroomID) const
{
    // For a door between subrooms 2 and 5, asking with 2 gives 5 and the reverse. The result is
    // null when the other side was not set. roomID only appears in the message.
    if (_subRoom1 != nullptr && _subRoom1->GetSubRoomID() == subroomID)
        return _subRoom2;
    if (_subRoom2 != nullptr && _subRoom2->GetSubRoomID() == subroomID)
        return _subRoom1;
    Fatal("ERROR: \tCrossing::GetOtherSubRoom No exit found on the other side\n ID=%hd, "
          "roomID=%hd, subroomID=%hd\n",
          static_cast<short>(_id), static_cast<short>(roomID), static_cast<short>(subroomID));
}

void Crossing::WriteToErrorLog(OutputHandler& log) const
{
    log.Write("\t\tCROSS: %d (%f, %f) -- (%f, %f)\n\t\t\t\tSubRoom: %d <-> SubRoom: %d", _id,
               GetPoint1().GetX(), GetPoint1().GetY(), GetPoint2().GetX(), GetPoint2().GetY(),
               _subRoom1 != nullptr ? _subRoom1->GetSubRoomID() : -1,
               _subRoom2 != nullptr ? _subRoom2->GetSubRoomID() : -1);
}

std::string Crossing::WriteElement() const
{ return WriteDoorElement(_id); }
