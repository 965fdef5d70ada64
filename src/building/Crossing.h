#ifndef ZEN_BUILDING_CROSSING_H
#define ZEN_BUILDING_CROSSING_H

#include <string>

#include "geometry/NavLine.h"

class OutputHandler;

class Room;
class SubRoom;

// A door between two subrooms of the same room. Always passable. Owned by the building;
// rooms and subrooms only refer to it.
class Crossing : public NavLine {
public:
    Crossing();
    ~Crossing() override;

    // id: file id, unique among crossings
    void SetID(int id) { _id = id; }
    int GetID() const { return _id; }
    void SetCaption(const std::string& caption) { _caption = caption; }
    std::string GetCaption() const { return _caption; }
    void SetRoom1(Room* room) { _room1 = room; }
    Room* GetRoom1() const { return _room1; }
    void SetSubRoom1(SubRoom* subroom) { _subRoom1 = subroom; }
    SubRoom* GetSubRoom1() const { return _subRoom1; }
    void SetSubRoom2(SubRoom* subroom) { _subRoom2 = subroom; }
    SubRoom* GetSubRoom2() const { return _subRoom2; }

    virtual bool IsOpen() const;
    virtual bool IsExit() const;
    virtual bool IsTransition() const;
    // roomID: room id compared with the room(s) on the door's sides
    virtual bool IsInRoom(int roomID) const;
    // Subroom ids only; the room is not compared.
    bool IsInSubRoom(int subroomID) const;
    // The subroom on the other side of the one with id subroomID (decided by subroom id only);
    // a subroom the door does not touch is fatal (throws FatalError).
    virtual SubRoom* GetOtherSubRoom(int roomID, int subroomID) const;
    // One-line description for diagnostics.
    virtual void WriteToErrorLog(OutputHandler& log) const;
    // Door element of the trajectory geometry.
    virtual std::string WriteElement() const;

private:
    int _id;              // file id, -1 until set
    Room* _room1;         // not owned: the room containing the crossing
    std::string _caption; // set only for transitions
    SubRoom* _subRoom1;   // not owned
    SubRoom* _subRoom2;   // not owned
};

#endif
