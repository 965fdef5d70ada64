/*
 * Stores the force model pointer it is given, without checking it.
 */
#include "math/ODESolver.h"

ODESolver::ODESolver(ForceModel* model) : _model(model) {}

ODESolver::~ODESolver() = default;
