#ifndef ZEN_BUILDING_HLINE_H
#define ZEN_BUILDING_HLINE_H

#include <string>

#include "geometry/NavLine.h"

class OutputHandler;

class Room;
class SubRoom;

// A help line inside one subroom: an intermediate target for routers, without door semantics.
// Owned by the building.
class Hline : public NavLine {
public:
    Hline();
    ~Hline() override;

    // id: file id from the routing file, unique among help lines
    void SetID(int id) { _id = id; }
    int GetID() const { return _id; }
    void SetCaption(const std::string& caption) { _caption = caption; }
    std::string GetCaption() const { return _caption; }
    void SetRoom(Room* room) { _room = room; }
    Room* GetRoom() const { return _room; }
    void SetSubRoom(SubRoom* subroom) { _subRoom = subroom; }
    SubRoom* GetSubRoom() const { return _subRoom; }

    bool IsInRoom(int roomID) const;
    bool IsInSubRoom(int subroomID) const;
    void WriteToErrorLog(OutputHandler& log) const;
    // Door element of the trajectory geometry (colour 250).
    std::string WriteElement() const;

private:
    int _id;              // file id, -1 until set
    Room* _room;          // not owned
    std::string _caption; // free text
    SubRoom* _subRoom;    // not owned
};

#endif
