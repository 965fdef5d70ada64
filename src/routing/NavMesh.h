#ifndef ZEN_ROUTING_NAVMESH_H
#define ZEN_ROUTING_NAVMESH_H

#include <map>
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
        // Ordering by group, byte-wise.
        bool operator()(const JNode* a, const JNode* b) const { return a->pGroup < b->pGroup; }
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

    // Each Add takes ownership and returns the new id, or -1 (the record is not taken) when an
    // equal one exists. AddNode treats an equal node as a fatal error.
    int AddVertex(JVertex* v);
    int AddEdge(JEdge* e);
    int AddObst(JObstacle* o);
    int AddNode(JNode* node);
    // The vertex at that position, created when there is none.
    JVertex* GetVertex(const Point& p);
    // Id of the first portal (obstacle) with these two ends in either order, else -1.
    int IsPortal(const Point& a, const Point& b) const;
    int IsObstacle(const Point& a, const Point& b) const;

    // Steps of the build.
    void ComputePlanesEquation();
    void ComputeStairsEquation();
    void Convexify();
    void Triangulate(JNode* node);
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

    const std::vector<JVertex*>& GetVertices() const { return pVertices; }
    const std::vector<JEdge*>& GetEdges() const { return pEdges; }
    const std::vector<JObstacle*>& GetObst() const { return pObst; }
    const std::vector<JNode*>& GetNodes() const { return pNodes; }

private:
    // Node id of the subroom with that uid; -1 for the room "outside".
    int NodeOfSubroom(int uid) const;
    // Portal or obstacle records of the sides of a new triangle cell.
    void ClassifySides(JNode* triangle, bool keepObstacleNodes);
    // Every obstacle listed by a cell but bounding none gets that cell.
    void AdoptObstacles();

    std::vector<JVertex*> pVertices; // owned
    std::vector<JEdge*> pEdges;      // owned
    std::vector<JObstacle*> pObst;   // owned
    std::vector<JNode*> pNodes;      // owned
    RunContext& _context;            // not owned
    Building* _building;             // not owned
    std::vector<JNode*> _triangleNodes; // cells made by triangulation (also in pNodes)
    std::map<int, int> _subroomNodes;   // subroom uid -> node id before sorting
};

#endif
