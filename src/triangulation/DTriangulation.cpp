/*
 * Turns an outer ring and its holes into counter-clockwise triangles. The setters only store
 * rings; Triangulate does the work and the checks. It maps every ring point to an index in one
 * shared point set, inserts the points and then the ring edges into a CGAL constrained
 * triangulation, and floods the faces with a nesting level that tells inside from outside. The
 * point index travels as vertex info, so the result is read back as input points. A final count of
 * the triangles catches shapes that got through the earlier steps.
 */
#include "triangulation/DTriangulation.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <map>
#include <utility>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Constrained_triangulation_face_base_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include "base/FatalError.h"
#include "geometry/PolygonTools.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
// Vertex info: index of the input point; face info: nesting level (-1 until visited).
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<int, Kernel>;
using FaceInfoBase = CGAL::Triangulation_face_base_with_info_2<int, Kernel>;
using FaceBase = CGAL::Constrained_triangulation_face_base_2<Kernel, FaceInfoBase>;
using Tds = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
// Any intersection of constraints throws: the triangulation never adds a point of its own.
using CDT = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::No_constraint_intersection_tag>;

// Points closer than this in both coordinates are one point (as Point::operator==).
const double kMergeDistance = 0.001;

// The distinct input points; a point within kMergeDistance of an earlier one maps to it.
class PointSet {
public:
    // Looks in the 3 by 3 cells around the point and returns the index of a match, or appends the
    // point as a new entry. The search stops at the first cell with a match and takes the lowest
    // index there. Indices stay valid because points are never removed or reordered.
    int Index(const Point& p)
    {
        const long long cx = Cell(p.GetX());
        const long long cy = Cell(p.GetY());
        // A match lies at most one cell away in each direction.
        int found = -1;
        for (long long dx = -1; dx <= 1 && found < 0; ++dx) {
            for (long long dy = -1; dy <= 1 && found < 0; ++dy) {
                const auto cell = _cells.find({cx + dx, cy + dy});
                if (cell == _cells.end())
                    continue;
                for (const int i : cell->second) {
                    if (_points[i] == p && (found < 0 || i < found))
                        found = i;
                }
            }
        }
        if (found >= 0)
            return found;
        _points.push_back(p);
        _cells[{cx, cy}].push_back(static_cast<int>(_points.size()) - 1);
        return static_cast<int>(_points.size()) - 1;
    }
    const std::vector<Point>& Points() const { return _points; }

private:
    // Grid cell of a finite coordinate; far-away coordinates share the outermost cells.
    static long long Cell(double v)
    {
        // Floor, not truncation, keeps the cells equally wide around zero: -0.0005 gives cell -1.
        // The clamp comes before the cast because converting a double outside the range of long
        // long is undefined; 1e18 also leaves room for the cell offsets of the search.
        const double cell = std::floor(v / kMergeDistance);
        return static_cast<long long>(std::max(-1e18, std::min(1e18, cell)));
    }

    std::vector<Point> _points;
    std::map<std::pair<long long, long long>, std::vector<int>> _cells;
};

// Indices of a ring's points with repeated neighbours (also last against first) dropped.
std::vector<int> CleanRing(const std::vector<Point>& ring, PointSet& points, const char* what)
{
    std::vector<int> indices;
    for (const Point& p : ring) {
        if (!std::isfinite(p.GetX()) || !std::isfinite(p.GetY()))
            Fatal("ERROR: \tDTriangulation: the %s has a point that is not finite", what);
        const int i = points.Index(p);
        if (indices.empty() || indices.back() != i)
            indices.push_back(i);
    }
    // A ring A, A, B, C, A has become A, B, C, A by now, and this drops the closing A. The size
    // guard leaves one index when all points coincide, which the next check rejects.
    while (indices.size() > 1 && indices.front() == indices.back())
        indices.pop_back();
    if (indices.size() < 3)
        Fatal("ERROR: \tDTriangulation: the %s has fewer than 3 distinct points", what);
    return indices;
}

