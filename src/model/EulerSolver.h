#ifndef ZEN_MODEL_EULERSOLVER_H
#define ZEN_MODEL_EULERSOLVER_H

#include "model/ODESolver.h"

// Asks the force model for the forces subroom by subroom.
class EulerSolver : public ODESolver {
public:
    // model: not owned, must outlive the solver.
    explicit EulerSolver(ForceModel* model);
    void solveODE(double t, double tNext, Building* building) const override;
};

#endif
