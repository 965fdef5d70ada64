#ifndef ZEN_MODEL_FORCEMODEL_H
#define ZEN_MODEL_FORCEMODEL_H

#include <string>
#include <vector>

class Building;
class Point;

// Interface of a force model: computes the accelerations of the pedestrians of a building.
class ForceModel {
public:
    virtual ~ForceModel();
    // Forces on the pedestrians of one subroom at time (s); roomID, subroomID: positions.
    virtual void CalculateForce(double time, std::vector<Point>& forces, Building* building,
                                int roomID, int subroomID) const = 0;
    // One complete time step from t to tNext (s, tNext > t) for every pedestrian of the building.
    virtual void CalculateForceLC(double t, double tNext, Building* building) const = 0;
    // The model's parameters as text for the log.
    virtual std::string writeParameter() const = 0;
    // The most threads one step has run on so far (at least 1).
    virtual int GetThreadsUsed() const { return 1; }
};

#endif
