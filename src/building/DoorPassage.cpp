#include "building/DoorPassage.h"

#include "building/Crossing.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "agent/Pedestrian.h"

Crossing* DoorPassage::Passed(const SubRoom& subroom, const Pedestrian& ped)
{
    const Point pos = ped.GetPos();
    Crossing* own = dynamic_cast<Crossing*>(ped.GetExitLine());
    if (own != nullptr && own->IsOpen() && own->DistTo(pos) <= kReach)
        return own;
    Crossing* nearest = nullptr;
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
