#ifndef ZEN_TRIANGULATION_DTRIANGULATION_H
#define ZEN_TRIANGULATION_DTRIANGULATION_H

#include <array>
#include <memory>
#include <vector>

#include "geometry/Point.h"

// Constrained Delaunay triangulation of one simple polygon with holes, without Steiner points.
// Guarantees: every triangle corner is one of the input points (points within 0.001 m of an
// earlier one are merged into it before insertion), triangles are counter-clockwise, a valid
// polygon of n points with h holes gives n - 2 + 2h triangles, and the order of the triangles
// depends only on the input. Invalid input (a self-intersecting outline, intersecting
// constraints, a hole outside the outer polygon) is a fatal error.
class DTriangulation {
public:
    using Triangle = std::array<Point, 3>;

    DTriangulation();
    virtual ~DTriangulation();
    DTriangulation(const DTriangulation&) = delete;
    DTriangulation& operator=(const DTriangulation&) = delete;

    // Appends the points (metres, first point not repeated at the end) to the outer boundary.
    void SetOuterPolygone(const std::vector<Point>& polygon);
    // Adds one hole; it must lie inside the outer polygon without touching it.
    void AddHole(const std::vector<Point>& hole);
    // Triangulates the area inside the outer polygon and outside every hole.
    void Triangulate();
    // The triangles of the last Triangulate(); empty before.
    const std::vector<Triangle>& GetTriangles() const { return _triangles; }

private:
    std::vector<std::vector<Point>> _holes; // in the order added
    std::vector<Point> _outerPolygon;       // in the order given
    std::vector<Triangle> _triangles;       // result, counter-clockwise corners

    struct Impl;                 // the library triangulation
    std::unique_ptr<Impl> _impl; // owned; created by Triangulate
};

#endif
