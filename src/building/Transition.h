#ifndef ZEN_BUILDING_TRANSITION_H
#define ZEN_BUILDING_TRANSITION_H

#include <string>

#include "building/Crossing.h"

// A door between two rooms, or between a room and the outside (an exit: one side has no room).
// Can be opened and closed. Owned by the building.
class Transition : public Crossing {
public:
    Transition();
    ~Transition() override;

    void SetRoom2(Room* room) { _room2 = room; }
    Room* GetRoom2() const { return _room2; }
    void SetType(const std::string& type) { _type = type; }
    std::string GetType() const { return _type; }
    void Open() { _isOpen = true; }
    void Close() { _isOpen = false; }

    bool IsOpen() const override;
    // True when a side has no room.
    bool IsExit() const override;
    bool IsTransition() const override;
    bool IsInRoom(int roomID) const override;
    // The subroom on the other side of the room with id roomID (decided by room id only;
    // null for the outside); a room the door does not touch is fatal (throws FatalError).
    SubRoom* GetOtherSubRoom(int roomID, int subroomID) const override;
    // The room on the other side of the room with id roomID (null for the outside).
    Room* GetOtherRoom(int roomID) const;
    void WriteToErrorLog(OutputHandler& log) const override;
    std::string WriteElement() const override;

private:
    Room* _room2;      // not owned; null for an exit
    bool _isOpen;      // door state
    std::string _type; // free text from the file, interpreted nowhere
};

#endif
