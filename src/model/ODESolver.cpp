/*
 * Walks the rooms in list order and makes at most one force request per call, for the first
 * subroom with pedestrians; an empty building makes none.
 */
#include "model/ODESolver.h"

#include <vector>

#include "building/Building.h"
#include "geometry/Point.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "model/ForceModel.h"

ODESolver::ODESolver(ForceModel* model) : _model(model) {}

ODESolver::~ODESolver() = default;

void ODESolver::ForcesOfFirstOccupiedSubRoom(double t, Building* building) const
{
    const std::vector<Room*>& rooms = building->GetAllRooms();
    for (size_t r = 0; r < rooms.size(); ++r) {
        for (SubRoom* subroom : rooms[r]->GetAllSubRooms()) {
            if (subroom->GetNumberOfPedestrians() == 0)
                continue;
            std::vector<Point> forces;
            // The room goes in as its position in the list, the subroom as its own ID.
            _model->CalculateForce(t, forces, building, static_cast<int>(r),
                                   subroom->GetSubRoomID());
            return;
        }
    }
}
