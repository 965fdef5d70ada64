#ifndef ZEN_MODEL_ODESOLVER_H
#define ZEN_MODEL_ODESOLVER_H

class Building;
class ForceModel;

// Advances all pedestrians of a building by one time step.
class ODESolver {
public:
    // model: not owned, must outlive the solver.
    explicit ODESolver(ForceModel* model);
    virtual ~ODESolver();
    // One step from t to tNext (s).
    virtual void solveODE(double t, double tNext, Building* building) const = 0;
    ForceModel* GetModel() const { return _model; }

protected:
    // Asks the model for the forces of the first subroom that holds a pedestrian.
    void ForcesOfFirstOccupiedSubRoom(double t, Building* building) const;

private:
    ForceModel* _model;  // not owned
};

#endif
