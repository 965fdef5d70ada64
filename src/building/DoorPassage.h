#ifndef ZEN_BUILDING_DOORPASSAGE_H
#define ZEN_BUILDING_DOORPASSAGE_H

class Crossing;
class Pedestrian;
class SubRoom;

// Which door a pedestrian went through when the building update finds it outside its subroom.
// Walls, obstacle walls and closed transitions stop every move (see WallCollision), so a
// pedestrian outside its subroom has passed one of the subroom's open doors: normally the door it
// was heading for, sometimes another one it was pushed through. Only when no open door is near
// does the update treat it as lost.
class DoorPassage {
public:
    // Pedestrians up to this far (metres) from a door count as having passed it.
    static constexpr double kReach = 0.5;

    // The open door of the subroom that the pedestrian outside it passed: its exit line when that is an open crossing or transition
    // within kReach, else the nearest open door of the subroom within kReach; null when there is
    // none. A closed transition is never passed.
    static Crossing* Passed(const SubRoom& subroom, const Pedestrian& ped);
};

#endif
