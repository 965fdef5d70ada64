/*
 * Times how long each pedestrian stays near an anchor point and warns once when that lasts too
 * long although its target is in sight. Check compares the position with the state that Find
 * returns, restarts the clock on movement and runs the sight tests only when the time is up.
 * States persist between calls in a vector or a hash map, chosen by Insert, so now must not run
 * backwards from one call to the next.
 */
#include "driver/StandStillWatch.h"

#include <algorithm>

#include "agent/Pedestrian.h"
#include "base/OutputHandler.h"
#include "building/Building.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "population/Population.h"
#include "geometry/Line.h"
#include "geometry/NavLine.h"

namespace {

// A body closer than this (metres) to the sight line hides what lies behind it.
constexpr double kBodyRadius = 0.3;

bool HiddenByOthers(const SubRoomIndex::Members& sub, const Pedestrian& ped, const Point& aim)
{
    const Line sight(ped.GetPos(), aim);
    for (const Pedestrian* other : sub)
        if (other != &ped && sight.DistTo(other->GetPos()) < kBodyRadius)
            return true;
    return false;
}

} // namespace

StandStillWatch::State* StandStillWatch::Find(int id)
{
    // A slot counts only once known is set, since resize also creates slots for smaller ids not
    // met yet.
    if (id >= 0 && static_cast<size_t>(id) < _byId.size() && _byId[static_cast<size_t>(id)].known)
        return &_byId[static_cast<size_t>(id)];
    const auto found = _sparse.find(id);
    return found == _sparse.end() ? nullptr : &found->second;
}

StandStillWatch::State& StandStillWatch::Insert(int id, size_t crowd)
{
    if (State* state = Find(id))
        return *state;
    // With a crowd of 100, ids up to 1223 go to the vector and larger or negative ones to the map.
    // As Find ran first, an id keeps its place when a changed crowd moves this limit.
    if (id >= 0 && static_cast<size_t>(id) < 2 * crowd + 1024) {
        const size_t size = static_cast<size_t>(id) + 1;
        if (size > _byId.size()) {
            // Room for the whole crowd at once: ids 1..n are met in ascending order.
            if (size > _byId.capacity())
                _byId.reserve(std::max(size, crowd + 1));
            _byId.resize(size);
        }
        State& state = _byId[static_cast<size_t>(id)];
        state.known = true;
        return state;
    }
    return _sparse[id];
}

void StandStillWatch::Check(OutputHandler& log, const Building& building, const Population& population, double now)
{
    const size_t crowd = population.GetAll().size();
    for (const std::unique_ptr<Pedestrian>& owned : population.GetAll()) {
        Pedestrian* ped = owned.get();
        const Point& pos = ped->GetPos();
        State* found = Find(ped->GetID());
        // Restarting the clock on each check while the pedestrian waits means the 30 s begin when
        // the waiting ends.
        if (found == nullptr || ped->IsWaiting()) {
            State& fresh = Insert(ped->GetID(), crowd);
            fresh.anchor = pos;
            fresh.since = now;
            continue;
        }
        State& state = *found;
        if ((pos - state.anchor).Norm() > kBodyLength) {
            state.anchor = pos;
            state.since = now;
            continue;
        }
        if (state.warned || now - state.since < kTime)
            continue;
        const NavLine* target = ped->GetExitLine();
        if (target == nullptr || ped->GetRoomID() < 0 || ped->GetRoomID() >= building.GetNumberOfRooms())
            continue;
        const Room* room = building.GetRoom(ped->GetRoomID());
        if (ped->GetSubRoomID() < 0 || ped->GetSubRoomID() >= room->GetNumberOfSubRooms())
            continue;
        // 1 mm short of the target's centre, so the line itself does not hide it.
        const Point towards = target->GetCentre() - pos;
        // A target 5 m away gives an aim 4.999 m away. Within 1 mm the aim would fall behind the
        // pedestrian, so the wall test below is skipped.
        const Point aim = pos + towards.Normalized() * (towards.Norm() - 0.001);
        const SubRoom* sub = room->GetSubRoom(ped->GetSubRoomID());
        if (towards.Norm() > 0.001 && !sub->IsVisible(pos, aim, true))
            continue;
        // Looked at once a second: a pedestrian queueing behind others does not see its target
        // past their bodies, and waits for them.
        if (now - state.lastLook < 1.0)
            continue;
        // Set before the test, so that a blocked view is also retried only after a second.
        state.lastLook = now;
        if (HiddenByOthers(population.Members().Of(*sub), *ped, aim))
            continue;
        state.warned = true;
        ++_warnings;
        log.Write("WARNING: \tpedestrian [%d] has not moved more than %.2f m in %.0f s at (%.2f, %.2f) "
                   "while its target [%d] is in sight",
                   ped->GetID(), kBodyLength, now - state.since, pos.GetX(), pos.GetY(), ped->GetExitIndex());
    }
}
