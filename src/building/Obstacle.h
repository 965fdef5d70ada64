#ifndef ZEN_BUILDING_OBSTACLE_H
#define ZEN_BUILDING_OBSTACLE_H

#include <string>
#include <vector>

#include "geometry/Point.h"
#include "geometry/Wall.h"

class OutputHandler;

// A pillar or piece of furniture inside a subroom: a set of walls, closed or open.
// Owned by its subroom.
class Obstacle {
public:
    Obstacle();
    virtual ~Obstacle();

    void SetId(int id) { _id = id; }
    int GetId() const { return _id; }
    void SetCaption(const std::string& caption) { _caption = caption; }
    std::string GetCaption() const { return _caption; }
    // closed: 1 for a closed polygon, 0 for an open one (compared exactly)
    void SetClosed(double closed) { _isClosed = closed; }
    double GetClosed() const { return _isClosed; }
    // height: metres; stored only
    void SetHeight(double height) { _height = height; }
    double GetHeight() const { return _height; }

    void AddWall(const Wall& wall);
    const std::vector<Wall>& GetAllWalls() const { return _walls; }
    const std::vector<Point>& GetPolygon() const { return _polygon; }

    // Chains the walls into the outline (tolerance 0.03); an open obstacle is left alone,
    // an outline that does not close is fatal (throws FatalError).
    void ConvertLineToPoly(OutputHandler& log);
    // Point in the outline (quadrant winding count). Asked of an open obstacle, is fatal (throws FatalError);
    // an obstacle without outline contains nothing.
    bool Contains(const Point& p) const;
    // Walls and a label with the caption, as trajectory geometry text.
    std::string Write() const;

private:
    double _isClosed;           // 1 closed, 0 open
    double _height;             // metres, not used by the simulation
    int _id;                    // obstacle id, -1 until set
    std::string _caption;       // label text
    std::vector<Wall> _walls;   // in file order
    std::vector<Point> _polygon; // outline, built by ConvertLineToPoly
};

#endif
