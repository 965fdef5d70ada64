#ifndef ZEN_TESTS_DYNAMICSWORLD_H
#define ZEN_TESTS_DYNAMICSWORLD_H

// Small helpers for tests of the pedestrian dynamics: a building from tests/data/dynamics, a
// router with fixed routes and pedestrians placed by hand.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "agent/Clock.h"
#include "building/Building.h"
#include "population/Population.h"
#include "routing/Rerouting.h"
#include "geometry/NavLine.h"
#include "geometry/Point.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "agent/Pedestrian.h"
#include "agent/Router.h"
#include "common/TestLog.h"

// Sends a pedestrian to a fixed line per unique subroom id (room id * 1000 + subroom id);
// no route (-1) in other subrooms and for refused pedestrian ids.
class FixedRouter : public Router {
public:
    FixedRouter() : Router(TestContext()) {}
    void SetRoute(int uniqueSubRoomID, NavLine* line) { _lines[uniqueSubRoomID] = line; }
    void Refuse(int pedID) { _refused.insert(pedID); }
    int FindExit(Pedestrian* p) override
    {
        const auto it = _lines.find(p->GetUniqueRoomID());
        if (it == _lines.end() || _refused.count(p->GetID()) > 0)
            return -1;
        p->SetExitIndex(it->second->GetUniqueID());
        p->SetExitLine(it->second);
        return it->second->GetUniqueID();
    }
    void Init(Building*) override {}

private:
    std::map<int, NavLine*> _lines; // lines not owned
    std::set<int> _refused;
};

// Loads a geometry of tests/data/dynamics, adds the room "outside" and builds the outlines.
inline std::unique_ptr<Building> LoadDynamicsBuilding(const std::string& name)
{
    auto building = std::make_unique<Building>(TestContext());
    building->LoadBuilding(std::string(ZEN_TEST_DATA) + "/dynamics/" + name);
    building->AddSurroundingRoom();
    building->InitGeometry();
    return building;
}

// A pedestrian standing at pos with velocity v in the subroom at the given positions (the
// population owns it); desired speed v0 (m/s).
inline Pedestrian* AddPedestrian(Building* building, Population& population, Router* router,
                                 int id, int room, int subroom, const Point& pos,
                                 const Point& v = Point(), double v0 = 1.34)
{
    auto owned = std::make_unique<Pedestrian>();
    Pedestrian* ped = owned.get();
    ped->SetID(id);
    ped->SetRoomID(room, building->GetRoom(room)->GetCaption());
    ped->SetSubRoomID(subroom);
    ped->SetPos(pos);
    ped->SetV(v);
    ped->SetV0Norm(v0);
    ped->SetRouter(router);
    population.Add(std::move(owned));
    population.Enter(*ped);
    population.ListMembers(*building);
    return ped;
}

// Before the run, as the simulation starts it: every pedestrian's time step dt (seconds), then
// the first routes.
inline void StartPedestrians(const Building& building, Population& population, double dt)
{
    population.SetTimeStep(dt);
    Rerouting::FirstRoutes(population, building);
}

// The update of the pedestrians after a step, as the simulation runs it: door crossings,
// rerouting, scheduled removals.
inline void UpdatePedestrians(const Building& building, Population& population)
{
    population.CrossDoors(building);
    Rerouting::Reroute(population, building, TheTestLog());
    population.RemoveScheduled(building);
}

// A clock of time step dt (seconds) at the start of its first step.
inline Clock FirstStepClock(double dt)
{
    Clock clock(dt);
    clock.Advance();
    return clock;
}

// Turns a pedestrian's body into a circle of the given radius (metres) at every speed.
inline void MakeCircle(Pedestrian* ped, double radius)
{
    JEllipse e = ped->GetEllipse();
    e.SetAmin(radius);
    e.SetAv(0.0);
    e.SetBmin(radius);
    e.SetBmax(radius);
    ped->SetEllipse(e);
}

#endif
