/*
 * Forwards t, tNext and building unchanged, leaving the whole step to the force model.
 */
#include "model/EulerSolverLC.h"

#include "model/ForceModel.h"

EulerSolverLC::EulerSolverLC(ForceModel* model) : ODESolver(model) {}

void EulerSolverLC::solveODE(double t, double tNext, Building* building) const
{
    GetModel()->CalculateForceLC(t, tNext, building);
}
