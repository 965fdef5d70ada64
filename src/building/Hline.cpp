/*
 * Keeps a help line's id, caption and its room and subroom pointers, answers membership questions
 * by id, and describes the line for the error log and the trajectory geometry.
 */
#include "building/Hline.h"

#include "base/OutputHandler.h"
#include "building/Room.h"
#include "building/SubRoom.h"

Hline::Hline() : NavLine(), _id(-1), _room(nullptr), _caption(), _subRoom(nullptr) {}

Hline::~Hline() = default;

bool Hline::IsInRoom(int roomID) const { return _room != nullptr && _room->GetID() == roomID; }

bool Hline::IsInSubRoom(int subroomID) const
{
    return _subRoom != nullptr && _subRoom->GetSubRoomID() == subroomID;
}

void Hline::WriteToErrorLog(OutputHandler& log) const
{
    // A line not yet assigned prints -1 for its room or subroom instead of dereferencing null.
    log.Write("\t\tHLINE: %d (%f, %f) -- (%f, %f)\n\t\t\t\tRoom: %d SubRoom: %d", _id,
               GetPoint1().GetX(), GetPoint1().GetY(), GetPoint2().GetX(), GetPoint2().GetY(),
               _room != nullptr ? _room->GetID() : -1,
               _subRoom != nullptr ? _subRoom->GetSubRoomID() : -1);
}

std::string Hline::WriteElement() const
{ return WriteDoorElement(_id); }
