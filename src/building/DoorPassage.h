#ifndef ZEN_BUILDING_DOORPASSAGE_H
#define ZEN_BUILDING_DOORPASSAGE_H

class Crossing;
class Pedestrian;
class SubRoom;
class Point;

// Which door a pedestrian went through when the building update finds it outside its subroom.
// Walls, obstacle walls and closed transitions stop every move (see WallCollision), so a
// pedestrian outside its subroom has passed one of the subroom's open doors: normally the door it
// was heading for, sometimes another one it was pushed through. Only when no open door is near
// does the update treat it as lost.
class DoorPassage {
public:
    // Pedestrians up to this far (metres) from a door count as having passed it.
    static constexpr double kReach = 0.5;

    // Whether the pedestrian counts as inside the subroom (SubRoom::IsInSubRoom(Pedestrian*));
    // when it stands inside the outline itself, its position is recorded as the start of the
    // path by which it will leave (Pedestrian::SetLastInside). Touches only this pedestrian.
    static bool Inside(const SubRoom& subroom, Pedestrian& ped);

    // The open door of the subroom that the pedestrian outside it passed: the first one that the
    // path from where it was last inside the outline to where it stands goes through, so that
    // beside a door's end it is the door actually crossed, not the one it was heading for. Without
    // such a path (none recorded, or it crosses no door): its exit line when that is an open
    // crossing or transition within kReach, else the nearest open door of the subroom within
    // kReach; null when there is none. A closed transition is never passed.
    static Crossing* Passed(const SubRoom& subroom, const Pedestrian& ped);

private:
    // The first open door of the subroom that the path from `from` to `to` (metres) goes
    // through (its end points included); own, if it is one of the first, wins a tie. Null when
    // the path crosses none.
    static Crossing* FirstCrossed(const SubRoom& subroom, const Point& from, const Point& to,
                                  const Crossing* own);
};

#endif
