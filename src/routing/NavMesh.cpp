/*
 * Builds a navigation mesh of convex cells from a building, joined by portals (open doors and the
 * sides between triangles) and bounded by obstacles (walls and closed doors). BuildNavMesh drives
 * the work: it computes floor planes, makes one cell per indoor subroom, splits the cells that are
 * not convex, triangulates the open area around the building, checks the result and renumbers the
 * cells by group. Vertices, portals and obstacles are shared lists that cells refer to by id, and
 * an id doubles as the index into its list. Portals and obstacles name their cells in return, so a
 * step that replaces a cell has to repair both directions. The writers and dump methods only read
 * the lists and expect a finished mesh.
 */
#include "routing/NavMesh.h"
#include "base/RunContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "building/Building.h"
#include "building/Crossing.h"
#include "geometry/Line.h"
#include "building/Room.h"
#include "building/Stair.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "geometry/Wall.h"
#include "triangulation/DTriangulation.h"

namespace {

const double kTan34 = 0.6745085168424267; // slope of an inclined stair
// Turns the sum of three corners into the centroid of a triangle.
const double kThird = 0.3333333333333333;

// Positive when b turns left of a, negative when it turns right, near zero when they are parallel;
// the orientation tests here rest on this sign.
double Det(const Point& a, const Point& b)
{
    return a.Det(b);
}

// Ends of a side with the point c on its right: (p1, p2) when det(p2 - p1, c - p1) < 0.
void OrientRight(const Point& p1, const Point& p2, const Point& c, Point& first, Point& second)
{
    // With p1 = (0, 0), p2 = (1, 0) and c = (0, -1) the determinant is 1 * -1 - 0 * 0 = -1, so the
    // order is kept. With c = (0, 1) it is 1 and the ends are swapped. A point c on the line
    // itself also gives the swapped order.
    if (Det(p2 - p1, c - p1) < 0) {
        first = p1;
        second = p2;
    } else {
        first = p2;
        second = p1;
    }
}

// std::unique drops only neighbouring repeats, so the sort has to come first.
void SortUnique(std::vector<int>& ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// Caption of the room that stands for the open area. Its subrooms get the node id -1 and no cell
// of their own; the triangles that fill the area later carry this text as their group.
const char* const kOutside = "outside";

} // namespace

// Convex means that all corners turn the same way. A corner whose determinant is below 0.001 in
// size is taken as straight and counts for both directions, so it cannot spoil either total. A
// counter-clockwise square with an extra point halfway along one side has n = 5, left = 4 + 1 = 5
// and right = 1, and is convex. An empty hull counts as convex too.
bool NavMesh::JNode::IsConvex() const
{
    const size_t n = pHull.size();
    if (n == 0)
        return true;
    size_t right = 0;
    size_t left = 0;
    for (size_t k = 0; k < n; ++k) {
        const Point& a = pHull[k].pPos;
        const Point& b = pHull[(k + 1) % n].pPos;
        const Point& c = pHull[(k + 2) % n].pPos;
        const double d = Det(b - a, c - b);
        if (std::fabs(d) < 0.001 || std::isnan(d)) {
            ++right;
            ++left;
        } else if (d < 0) {
            ++right;
        } else {
            ++left;
        }
    }
    return right == n || left == n;
}

NavMesh::NavMesh(RunContext& context, Building* building) : _context(context), _building(building) {}

NavMesh::~NavMesh() = default;

// Vertices are unique by position: a second one at the same place is discarded and -1 returned.
// Ids run from 0 without gaps because nothing is ever taken out of the list, and the mesh file
// relies on that, since it lists vertices without their ids.
int NavMesh::AddVertex(std::unique_ptr<JVertex> v)
{
    for (const auto& existing : pVertices)
        if (existing->pPos == v->pPos)
            return -1;
    v->id = pVertices.empty() ? 0 : pVertices.back()->id + 1;
    pVertices.push_back(std::move(v));
    return pVertices.back()->id;
}

// Finds the vertex at p or creates it. The vertices are held by pointer, so the reference stays
// valid when the list grows; portals, obstacles and hulls nevertheless store copies of the vertex
// with its id.
const NavMesh::JVertex& NavMesh::GetVertex(const Point& p)
{
    for (const auto& v : pVertices)
        if (v->pPos == p)
            return *v;
    auto v = std::make_unique<JVertex>();
    v->pPos = p;
    AddVertex(std::move(v));
    // No vertex matched above, so AddVertex cannot have refused this one and it is the last in the
    // list.
    return *pVertices.back();
}

// Id of the portal between a and b, or -1. The direction does not matter, because the two cells
// beside a portal may run along it in opposite directions.
int NavMesh::IsPortal(const Point& a, const Point& b) const
{
    for (const auto& e : pEdges) {
        if ((e->pStart.pPos == a && e->pEnd.pPos == b) || (e->pStart.pPos == b && e->pEnd.pPos == a))
            return e->id;
    }
    return -1;
}

int NavMesh::IsObstacle(const Point& a, const Point& b) const
{
    for (const auto& o : pObst) {
        if ((o->pStart.pPos == a && o->pEnd.pPos == b) || (o->pStart.pPos == b && o->pEnd.pPos == a))
            return o->id;
    }
    return -1;
}

// Refuses a portal whose two ends are already joined by one and returns -1; the caller then looks
// the existing id up with IsPortal. Portals are never removed, so id and index stay equal, which
// the direct indexing pEdges[id] depends on.
int NavMesh::AddEdge(std::unique_ptr<JEdge> e)
{
    if (IsPortal(e->pStart.pPos, e->pEnd.pPos) != -1)
        return -1;
    e->id = pEdges.empty() ? 0 : pEdges.back()->id + 1;
    pEdges.push_back(std::move(e));
    return pEdges.back()->id;
}

// Same contract as AddEdge, for obstacles. The two lists are checked separately, so one side can
// be both a portal and an obstacle.
int NavMesh::AddObst(std::unique_ptr<JObstacle> o)
{
    if (IsObstacle(o->pStart.pPos, o->pEnd.pPos) != -1)
        return -1;
    o->id = pObst.empty() ? 0 : pObst.back()->id + 1;
    pObst.push_back(std::move(o));
    return pObst.back()->id;
}

// The new id is one above that of the last node, which equals the index only while the ids in the
// list have no gaps; Triangulate takes care to keep it so. Two nodes with the same centroid,
// obstacles and portals are treated as a construction error, not merged.
int NavMesh::AddNode(std::unique_ptr<JNode> node)
{
    for (const auto& existing : pNodes) {
        if (existing->pCentroid == node->pCentroid && existing->pObstacles == node->pObstacles &&
            existing->pPortals == node->pPortals)
            Fatal("ERROR: \tNavMesh::AddNode(): a node equal to node %d at (%f, %f) is added twice",
                  existing->id, node->pCentroid.GetX(), node->pCentroid.GetY());
    }
    node->id = pNodes.empty() ? 0 : pNodes.back()->id + 1;
    pNodes.push_back(std::move(node));
    return pNodes.back()->id;
}

// Returns -1 for a subroom of the open area, which is a valid answer; only a uid missing from the
// map is fatal. The map has to be filled by BuildNavMesh first.
int NavMesh::NodeOfSubroom(int uid) const
{
    const auto found = _subroomNodes.find(uid);
    if (found == _subroomNodes.end())
        Fatal("ERROR: \tNavMesh: a door leads to a subroom (uid %d) that is not in the building", uid);
    return found->second;
}

// Planes are stored as three coefficients of z = A * x + B * y + C, so a level floor is (0, 0,
// height). A stair with fewer than five crossings gets such a level plane at the height of its
// room; the others get an inclined one derived from their foot side.
void NavMesh::ComputeStairsEquation()
{
    for (const Room* room : _building->GetAllRooms()) {
        for (SubRoom* subroom : room->GetAllSubRooms()) {
            if (dynamic_cast<Stair*>(subroom) == nullptr)
                continue;
            const double height = room->GetZPos();
            if (subroom->GetAllCrossings().size() < 5) {
                subroom->SetPlanEquation(0.0, 0.0, height);
                continue;
            }

            std::vector<Point> pts = subroom->GetPolygon();
            const size_t n = pts.size();
            if (n < 3)
                Fatal("ERROR: \tNavMesh: stair %d in room %d has %zu corners, its plane cannot be "
                      "computed",
                      subroom->GetSubRoomID(), subroom->GetRoomID(), n);
            if (std::fabs(Det(pts[1] - pts[0], pts[2] - pts[1])) > 0.001)
                std::reverse(pts.begin(), pts.end());

            const Point origin(0.0, 0.0);
            bool found = false;
            // The corners P1, P3 and P4 of the foot side's frame (P2 is not needed).
            Point p1, p3, p4;
            for (size_t k = 0; k < 4; ++k) {
                const Point& a = pts[k % n];
                const Point& b = pts[(k + 1) % n];
                const Point& c = pts[(k + 2) % n];
                const Point& d = pts[(k + 3) % n];
                // The foot is a side shorter than the one after it and nearer to the origin than
                // the side opposite. The search does not stop at a match, so if several sides
                // qualified the last would count.
                if ((a - b).Norm() < (c - b).Norm() &&
                    Line::ShortestPoint(a, b, origin).Norm() < Line::ShortestPoint(c, d, origin).Norm()) {
                    found = true;
                    // Either way p4 and p1 end up as the two ends of the foot and p3 as the far
                    // corner next to p4. Hence p1 - p4 runs along the foot and p3 - p4 up the
                    // flight.
                    if (Det(b - a, origin - a) > 0) {
                        p1 = b, p3 = d, p4 = a;
                    } else {
                        p1 = a, p3 = c, p4 = b;
                    }
                }
            }
            // Without a foot side the slope has no direction.
            if (!found)
                Fatal("ERROR: \tNavMesh: stair %d in room %d has no side that qualifies as its "
                      "foot, its plane cannot be computed",
                      subroom->GetSubRoomID(), subroom->GetRoomID());

            // The plane is spanned by u, level along the foot, and v, which rises by w over its
            // length; (nA, nB, nC) is their cross product. Take u = (2, 0), v = (0, 5) and a room
            // height of 3: w is about 3.37, so h is about -0.37, nA = 0, nB is about -6.75 and nC
            // = 10. That gives a slope of 0.67 in y, so the plane lies at h along the foot and
            // reaches 3 at the far end.
            const Point u = p1 - p4;
            const Point v = p3 - p4;
            const double length = v.Norm();
            const double w = length * kTan34;
            double h = height;
            // h is the height along the foot. For a flight shorter than 7.4 the room height is
            // that of the upper end, so the rise is taken off; for a longer one the room height is
            // that of the foot.
            if (length < 7.4)
                h -= w;
            const double nA = u.GetY() * w;
            const double nB = -u.GetX() * w;
            const double nC = u.GetX() * v.GetY() - u.GetY() * v.GetX();
            // nC is the divisor below. It vanishes when foot and flight are parallel, where no
            // plane of the form z = f(x, y) exists.
            if (nC == 0.0 || !std::isfinite(nC))
                Fatal("ERROR: \tNavMesh: stair %d in room %d is degenerate (zero normal), its plane "
                      "cannot be computed",
                      subroom->GetSubRoomID(), subroom->GetRoomID());
            subroom->SetPlanEquation(-nA / nC, -nB / nC,
                                     (p1.GetX() * nA + p1.GetY() * nB + h * nC) / nC);
        }
    }
}

// Stairs come first, because a level subroom next to a stair takes its height from that stair, at
// the centre of the door they share. A subroom without such a stair lies at the height of its
// room. The first stair found with a shared door decides.
void NavMesh::ComputePlanesEquation()
{
    ComputeStairsEquation();
    for (const Room* room : _building->GetAllRooms()) {
        for (SubRoom* subroom : room->GetAllSubRooms()) {
            if (dynamic_cast<Stair*>(subroom) != nullptr)
                continue;
            double h = room->GetZPos();
            bool found = false;
            for (const Room* other : _building->GetAllRooms()) {
                for (const SubRoom* stair : other->GetAllSubRooms()) {
                    // Once a height is found the remaining passes of both loops do nothing, which
                    // keeps the first match.
                    if (found || dynamic_cast<const Stair*>(stair) == nullptr ||
                        !subroom->IsDirectlyConnectedWith(stair))
                        continue;
                    const Line* door = nullptr;
                    // Crossings are tried before transitions, and the door is recognised by its
                    // unique id. A stair that is connected but shares no listed door leaves found
                    // unset, so the search goes on.
                    for (const Crossing* mine : subroom->GetAllCrossings())
                        for (const Crossing* theirs : stair->GetAllCrossings())
                            if (door == nullptr && mine->GetUniqueID() == theirs->GetUniqueID())
                                door = mine;
                    for (const Transition* mine : subroom->GetAllTransitions())
                        for (const Transition* theirs : stair->GetAllTransitions())
                            if (door == nullptr && mine->GetUniqueID() == theirs->GetUniqueID())
                                door = mine;
                    if (door != nullptr) {
                        h = stair->GetElevation(door->GetCentre());
                        found = true;
                    }
                }
            }
            subroom->SetPlanEquation(0.0, 0.0, h);
        }
    }
}

// Runs the whole construction, and its order matters. Convexify may replace cells, Finalize
// supplies the cells on the outer side of the exits, UpdateNodes needs the final hulls, and Test
// expects the portals to have both cells. Renumbering comes last because the steps before it use
// node ids as indices.
void NavMesh::BuildNavMesh()
{
    ComputePlanesEquation();

    // Node ids in the order the nodes are added; the uids themselves depend on what else was
    // built in the process and are never used as node ids.
    _subroomNodes.clear();
    // Ids are handed out before any node exists, since a door may lead to a subroom whose node is
    // added later. This loop and the next one therefore have to visit rooms and subrooms in the
    // same order; the check after AddNode stops the build when they differ.
    int next = 0;
    for (const Room* room : _building->GetAllRooms())
        for (const SubRoom* subroom : room->GetAllSubRooms())
            _subroomNodes[subroom->GetUID()] = room->GetCaption() == kOutside ? -1 : next++;

    for (const Room* room : _building->GetAllRooms()) {
        const bool outside = room->GetCaption() == kOutside;
        for (const SubRoom* subroom : room->GetAllSubRooms()) {
            const int nodeId = NodeOfSubroom(subroom->GetUID());
            for (const Point& p : subroom->GetPolygon())
                GetVertex(p);

            auto node = std::make_unique<JNode>();
            node->pGroup = room->GetCaption();
            node->pCentroid = subroom->GetCentroid();
            const double* plane = subroom->GetPlanEquation();
            std::copy(plane, plane + 3, node->pNormalVec);
            for (const Point& p : subroom->GetPolygon())
                node->pHull.push_back(GetVertex(p));

            // A side listed before (by the subroom on its other side) keeps its first record.
            JNode* const cell = node.get();
            // Both subrooms of a door list it. The first creates the portal, the second gets -1
            // from AddEdge and picks up the existing id, so the two cells refer to the same
            // record.
            auto addPortal = [this, cell](const Crossing* door, int node0, int node1) {
                auto e = std::make_unique<JEdge>();
                e->pStart = GetVertex(door->GetPoint1());
                e->pEnd = GetVertex(door->GetPoint2());
                e->pNode0 = node0;
                e->pNode1 = node1;
                int id = AddEdge(std::move(e));
                if (id == -1)
                    id = IsPortal(door->GetPoint1(), door->GetPoint2());
                cell->pPortals.push_back(id);
            };
            // The ends are ordered so that the given point lies on the right of the obstacle.
            // pNode1 stays -1 for good: an obstacle belongs to one cell only, even when two cells
            // list it.
            auto addObstacle = [this, cell](const Point& p1, const Point& p2, const Point& right,
                                            int node0) {
                auto o = std::make_unique<JObstacle>();
                Point first, second;
                OrientRight(p1, p2, right, first, second);
                o->pStart = GetVertex(first);
                o->pEnd = GetVertex(second);
                o->pNode0 = node0;
                o->pNode1 = -1;
                int id = AddObst(std::move(o));
                if (id == -1)
                    id = IsObstacle(p1, p2);
                cell->pObstacles.push_back(id);
            };

            for (const Crossing* crossing : subroom->GetAllCrossings()) {
                const SubRoom* s1 = crossing->GetSubRoom1();
                const SubRoom* s2 = crossing->GetSubRoom2();
                if (s1 == nullptr || s2 == nullptr || s1 == s2)
                    Fatal("ERROR: \tNavMesh: crossing %d does not join two different subrooms",
                          crossing->GetID());
                addPortal(crossing, NodeOfSubroom(s1->GetUID()), NodeOfSubroom(s2->GetUID()));
            }

            for (const Transition* transition : subroom->GetAllTransitions()) {
                // An exit may name its subroom on either side: the existing side comes first.
                const SubRoom* s1 = transition->GetSubRoom1();
                const SubRoom* s2 = transition->GetSubRoom2();
                // After the swap s1 is the existing side, and s2 is null for an exit. Its node1 is
                // then -1 until Finalize puts a triangle of the open area there.
                if (s1 == nullptr)
                    std::swap(s1, s2);
                if (s1 == nullptr || s1 == s2)
                    Fatal("ERROR: \tNavMesh: transition %d does not join two different subrooms",
                          transition->GetID());
                const int node0 = NodeOfSubroom(s1->GetUID());
                const int node1 = s2 != nullptr ? NodeOfSubroom(s2->GetUID()) : -1;
                // A closed door is entered as a wall, so no portal joins the cells on its two
                // sides. Both subrooms pass the centroid of s1, which makes the orientation
                // independent of which one comes first.
                if (transition->IsOpen())
                    addPortal(transition, node0, node1);
                else
                    addObstacle(transition->GetPoint1(), transition->GetPoint2(), s1->GetCentroid(),
                                node0);
            }

            const std::vector<Crossing*>& crossings = subroom->GetAllCrossings();
            // Exactly two crossings of identical length move the cell from the group of its room
            // to this one, which changes its place in the sort below.
            if (crossings.size() == 2 && crossings[0]->Length() == crossings[1]->Length())
                node->pGroup = "seats";

            const Point centroid = subroom->GetCentroid();
            for (const Wall& wall : subroom->GetAllWalls())
                addObstacle(wall.GetPoint1(), wall.GetPoint2(), centroid, nodeId);

            // The open area is triangulated by Finalize; the box itself is no cell.
            if (outside)
                continue;
            // The open area never gets here, but its walls and doors have been entered above with
            // -1 as their node. Finalize relies on them being in the lists.
            const int added = AddNode(std::move(node));
            if (added != nodeId)
                Fatal("ERROR: \tNavMesh: node %d of subroom %d in room %d is out of order",
                      added, subroom->GetSubRoomID(), subroom->GetRoomID());
        }
    }

    Convexify();
    Finalize();
    UpdateNodes();
    Test();

    // Cells grouped; the order inside a group stays the order of construction.
    std::stable_sort(pNodes.begin(), pNodes.end(),
                     [](const std::unique_ptr<JNode>& a, const std::unique_ptr<JNode>& b) {
                         return a->pGroup < b->pGroup;
                     });
    // Indexed by the old id, giving the new one. If nodes 0, 1 and 2 have the groups B, A and B,
    // the sorted order is 1, 0, 2 and newIds becomes {1, 0, 2}; a portal between 0 and 1 then
    // joins 1 and 0. The lists inside the nodes hold portal and obstacle ids, which do not change.
    std::vector<int> newIds(pNodes.size(), -1);
    for (size_t i = 0; i < pNodes.size(); ++i) {
        newIds[pNodes[i]->id] = static_cast<int>(i);
        pNodes[i]->id = static_cast<int>(i);
    }
    auto remap = [this, &newIds](int value, const char* what) {
        // A node id still at -1 ends here, since it would index outside the table. pNode1 of an
        // obstacle is left out of the remapping because it is -1 by design.
        if (value < 0 || value >= static_cast<int>(newIds.size())) {
            _context.Out() << what << value << " not in the map" << std::endl;
            Fatal("ERROR: \tNavMesh: %s%d has no cell (a door or wall outside the mesh)", what, value);
        }
        return newIds[value];
    };
    for (const auto& e : pEdges) {
        e->pNode0 = remap(e->pNode0, "Node 0 id (edge): ");
        e->pNode1 = remap(e->pNode1, "Node 1 id (edge): ");
    }
    for (const auto& o : pObst)
        o->pNode0 = remap(o->pNode0, "Node 0 id (obst): ");
}

// Gives each hull a common direction and splits those that are not convex. The loop goes by index
// and reads the size anew each time because Triangulate appends nodes while it runs. The appended
// triangles are visited as well, but a triangle is convex and is not split again.
void NavMesh::Convexify()
{
    for (size_t i = 0; i < pNodes.size(); ++i) {
        JNode* const node = pNodes[i].get();
        std::vector<JVertex>& hull = node->pHull;
        if (hull.size() < 3) {
            _context.Err() << "You need at least 3 vertices. JNode ID [" << node->id << " ]" << std::endl;
            Fatal("ERROR: \tNavMesh::Convexify(): node %d has %zu corners", node->id, hull.size());
        }
        // The turn at the second corner decides: a clear left turn keeps the order, anything else
        // reverses it.
        const double d = Det(hull[1].pPos - hull[0].pPos, hull[2].pPos - hull[1].pPos);
        if (std::fabs(d) < 0.001 || d <= 0)
            std::reverse(hull.begin(), hull.end());
        // Has to stay the last step of the pass: Triangulate destroys the node in this slot, and
        // with it what node and hull refer to.
        if (!node->IsConvex())
            Triangulate(static_cast<int>(i));
    }
}

// Sorts each side of a new triangle into portal or obstacle by looking up its end points, and
// records the id in the triangle. keepObstacleNodes is false when a cell is split, since the owner
// may be the cell about to vanish, and true for the open area, where walls keep their indoor cell.
void NavMesh::ClassifySides(JNode* triangle, bool keepObstacleNodes)
{
    for (size_t k = 0; k < 3; ++k) {
        const Point s = triangle->pHull[k].pPos;
        const Point e = triangle->pHull[(k + 1) % 3].pPos;
        const int portal = IsPortal(s, e);
        const int obstacle = IsObstacle(s, e);
        if (portal != -1) {
            triangle->pPortals.push_back(portal);
            // Both sides are cleared because one may name a cell that is being replaced. The cells
            // still list the portal, so UpdateEdges can fill in both again.
            pEdges[portal]->pNode0 = -1;
            pEdges[portal]->pNode1 = -1;
        }
        if (obstacle != -1) {
            triangle->pObstacles.push_back(obstacle);
            if (!keepObstacleNodes)
                pObst[obstacle]->pNode0 = -1;
        }
        if (portal == -1 && obstacle == -1) {
            // A new side between two cells; UpdateEdges gives it its cells.
            auto edge = std::make_unique<JEdge>();
            edge->pStart = GetVertex(s);
            edge->pEnd = GetVertex(e);
            triangle->pPortals.push_back(AddEdge(std::move(edge)));
        }
    }
}

// Gives obstacles without an owner to the first node that lists them. Owners already set are left
// alone, so it can be run repeatedly.
void NavMesh::AdoptObstacles()
{
    for (const auto& node : pNodes)
        for (const int id : node->pObstacles)
            if (pObst[id]->pNode0 < 0)
                pObst[id]->pNode0 = node->id;
}

// Replaces one cell by the triangles of its hull, which inherit its group and plane. Node ids stay
// free of gaps: if node 2 of five splits into three triangles, they are added as 5, 6 and 7, then
// 7 moves into slot 2 and the ids are 0 to 6 again.
void NavMesh::Triangulate(int nodeId)
{
    if (nodeId < 0 || nodeId >= static_cast<int>(pNodes.size()))
        Fatal("ERROR: \tNavMesh::Triangulate(): there is no node %d", nodeId);
    const JNode* const node = pNodes[static_cast<size_t>(nodeId)].get();
    DTriangulation triangulation;
    std::vector<Point> outline;
    for (const JVertex& v : node->pHull)
        outline.push_back(v.pPos);
    triangulation.SetOuterPolygone(outline);
    triangulation.Triangulate();
    if (triangulation.GetTriangles().empty())
        Fatal("ERROR: \tNavMesh::Triangulate(): node %d (%s) triangulates to nothing", node->id,
              node->pGroup.c_str());

    for (const DTriangulation::Triangle& t : triangulation.GetTriangles()) {
        auto triangle = std::make_unique<JNode>();
        triangle->pGroup = node->pGroup;
        triangle->pCentroid = (t[0] + t[1] + t[2]) * kThird;
        std::copy(node->pNormalVec, node->pNormalVec + 3, triangle->pNormalVec);
        for (const Point& p : t)
            triangle->pHull.push_back(GetVertex(p));
        ClassifySides(triangle.get(), false);
        AddNode(std::move(triangle));
    }

    // The last node takes the place and the id of the split one, which is dropped.
    std::unique_ptr<JNode> last = std::move(pNodes.back());
    pNodes.pop_back();
    for (const int id : last->pObstacles)
        pObst[id]->pNode0 = nodeId;
    // The last triangle is about to change its id, so it is entered under the new one. Either slot
    // of the portal will do, because UpdateEdges fills the free one and orders the pair.
    for (const int id : last->pPortals) {
        if (pEdges[id]->pNode0 == last->id)
            pEdges[id]->pNode0 = nodeId;
        else
            pEdges[id]->pNode1 = nodeId;
    }
    last->id = nodeId;
    // Destroys the split node; the pointer node must not be used after this.
    pNodes[static_cast<size_t>(nodeId)] = std::move(last);

    UpdateEdges();
    AdoptObstacles();
}

// Enters each node into a free side of the portals it lists. A node already on one side is not
// entered again, so repeated runs do no harm.
void NavMesh::UpdateEdges()
{
    for (const auto& node : pNodes) {
        SortUnique(node->pPortals);
        for (const int id : node->pPortals) {
            JEdge* const e = pEdges[id].get();
            if (e->pNode0 < 0 && e->pNode1 != node->id)
                e->pNode0 = node->id;
            else if (e->pNode1 < 0 && e->pNode0 != node->id)
                e->pNode1 = node->id;
            // Keeps the smaller id first, which also moves a free side (-1) to the front, where
            // the first test finds it. A cleared portal listed by nodes 4 and 7 goes from (-1, -1)
            // to (4, -1), is swapped to (-1, 4), then becomes (7, 4) and ends as (4, 7).
            if (e->pNode1 < e->pNode0)
                std::swap(e->pNode0, e->pNode1);
            if (e->pNode0 == e->pNode1 && e->pNode0 != -1) {
                _context.Out() << "Duplicate: " << std::endl
                          << "edge id: " << e->id << std::endl
                          << "node 0 : " << e->pNode0 << std::endl
                          << "node 1 : " << e->pNode1 << std::endl;
                Fatal("ERROR: \tNavMesh::UpdateEdges(): portal %d has node %d on both sides", e->id,
                      e->pNode0);
            }
        }
    }
}

// Adds to each node the obstacles that touch one of its corners, even if they only meet it in a
// point. A wall along a side is found from both of its ends, hence the removal of duplicates. It
// must follow the last AdoptObstacles, or a cell that merely touches a wall could become its
// owner.
void NavMesh::UpdateNodes()
{
    for (const auto& node : pNodes) {
        for (const JVertex& corner : node->pHull)
            for (const auto& o : pObst)
                if (o->pStart.pPos == corner.pPos || o->pEnd.pPos == corner.pPos)
                    node->pObstacles.push_back(o->id);
        SortUnique(node->pObstacles);
    }
}

// Fills the space between the outside box and the building with triangles. The outer walls are
// chained into closed outlines, which become holes in the box polygon, and the triangles found
// around them are added as cells and joined to the rooms through the exits.
void NavMesh::Finalize()
{
    _context.Out() << "finalizing" << std::endl;

    // The outer boundary: walls and exits of every room on the ground (height not above 6).
    struct Segment {
        Point p1;
        Point p2;
    };
    std::vector<Segment> segments;
    const Point origin(0.0, 0.0);
    auto collect = [&segments, &origin](const Point& p1, const Point& p2) {
        Segment s;
        OrientRight(p1, p2, origin, s.p1, s.p2);
        segments.push_back(s);
    };
    const SubRoom* box = nullptr;
    for (const Room* room : _building->GetAllRooms()) {
        if (room->GetCaption() == kOutside) {
            if (box == nullptr && !room->GetAllSubRooms().empty())
                box = room->GetAllSubRooms().front();
            continue;
        }
        if (room->GetZPos() > 6)
            continue;
        for (const SubRoom* subroom : room->GetAllSubRooms()) {
            for (const Wall& wall : subroom->GetAllWalls())
                collect(wall.GetPoint1(), wall.GetPoint2());
            // Only exits, with a subroom on one side, belong to the boundary. They close the gaps
            // between the walls, without which the chaining below would fail.
            for (const Transition* transition : subroom->GetAllTransitions())
                if (transition->GetSubRoom1() == nullptr || transition->GetSubRoom2() == nullptr)
                    collect(transition->GetPoint1(), transition->GetPoint2());
        }
    }
    if (box == nullptr)
        Fatal("ERROR: \tNavMesh::Finalize(): the building has no room \"outside\"");

    // A wall listed by the subrooms on both of its sides lies inside the building.
    std::vector<bool> inner(segments.size(), false);
    // Equal segments cancel in pairs, in either direction: a wall listed twice disappears, while
    // one listed once stays as part of the outer boundary.
    for (size_t i = 0; i < segments.size(); ++i) {
        for (size_t j = i + 1; j < segments.size() && !inner[i]; ++j) {
            if (inner[j])
                continue;
            if ((segments[i].p1 == segments[j].p1 && segments[i].p2 == segments[j].p2) ||
                (segments[i].p1 == segments[j].p2 && segments[i].p2 == segments[j].p1)) {
                inner[i] = true;
                inner[j] = true;
            }
        }
    }
    std::vector<Segment> remaining;
    for (size_t i = 0; i < segments.size(); ++i)
        if (!inner[i])
            remaining.push_back(segments[i]);
    if (remaining.empty())
        Fatal("ERROR: \tNavMesh::Finalize(): the building has no outer walls");

    // Chain the segments into closed outlines, each starting with the last segment left.
    std::vector<std::vector<Point>> outlines;
    while (!remaining.empty()) {
        std::vector<Point> chain{remaining.back().p1, remaining.back().p2};
        remaining.pop_back();
        // For a square A, B, C, D whose last segment is D-A, the chain grows from D, A to D, A, B,
        // C, D and is then closed. The size test keeps a single segment from passing as an
        // outline.
        while (!(chain.size() > 2 && chain.back() == chain.front())) {
            auto next = std::find_if(remaining.begin(), remaining.end(), [&chain](const Segment& s) {
                return s.p1 == chain.back() || s.p2 == chain.back();
            });
            if (next == remaining.end())
                Fatal("ERROR: \tNavMesh::Finalize(): the outer boundary of the building is not "
                      "closed at (%f, %f)",
                      chain.back().GetX(), chain.back().GetY());
            // Takes the end of the segment that is not yet in the chain. This must be read before
            // the erase, which invalidates next.
            chain.push_back(next->p1 == chain.back() ? next->p2 : next->p1);
            remaining.erase(next);
        }
        // Drops the repeated first corner, since outlines are passed on without it.
        chain.pop_back();
        outlines.push_back(chain);
    }

    _context.Out() << "performing the triangulation" << std::endl;
    DTriangulation triangulation;
    triangulation.SetOuterPolygone(box->GetPolygon());
    // Each outline is a hole of its own, so detached parts of a building are handled too.
    for (const std::vector<Point>& outline : outlines)
        triangulation.AddHole(outline);
    triangulation.Triangulate();
    if (triangulation.GetTriangles().empty())
        Fatal("ERROR: \tNavMesh::Finalize(): the open area triangulates to nothing");

    for (const DTriangulation::Triangle& t : triangulation.GetTriangles()) {
        auto triangle = std::make_unique<JNode>();
        triangle->pGroup = kOutside;
        triangle->pCentroid = (t[0] + t[1] + t[2]) * kThird;
        for (const Point& p : t)
            triangle->pHull.push_back(GetVertex(p));
        ClassifySides(triangle.get(), true);
        AddNode(std::move(triangle));
    }
    // Exit portals were cleared by ClassifySides. This run gives them their indoor cell back and
    // adds the triangle on the other side.
    UpdateEdges();
    // The walls of the box bound the triangles along them.
    AdoptObstacles();
    _context.Out() << "done with finalization" << std::endl;
}

// Checks that ids match indices, that portals join two different nodes and that obstacles have an
// owner. It has to run before the renumbering, which uses these node ids as indices.
void NavMesh::Test()
{
    for (size_t i = 0; i < pEdges.size(); ++i) {
        const JEdge* const e = pEdges[i].get();
        if (e->id != static_cast<int>(i)) {
            _context.Out() << "Test failed by edge: " << i << " != " << e->id << std::endl;
            Fatal("ERROR: \tNavMesh::Test(): portal %zu has the id %d", i, e->id);
        }
        const bool broken = e->pNode0 == -1 || e->pNode0 == e->pNode1;
        // A missing second node alone is only printed here; the renumbering in BuildNavMesh is
        // fatal for it.
        if (broken || e->pNode1 == -1) {
            _context.Out() << "edge id: " << e->id << std::endl
                      << "Node 0 id: " << e->pNode0 << std::endl
                      << "Node 1 id: " << e->pNode1 << std::endl
                      << "test failed" << std::endl;
            if (broken)
                Fatal("ERROR: \tNavMesh::Test(): portal %d joins the nodes %d and %d", e->id,
                      e->pNode0, e->pNode1);
        }
    }
    for (size_t i = 0; i < pObst.size(); ++i) {
        const JObstacle* const o = pObst[i].get();
        if (o->id != static_cast<int>(i)) {
            _context.Out() << "Test failed by Obstacle: " << i << " != " << o->id << std::endl;
            Fatal("ERROR: \tNavMesh::Test(): obstacle %zu has the id %d", i, o->id);
        }
        if (o->pNode0 == -1) {
            _context.Out() << "Node 0 id (obst): " << -1 << " for obstacle" << std::endl
                      << "test failed" << std::endl;
            Fatal("ERROR: \tNavMesh::Test(): obstacle %d bounds no node", o->id);
        }
    }
    _context.Out() << "Test passed !" << std::endl;
}

namespace {

// Writes the whole text to the file (created or emptied); any failure is fatal.
void WriteWholeFile(const std::string& fileName, const std::string& text)
{
    // Binary mode keeps the line ends as they are in the text on every platform.
    std::ofstream out(fileName, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out.is_open())
        Fatal("ERROR: \tcould not open the file: %s", fileName.c_str());
    out << text;
    // Closing flushes the buffer, so a write that fails only then is still caught by the test that
    // follows.
    out.close();
    if (out.fail())
        Fatal("ERROR: \tcould not write the file: %s", fileName.c_str());
}

// One line of the mesh file: the two vertex ids, then the nodes on both sides. For obstacles the
// last number is -1.
std::string VertexPair(const NavMesh::JVertex& a, const NavMesh::JVertex& b, int node0, int node1)
{
    return StringFormat("\t%d %d %d %d\n", a.id, b.id, node0, node1);
}

// One end point element of the viewer file, centimetres.
std::string GlancePoint(const Point& p)
{
    return StringFormat("\t\t\t<point xPos=\"%.2f\" yPos=\"%.2f\"/>\n", p.GetX() * 100.0,
                        p.GetY() * 100.0);
}

} // namespace

// Writes vertices, portals, obstacles and then the nodes, the first three each headed by their
// count. Vertices, portals and obstacles appear without ids, so a reader has to number them from 0
// in file order. Coordinates are rounded to two decimals.
void NavMesh::WriteToFile(const std::string& fileName) const
{
    std::string text = StringFormat("%zu\n", pVertices.size());
    for (const auto& v : pVertices)
        text += StringFormat("\t%.2f %.2f\n", v->pPos.GetX(), v->pPos.GetY());
    text += StringFormat("%zu\n", pEdges.size());
    for (const auto& e : pEdges)
        text += VertexPair(e->pStart, e->pEnd, e->pNode0, e->pNode1);
    text += StringFormat("%zu\n", pObst.size());
    for (const auto& o : pObst)
        text += VertexPair(o->pStart, o->pEnd, o->pNode0, o->pNode1);

    for (size_t i = 0; i < pNodes.size(); ++i) {
        const JNode* const node = pNodes[i].get();
        // A new group starts where the name differs from that of the node before. This works only
        // because BuildNavMesh has sorted the nodes by group; otherwise a group would be announced
        // several times, each time with its full count.
        if (i == 0 || node->pGroup != pNodes[i - 1]->pGroup) {
            const long count = std::count_if(pNodes.begin(), pNodes.end(), [node](const std::unique_ptr<JNode>& n) {
                return n->pGroup == node->pGroup;
            });
            text += "\n" + node->pGroup + "\n" + std::to_string(count);
        }
        text += "\n";
        text += StringFormat("\t%.2f %.2f\n", node->pCentroid.GetX(), node->pCentroid.GetY());
        text += StringFormat("\t%zu ", node->pHull.size());
        for (const JVertex& v : node->pHull)
            text += std::to_string(v.id) + " ";
        text += StringFormat("\n\t%.2f %.2f %.2f\n", node->pNormalVec[0], node->pNormalVec[1],
                             node->pNormalVec[2]);
        text += StringFormat("\t%zu ", node->pPortals.size());
        for (const int id : node->pPortals)
            text += std::to_string(id) + " ";
        text += StringFormat("\n\t%zu ", node->pObstacles.size());
        for (const int id : node->pObstacles)
            text += std::to_string(id) + " ";
        text += "\n";
    }
    WriteWholeFile(fileName, text);
}

// Writes the mesh as geometry for a viewer, node by node. An obstacle appears once, under its
// owner, while a portal appears under both of its nodes and so twice with the same id.
void NavMesh::WriteToFileGlance(const std::string& fileName) const
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<trajectoriesDataset>\n"
                       "\t<header formatVersion = \"1.0\">\n"
                       "\t\t<agents>3</agents>\n"
                       "\t\t<seed>0</seed>\n"
                       "\t\t<frameRate>10</frameRate>\n"
                       "\t</header>\n"
                       "\n"
                       "\t<geometry>\n";
    for (const auto& node : pNodes) {
        text += "\n";
        for (const auto& o : pObst) {
            if (o->pNode0 != node->id)
                continue;
            text += StringFormat("\t\t<wall id = \"%d\">\n", o->id);
            text += GlancePoint(o->pStart.pPos) + GlancePoint(o->pEnd.pPos) + "\t\t</wall>\n";
        }
        text += "\n";
        for (const auto& e : pEdges) {
            if (e->pNode0 != node->id && e->pNode1 != node->id)
                continue;
            text += StringFormat("\t\t<door id = \"%d\">\n", e->id);
            text += GlancePoint(e->pStart.pPos) + GlancePoint(e->pEnd.pPos) + "\t\t</door>\n";
        }
        text += "\n";
    }
    // The root is closed so that the file is a complete XML document.
    text += "\t</geometry>\n</trajectoriesDataset>\n";
    WriteWholeFile(fileName, text);
}

