#ifndef ZEN_MODEL_EULERSOLVERLC_H
#define ZEN_MODEL_EULERSOLVERLC_H

#include "model/ODESolver.h"

// Hands the whole step to the force model's linked-cell entry.
class EulerSolverLC : public ODESolver {
public:
    // model: not owned, must outlive the solver.
    explicit EulerSolverLC(ForceModel* model);
    void solveODE(double t, double tNext, Building* building) const override;
};

#endif
