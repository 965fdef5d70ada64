/*
 * Evaluates forces at the step's start time t; tNext is unused.
 */
#include "model/EulerSolver.h"

EulerSolver::EulerSolver(ForceModel* model) : ODESolver(model) {}

void EulerSolver::solveODE(double t, double /*tNext*/, Building* building) const
{
    ForcesOfFirstOccupiedSubRoom(t, building);
}