// Nesting level of every face: 0 outside everything, +1 across each constrained edge. Faces of
// odd level are inside the outer polygon and outside every hole.
void MarkDomains(CDT& cdt)
{
    for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f)
        f->info() = -1;
    // The inner queue spreads one level through unconstrained edges; this outer one holds the
    // faces across constrained edges for later. First in, first out finishes each level before the
    // next. For a square with one hole the outside gets 0, the area between gets 1 and the hole 2.
    std::deque<std::pair<CDT::Face_handle, int>> borders{{cdt.infinite_face(), 0}};
    while (!borders.empty()) {
        const auto [start, level] = borders.front();
        borders.pop_front();
        // A region can be queued once per border edge; later entries find it already marked.
        if (start->info() != -1)
            continue;
        std::deque<CDT::Face_handle> queue{start};
        while (!queue.empty()) {
            const CDT::Face_handle f = queue.front();
            queue.pop_front();
            if (f->info() != -1)
                continue;
            f->info() = level;
            for (int i = 0; i < 3; ++i) {
                const CDT::Face_handle n = f->neighbor(i);
                if (n->info() != -1)
                    continue;
                if (cdt.is_constrained(CDT::Edge(f, i)))
                    borders.emplace_back(n, level + 1);
                else
                    queue.push_back(n);
            }
        }
    }
}

} // namespace

struct DTriangulation::Impl {
    CDT cdt;
};

DTriangulation::DTriangulation() = default;

// Defined here, after Impl, because the unique_ptr can delete Impl only where its type is
// complete.
DTriangulation::~DTriangulation() = default;

void DTriangulation::SetOuterPolygone(const std::vector<Point>& polygon)
{
    _outerPolygon.insert(_outerPolygon.end(), polygon.begin(), polygon.end());
}

void DTriangulation::AddHole(const std::vector<Point>& hole)
{
    _holes.push_back(hole);
}

void DTriangulation::Triangulate()
{
    // Only the result is cleared; the stored rings stay, so a second call works on the same input
    // plus whatever was added since.
    _triangles.clear();
    PointSet points;
    std::vector<std::vector<int>> rings;
    rings.push_back(CleanRing(_outerPolygon, points, "outer polygon"));
    for (const std::vector<Point>& hole : _holes)
        rings.push_back(CleanRing(hole, points, "hole"));

    std::vector<Point> outline;
    for (const int i : rings.front())
        outline.push_back(points.Points()[i]);
    for (size_t h = 1; h < rings.size(); ++h) {
        for (const int i : rings[h]) {
            if (!IsInPolygon(outline, points.Points()[i]))
                Fatal("ERROR: \tDTriangulation: hole %zu has the point (%f, %f) outside the outer "
                      "polygon",
                      h - 1, points.Points()[i].GetX(), points.Points()[i].GetY());
        }
    }

    _impl = std::make_unique<Impl>();
    CDT& cdt = _impl->cdt;
    std::vector<CDT::Vertex_handle> vertices;
    size_t corners = 0;
    try {
        // All points go in before any constraint, so vertices[i] belongs to point i and each ring
        // edge joins two existing vertices.
        for (size_t i = 0; i < points.Points().size(); ++i) {
            const Point& p = points.Points()[i];
            vertices.push_back(cdt.insert(CDT::Point(p.GetX(), p.GetY())));
            vertices.back()->info() = static_cast<int>(i);
        }
        for (const std::vector<int>& ring : rings) {
            for (size_t k = 0; k < ring.size(); ++k)
                cdt.insert_constraint(vertices[ring[k]], vertices[ring[(k + 1) % ring.size()]]);
            corners += ring.size();
        }
    } catch (const std::exception& e) {
        Fatal("ERROR: \tDTriangulation: the outline or a hole intersects itself or another "
              "boundary (%s)",
              e.what());
    }
    MarkDomains(cdt);

    // Corner indices, each triangle starting at its smallest index (orientation kept), sorted:
    // an order that depends on the input only.
    std::vector<std::array<int, 3>> found;
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
        if (f->info() % 2 != 1)
            continue;
        std::array<int, 3> t{f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()};
        if (CGAL::orientation(f->vertex(0)->point(), f->vertex(1)->point(), f->vertex(2)->point()) !=
            CGAL::LEFT_TURN)
            std::swap(t[1], t[2]);
        // For example {5, 2, 9} becomes {2, 9, 5}; rotating, unlike swapping, keeps the
        // orientation.
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        found.push_back(t);
    }
    std::sort(found.begin(), found.end());

    // A square with a square hole has 8 corners in 2 rings: 8 - 2 + 2 * 1 = 8 triangles. The
    // subtraction cannot wrap, as every ring has at least 3 indices.
    const size_t expected = corners - 2 + 2 * (rings.size() - 1);
    if (found.size() != expected)
        Fatal("ERROR: \tDTriangulation: %zu triangles instead of %zu: the outline is not a simple "
              "polygon, or a hole touches it or another hole",
              found.size(), expected);
    for (const std::array<int, 3>& t : found)
        _triangles.push_back({points.Points()[t[0]], points.Points()[t[1]], points.Points()[t[2]]});
}
