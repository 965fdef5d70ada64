#ifndef ZEN_ROUTING_NAVMESH_H
#define ZEN_ROUTING_NAVMESH_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "geometry/Point.h"

class Building;
class RunContext;

// Navigation mesh of a building: convex cells (nodes) tiling the walkable area and the open area
// around it, the sides shared by two cells (portals), the sides nobody crosses (obstacles) and
// the corner points (vertices). Every id is the record's position in its list.
class NavMesh {
public:
    // A corner point.
    struct JVertex {
        Point pPos; // metres
        int id = -1;
    };

    // A portal: a side shared by two cells (or an exit before the open area is added).
    struct JEdge {
        int id = -1;
        JVertex pStart;
        JVertex pEnd;
        int pNode0 = -1; // cell on one side, -1: none
        int pNode1 = -1; // cell on the other side, -1: none
    };

    // A side that cannot be crossed: a wall or a closed door.
    struct JObstacle {
        int id = -1;
        JVertex pStart;
        JVertex pEnd;
        int pNode0 = -1; // the cell it bounds
        int pNode1 = -1; // always -1
    };

    // A convex cell with the plane of its floor.
    struct JNode {
        std::string pGroup; // room caption, "seats" or "outside"
        Point pCentroid;    // metres
        int id = -1;
        std::vector<JVertex> pHull;   // corners in polygon order
        std::vector<int> pObstacles;  // obstacle ids
        std::vector<int> pPortals;    // portal ids
        double pNormalVec[3] = {0.0, 0.0, 0.0}; // floor height z = a*x + b*y + c (metres)

        // All corners turn the same way; corners with a turn below 0.001 count either way.
        bool IsConvex() const;
    };

    // context: where the mesh reports its progress and problems; building: loaded with its
    // outlines built (both not owned, must outlive the mesh).
    NavMesh(RunContext& context, Building* building);
    virtual ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Builds the whole mesh: planes, one cell per subroom, convex cells, the open area, checks,
    // cells sorted by group. Any inconsistency is a fatal error.
    void BuildNavMesh();

    // Each Add takes the record and returns its new id; when an equal one exists it returns -1
    // and the record is dropped. AddNode treats an equal node as a fatal error.
    int AddVertex(std::unique_ptr<JVertex> v);
    int AddEdge(std::unique_ptr<JEdge> e);
    int AddObst(std::unique_ptr<JObstacle> o);
    int AddNode(std::unique_ptr<JNode> node);
    // The vertex at that position, created when there is none.
    const JVertex& GetVertex(const Point& p);
    // Id of the first portal (obstacle) with these two ends in either order, else -1.
    int IsPortal(const Point& a, const Point& b) const;
    int IsObstacle(const Point& a, const Point& b) const;

    // Steps of the build.
    void ComputePlanesEquation();
    void ComputeStairsEquation();
    void Convexify();
    // Splits the cell with that id into triangles; the last cell takes its place and id.
    void Triangulate(int nodeId);
    void Finalize();
    void UpdateNodes();
    void UpdateEdges();
    void Test();

    // The mesh in the ".nav" text format; a file that cannot be written is a fatal error.
    void WriteToFile(const std::string& fileName) const;
    // The mesh's walls and doors in the trajectory viewer's geometry format.
    void WriteToFileGlance(const std::string& fileName) const;

    // One record on standard output, for diagnosis.
    void DumpEdge(int id) const;
    void DumpNode(int id) const;
    void DumpObstacle(int id) const;

    // The records, each at the position of its id.
    const std::vector<std::unique_ptr<JVertex>>& GetVertices() const { return pVertices; }
    const std::vector<std::unique_ptr<JEdge>>& GetEdges() const { return pEdges; }
    const std::vector<std::unique_ptr<JObstacle>>& GetObst() const { return pObst; }
    const std::vector<std::unique_ptr<JNode>>& GetNodes() const { return pNodes; }

private:
    // Node id of the subroom with that uid; -1 for the room "outside".
    int NodeOfSubroom(int uid) const;
    // Portal or obstacle records of the sides of a new triangle cell.
    void ClassifySides(JNode* triangle, bool keepObstacleNodes);
    // Every obstacle listed by a cell but bounding none gets that cell.
    void AdoptObstacles();

    // Records held by pointer, so that a record stays where it is while its list grows.
    std::vector<std::unique_ptr<JVertex>> pVertices;
    std::vector<std::unique_ptr<JEdge>> pEdges;
    std::vector<std::unique_ptr<JObstacle>> pObst;
    std::vector<std::unique_ptr<JNode>> pNodes;
    RunContext& _context; // not owned
    Building* _building;  // not owned
    std::map<int, int> _subroomNodes;   // subroom uid -> node id before sorting
};

#endif
