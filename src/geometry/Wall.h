#ifndef ZEN_GEOMETRY_WALL_H
#define ZEN_GEOMETRY_WALL_H

#include <string>

#include "geometry/Line.h"

// A wall segment of a subroom or an obstacle.
class Wall : public Line {
public:
    Wall();
    // p1, p2: end points in metres
    Wall(const Point& p1, const Point& p2);
    Wall(const Wall& orig);
    Wall& operator=(const Wall& orig) = default;
    ~Wall() override;

    // Wall element of the trajectory geometry, without colour.
    std::string Write() const override;
};

#endif
