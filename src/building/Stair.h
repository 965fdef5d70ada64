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
    // Linear between the down and the up point along the line joining them, constant beyond.
    double GetFloorElevation(const Point& p) const override;
    // Walls, a sphere at the up point, the label; no obstacles.
    std::string WriteSubRoom() const override;
    void WriteToErrorLog() const override;
    std::string WritePolyLine() const override;
    // Finds the four corners (collinear pieces merged) and widens the short sides by 0.01 at
    // both ends; fatal when the outline does not close or has not four corners.
    void ConvertLineToPoly(const std::vector<Line*>& goals) override;
    // Inside when the feet of the perpendiculars lie within all four sides.
    bool IsInSubRoom(const Point& p) const override;
    using SubRoom::IsInSubRoom;

private:
    Point _up;   // upper end marker
    Point _down; // lower end marker
    double _zUp = 0.0;   // metres
    double _zDown = 0.0; // metres
    bool _upGiven = false;
    bool _downGiven = false;
};

#endif
