/*
 * Delegates the step to the base class's subroom scan; tNext plays no part.
 */
#include "model/VelocityVerletSolver.h"

VelocityVerletSolver::VelocityVerletSolver(ForceModel* model) : ODESolver(model) {}

void VelocityVerletSolver::solveODE(double t, double /*tNext*/, Building* building) const
{
    ForcesOfFirstOccupiedSubRoom(t, building);
}
