#ifndef ZEN_MODEL_LEAPFROGSOLVER_H
#define ZEN_MODEL_LEAPFROGSOLVER_H

#include "model/ODESolver.h"

// Asks the force model for the forces subroom by subroom.
class LeapfrogSolver : public ODESolver {
public:
    // model: not owned, must outlive the solver.
    explicit LeapfrogSolver(ForceModel* model);
    void solveODE(double t, double tNext, Building* building) const override;
};

#endif
