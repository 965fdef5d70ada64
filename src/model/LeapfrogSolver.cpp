/*
 * Passes each step straight to the base class's subroom scan, ignoring tNext.
 */
#include "model/LeapfrogSolver.h"

LeapfrogSolver::LeapfrogSolver(ForceModel* model) : ODESolver(model) {}

void LeapfrogSolver::solveODE(double t, double /*tNext*/, Building* building) const
{
    ForcesOfFirstOccupiedSubRoom(t, building);
}
