#ifndef ZEN_BUILDING_STAIR_H
#define ZEN_BUILDING_STAIR_H

#include <string>
#include <vector>

#include "building/NormalSubRoom.h"
#include "geometry/Point.h"

// A stair: a quadrilateral subroom with an upper and a lower end marker.
class Stair : public NormalSubRoom {
public:
    Stair();
    ~Stair() override;

    // Upper and lower end markers (metres).
    void SetUp(const Point& up) { _up = up; }
    const Point& GetUp() const { return _up; }
    void SetDown(const Point& down) { _down = down; }
    const Point& GetDown() const { return _down; }

    // Elevations (metres) of the floor at the up and down points, given in the geometry file or
    // taken from the floors the stair's end doors lead to (Floors::Assign).
    void SetEndElevations(double up, double down) { _zUp = up; _zDown = down; }
    // An end elevation written in the geometry file ("pz" of "up" or "down"); it is kept.
    void SetGivenUpElevation(double z) { _zUp = z; _upGiven = true; }
    void SetGivenDownElevation(double z) { _zDown = z; _downGiven = true; }
    bool IsUpElevationGiven() const { return _upGiven; }
    bool IsDownElevationGiven() const { return _downGiven; }
    double GetUpElevation() const { return _zUp; }
    double GetDownElevation() const { return _zDown; }
    // Weidmann (1993): mean horizontal speeds on stairs of 0.610 m/s up and 0.694 m/s down
    // against 1.34 m/s on the level. As factors of the level speed, every person keeps the
    // spread of its level speed on the stair.
    static constexpr double kDefaultUpFactor = 0.610 / 1.34;
    static constexpr double kDefaultDownFactor = 0.694 / 1.34;
    // Factors of the level desired speed on this stair, up and down (> 0); set from the
    // geometry file or for the run. A stair without them does not slow walkers.
    void SetSpeedFactors(double up, double down) { _upFactor = up; _downFactor = down; _slows = true; }
    bool SlowsWalkers() const { return _slows; }
    double GetUpFactor() const { return _upFactor; }
    double GetDownFactor() const { return _downFactor; }
    // Linear between the down and the up point along the line joining them, constant beyond.
    double GetFloorElevation(const Point& p) const override;
    // Walls, a sphere at the up point, the label; no obstacles.
    std::string WriteSubRoom() const override;
    void WriteToErrorLog(OutputHandler& log) const override;
    std::string WritePolyLine() const override;
    // Finds the four corners (collinear pieces merged) and widens the short sides by 0.01 at
    // both ends; fatal when the outline does not close or has not four corners.
    void ConvertLineToPoly(OutputHandler& log, const std::vector<Line*>& goals) override;
    // Inside when the feet of the perpendiculars lie within all four sides.
    bool IsInSubRoom(const Point& p) const override;
    using SubRoom::IsInSubRoom;

private:
    Point _up;   // upper end marker
    Point _down; // lower end marker
    double _zUp = 0.0;   // metres
    double _zDown = 0.0; // metres
    bool _upGiven = false;
    bool _slows = false;
    double _upFactor = 1.0;
    double _downFactor = 1.0;
    bool _downGiven = false;
};

#endif
