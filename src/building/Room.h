#ifndef ZEN_BUILDING_ROOM_H
#define ZEN_BUILDING_ROOM_H

#include <memory>
#include <string>
#include <vector>

class SubRoom;

// State of a room from the traffic file; stored only.
enum RoomState {
    ROOM_CLEAN = 0, // state "good"
    ROOM_SMOKED = 1 // any other state text
};

// A room of the building: a list of subrooms, addressed by their position. Owned by the building.
class Room {
public:
    Room();
    // Deletes the subrooms.
    virtual ~Room();
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    void SetID(int id) { _id = id; }
    int GetID() const { return _id; }
    void SetCaption(const std::string& caption) { _caption = caption; }
    std::string GetCaption() const { return _caption; }
    // zpos: floor elevation in metres
    void SetZPos(double zpos) { _zPos = zpos; }
    double GetZPos() const { return _zPos; }
    void SetState(RoomState state) { _state = state; }
    RoomState GetState() const { return _state; }

    // Appends a subroom and takes ownership.
    void AddSubRoom(std::unique_ptr<SubRoom> subroom);
    int GetNumberOfSubRooms() const;
    const std::vector<SubRoom*>& GetAllSubRooms() const { return _subRooms; }
    // index: position in this room, 0 <= index < number of subrooms, else the process ends.
    SubRoom* GetSubRoom(int index) const;
    // id: unique line id of a transition touching the room
    void AddTransitionID(int id);
    const std::vector<int>& GetAllTransitionsIDs() const { return _transitionIDs; }

private:
    int _id;                          // room id, -1 until set
    RoomState _state;                 // from the traffic file
    std::string _caption;             // name
    double _zPos;                     // floor elevation, metres
    std::vector<std::unique_ptr<SubRoom>> _ownedSubRooms; // owned
    std::vector<SubRoom*> _subRooms;  // the same subrooms, not owning
    std::vector<int> _transitionIDs;  // unique ids, in load order
};

#endif
