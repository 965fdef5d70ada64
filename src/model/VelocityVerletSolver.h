#ifndef ZEN_MODEL_VELOCITYVERLETSOLVER_H
#define ZEN_MODEL_VELOCITYVERLETSOLVER_H

#include "model/ODESolver.h"

// Asks the force model for the forces subroom by subroom.
class VelocityVerletSolver : public ODESolver {
public:
    // model: not owned, must outlive the solver.
    explicit VelocityVerletSolver(ForceModel* model);
    void solveODE(double t, double tNext, Building* building) const override;
};

#endif
