/*
 * Finds the door a pedestrian has gone through by distance, trying its own exit line before the
 * other doors of the subroom.
 */
#include "geometry/DoorPassage.h"

#include "geometry/Crossing.h"
#include "geometry/SubRoom.h"
#include "geometry/Transition.h"
#include "pedestrian/Pedestrian.h"

Crossing* DoorPassage::Passed(const SubRoom& subroom, const Pedestrian& ped)
{
    const Point pos = ped.GetPos();
    // The cast gives null for an exit line that is not a door, such as a help line.
    Crossing* own = dynamic_cast<Crossing*>(ped.GetExitLine());
    if (own != nullptr && own->IsOpen() && own->DistTo(pos) <= kReach)
        return own;
    Crossing* nearest = nullptr;
    // Starting at kReach makes the limit part of the search. On equal distances the later door
    // wins, so a transition beats a crossing.
    double best = kReach;
    for (Crossing* crossing : subroom.GetAllCrossings())
        if (crossing->DistTo(pos) <= best) {
            best = crossing->DistTo(pos);
            nearest = crossing;
        }
    for (Transition* transition : subroom.GetAllTransitions())
        if (transition->IsOpen() && transition->DistTo(pos) <= best) {
            best = transition->DistTo(pos);
            nearest = transition;
        }
    return nearest;
}
