#ifndef ZEN_MATH_GCFMMODEL_H
#define ZEN_MATH_GCFMMODEL_H

#include <string>
#include <vector>

#include "geometry/JEllipse.h"
#include "math/ForceModel.h"

class Building;
class DirectionStrategy;
class Line;
class Pedestrian;
class Point;
class SubRoom;

// Generalized centrifugal force model: velocity-dependent ellipses driven towards their target
// and repelled by nearby pedestrians, walls, obstacle walls and closed or foreign transitions.
class GCFMModel : public ForceModel {
public:
    // dir: target-point strategy (not owned, must outlive the model); nuPed, nuWall: repulsion
    // strengths (>= 0); distEffMaxPed, distEffMaxWall: interaction cut-offs of the effective
    // distance (metres, > 0); intpWidthPed, intpWidthWall: half-widths of the interpolation bands
    // (metres, > 0); maxFPed: cap factor of the pedestrian repulsion; maxFWall: cap of the wall
    // repulsion.
    GCFMModel(DirectionStrategy* dir, double nuPed, double nuWall, double distEffMaxPed,
              double distEffMaxWall, double intpWidthPed, double intpWidthWall, double maxFPed,
              double maxFWall);
    ~GCFMModel() override;

    DirectionStrategy* GetDirection() const { return _direction; }
    double GetNuPed() const { return _nuPed; }
    double GetNuWall() const { return _nuWall; }
    double GetIntpWidthPed() const { return _intpWidthPed; }
    double GetIntpWidthWall() const { return _intpWidthWall; }
    double GetMaxFPed() const { return _maxFPed; }
    double GetMaxFWall() const { return _maxFWall; }
    double GetDistEffMaxPed() const { return _distEffMaxPed; }
    double GetDistEffMaxWall() const { return _distEffMaxWall; }

    std::string writeParameter() const override;
    // Not supported by this model: ends the process.
    void CalculateForce(double time, std::vector<Point>& forces, Building* building, int roomID,
                        int subroomID) const override;
    // Forces from the state at t for all pedestrians, then the semi-implicit Euler update.
    void CalculateForceLC(double t, double tNext, Building* building) const override;

    // Repulsion on p1 from p2 (carries p1's mass).
    Point ForceRepPed(Pedestrian* p1, Pedestrian* p2) const;
    // Repulsion on p from the fixed wall point x; l: boundary correction of the ellipse (metres);
    // vn: velocity component across the wall (m/s, >= 0).
    Point ForceRepStatPoint(Pedestrian* p, const Point& x, double l, double vn) const;
    // Magnitude law of the wall repulsion along the unit vector e. v0: desired speed (m/s);
    // K: cosine of the angle between velocity and e (0..1); vn: normal speed (m/s); d: distance
    // centre to wall point (metres); r: ellipse radius towards the point (metres); l: boundary
    // correction (metres).
    Point ForceInterpolation(double v0, double K, const Point& e, double vn, double d, double r,
                             double l) const;
    // Repulsion on p from one wall segment (walls, obstacle walls and transitions).
    Point ForceRepWall(Pedestrian* p, const Line& l) const;
    // Sum of the segment forces of the subroom's walls, obstacle walls and repelling transitions.
    Point ForceRepRoom(Pedestrian* p, SubRoom* subroom) const;
    // Sum of the repulsions of p's grid neighbours in its own or a directly connected subroom.
    Point ForceRepPeds(Pedestrian* p, SubRoom* subroom, Building* building) const;

private:
    // What the step keeps of one pedestrian; filled once per step from the frozen state at t.
    struct StepEntry {
        const Pedestrian* owner = nullptr; // not owned; null for an index without pedestrian
        JEllipse::Shape shape;
        int uniqueRoomID = 0;
    };
    // The step's entries by pedestrian index id - 1.
    using StepTable = std::vector<StepEntry>;

    // First phase of the step: the accelerations (m/s^2) of all pedestrians from the state at t.
    void ComputeAccelerations(double t, Building* building, std::vector<Point>& accelerations) const;
    // Fills table for the given pedestrians.
    static void CollectEntries(const std::vector<Pedestrian*>& peds, StepTable& table);
    // The entry of p in table (which may be null); null when p has none.
    static const StepEntry* EntryOf(const Pedestrian* p, const StepTable* table);
    // The repulsion on p1 at deep overlaps (negative: away from the other), for the approach
    // factor K and the outer end smax (metres) of the inner band: maxFPed times the force at
    // smax without the relative speed.
    double DeepOverlapCap(const Pedestrian* p1, double K, double smax) const;
    // Unit vector from p1's centre towards p2's, distCentres (metres) apart; for centres closer
    // than a micrometre, the x axis from the lower id towards the higher one.
    static Point RepulsionDirection(const Pedestrian* p1, const Pedestrian* p2, double distCentres);
    // ForceRepPed with the shapes of both ellipses given.
    Point ForceRepPed(Pedestrian* p1, const JEllipse::Shape& s1, Pedestrian* p2,
                      const JEllipse::Shape& s2) const;
    // ForceRepPeds with the step's table (may be null) and a scratch list for the neighbours
    // (its contents are replaced).
    Point ForceRepPeds(Pedestrian* p, const JEllipse::Shape& ownShape, SubRoom* subroom,
                       Building* building, const StepTable* table,
                       std::vector<Pedestrian*>& neighbours) const;
    // ForceRepRoom and ForceRepWall with p's shape given; reach: RadiusBound of p (metres).
    Point ForceRepRoom(Pedestrian* p, const JEllipse::Shape& ownShape, SubRoom* subroom) const;
    Point ForceRepWall(Pedestrian* p, const JEllipse::Shape& ownShape, double reach,
                       const Line& l) const;
    // An upper bound (metres) of every radius r that StatPointGeometry computes for p, rounding
    // included; NaN or infinite when p's ellipse is not finite.
    static double RadiusBound(const Pedestrian* p, const JEllipse::Shape& ownShape);
    // The part of ForceRepStatPoint that does not depend on l and vn: false when the force is
    // zero (also when the point is beyond the cut-off even for the largest radius, reach);
    // otherwise e (unit vector towards x), K, d (metres) and r (metres) for ForceInterpolation.
    bool StatPointGeometry(Pedestrian* p, const JEllipse::Shape& ownShape, double reach,
                           const Point& x, Point& e, double& K, double& d, double& r) const;
    // Second phase: move every pedestrian with its acceleration over dt (s).
    void Integrate(double dt, Building* building, const std::vector<Point>& accelerations) const;
    // The end of p's move to `to` (metres) kept on the walkable side of its subroom's walls,
    // obstacle walls and closed transitions (WallCollision); v (m/s) loses its component into a
    // barrier that stopped the move. Reads only p and the geometry.
    static Point StopAtWalls(const Pedestrian* p, Building* building, const Point& to, Point& v);
    // Before the step: every pedestrian faster than its desired speed + 0.5 m/s is reported and
    // scheduled for removal (not evacuated); the run goes on. Serial, before both phases.
    void RemoveTooFast(double t, Building* building) const;

    DirectionStrategy* _direction;  // not owned
    double _nuPed;
    double _nuWall;
    double _intpWidthPed;    // metres
    double _intpWidthWall;   // metres
    double _maxFPed;
    double _maxFWall;
    double _distEffMaxPed;   // metres
    double _distEffMaxWall;  // metres
};

#endif