// Like the other two dump methods it looks the id up as an index with at(), so an unknown or
// negative id throws std::out_of_range.
void NavMesh::DumpEdge(int id) const
{
    const JEdge* const e = pEdges.at(id).get();
    _context.Print("Portal %d: vertex %d (%f, %f) -- vertex %d (%f, %f), node 0: %d, node 1: %d\n",
                e->id, e->pStart.id, e->pStart.pPos.GetX(), e->pStart.pPos.GetY(), e->pEnd.id,
                e->pEnd.pPos.GetX(), e->pEnd.pPos.GetY(), e->pNode0, e->pNode1);
}

void NavMesh::DumpObstacle(int id) const
{
    const JObstacle* const o = pObst.at(id).get();
    _context.Print("Obstacle %d: vertex %d (%f, %f) -- vertex %d (%f, %f), node 0: %d\n", o->id,
                o->pStart.id, o->pStart.pPos.GetX(), o->pStart.pPos.GetY(), o->pEnd.id,
                o->pEnd.pPos.GetX(), o->pEnd.pPos.GetY(), o->pNode0);
}

// Prints ids only for hull, portals and obstacles; DumpEdge and DumpObstacle give the details of
// the latter two.
void NavMesh::DumpNode(int id) const
{
    const JNode* const n = pNodes.at(id).get();
    _context.Print("Node %d (%s): centroid (%f, %f), plane %f %f %f\n", n->id, n->pGroup.c_str(),
                n->pCentroid.GetX(), n->pCentroid.GetY(), n->pNormalVec[0], n->pNormalVec[1],
                n->pNormalVec[2]);
    _context.Print("\thull:");
    for (const JVertex& v : n->pHull)
        _context.Print(" %d", v.id);
    _context.Print("\n\tportals:");
    for (const int p : n->pPortals)
        _context.Print(" %d", p);
    _context.Print("\n\tobstacles:");
    for (const int o : n->pObstacles)
        _context.Print(" %d", o);
    _context.Print("\n");
}
