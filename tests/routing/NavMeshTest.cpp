#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "common/ExpectFatal.h"
#include "base/FatalError.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include "common/TestLog.h"
#include "building/Building.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "routing/NavMesh.h"

namespace {

using JNode = NavMesh::JNode;
using JVertex = NavMesh::JVertex;

std::string Data(const std::string& name) { return std::string(ZEN_TEST_DATA) + "/navmesh/" + name; }

// A building loaded as the set-up does it, without routing and traffic files.
std::unique_ptr<Building> LoadGeometry(const std::string& file)
{
    auto building = std::make_unique<Building>(TestContext());
    building->LoadBuilding(Data(file));
    building->AddSurroundingRoom();
    building->InitGeometry();
    return building;
}

// A building with its mesh.
struct Meshed {
    explicit Meshed(const std::string& file) : building(LoadGeometry(file)), mesh(TestContext(), building.get())
    {
        mesh.BuildNavMesh();
    }
    std::unique_ptr<Building> building;
    NavMesh mesh;
};

std::vector<const JNode*> NodesOfGroup(const NavMesh& mesh, const std::string& group)
{
    std::vector<const JNode*> nodes;
    for (const auto& n : mesh.GetNodes())
        if (n->pGroup == group)
            nodes.push_back(n.get());
    return nodes;
}

bool HullHas(const JNode* node, const Point& p)
{
    return std::any_of(node->pHull.begin(), node->pHull.end(), [&p](const JVertex& v) { return v.pPos == p; });
}

bool Lists(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Every portal joins two cells that both have its two ends as corners and list it; every
// obstacle bounds a cell that has its two ends and lists it. Ids are positions.
void ExpectConsistent(const NavMesh& mesh)
{
    const auto& nodes = mesh.GetNodes();
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i]->id, static_cast<int>(i));
    for (const auto& e : mesh.GetEdges()) {
        SCOPED_TRACE("portal " + std::to_string(e->id));
        ASSERT_GE(e->pNode0, 0);
        ASSERT_GE(e->pNode1, 0);
        ASSERT_LT(e->pNode0, static_cast<int>(nodes.size()));
        ASSERT_LT(e->pNode1, static_cast<int>(nodes.size()));
        EXPECT_NE(e->pNode0, e->pNode1);
        for (const int n : {e->pNode0, e->pNode1}) {
            EXPECT_TRUE(Lists(nodes[n]->pPortals, e->id));
            EXPECT_TRUE(HullHas(nodes[n].get(), e->pStart.pPos));
            EXPECT_TRUE(HullHas(nodes[n].get(), e->pEnd.pPos));
        }
    }
    for (const auto& o : mesh.GetObst()) {
        SCOPED_TRACE("obstacle " + std::to_string(o->id));
        ASSERT_GE(o->pNode0, 0);
        ASSERT_LT(o->pNode0, static_cast<int>(nodes.size()));
        EXPECT_EQ(o->pNode1, -1);
        EXPECT_TRUE(Lists(nodes[o->pNode0]->pObstacles, o->id));
    }
    for (const auto& n : nodes)
        EXPECT_TRUE(n->IsConvex()) << "node " << n->id;
}

// Shoelace formula: half the absolute sum of the determinants of neighbouring corners, with the
// modulo joining the last corner to the first. The corners (0,0), (4,0), (4,2), (0,2) give 0 + 8 +
// 8 + 0 = 16, so an area of 8. Taking the absolute value makes the result the same for either
// direction of the hull.
double CellArea(const JNode* n)
{
    double twice = 0.0;
    for (size_t k = 0; k < n->pHull.size(); ++k)
        twice += n->pHull[k].pPos.Det(n->pHull[(k + 1) % n->pHull.size()].pPos);
    return std::fabs(twice) / 2.0;
}

int ObstaclesBetween(const NavMesh& mesh, const Point& a, const Point& b)
{
    int count = 0;
    for (const auto& o : mesh.GetObst())
        count += (o->pStart.pPos == a && o->pEnd.pPos == b) || (o->pStart.pPos == b && o->pEnd.pPos == a);
    return count;
}

TEST(NavMesh, TwoRectanglesJoinedByACrossing)
{
    Meshed m("two_rectangles.xml");
    ExpectConsistent(m.mesh);
    // The halls sort before the open area: nodes 0 and 1, in the order of the subrooms.
    const auto halls = NodesOfGroup(m.mesh, "hall");
    ASSERT_EQ(halls.size(), 2u);
    EXPECT_EQ(halls[0]->id, 0);
    EXPECT_EQ(halls[1]->id, 1);
    EXPECT_NEAR(halls[0]->pCentroid.GetX(), 2.0, 1e-9);
    const int crossing = m.mesh.IsPortal(Point(4, 0.5), Point(4, 1.5));
    ASSERT_NE(crossing, -1);
    EXPECT_EQ(m.mesh.GetEdges()[crossing]->pNode0, 0);
    EXPECT_EQ(m.mesh.GetEdges()[crossing]->pNode1, 1);
    // Eight distinct walls and the four sides of the surrounding box.
    EXPECT_EQ(m.mesh.GetObst().size(), 12u);
    // The wall pieces listed by both subrooms (same order and reversed) are one obstacle each.
    EXPECT_EQ(ObstaclesBetween(m.mesh, Point(4, 0), Point(4, 0.5)), 1);
    EXPECT_EQ(ObstaclesBetween(m.mesh, Point(4, 1.5), Point(4, 2)), 1);

    // The cells tile the box 10 m around the walls: (8 + 20) x (2 + 20).
    double area = 0.0;
    for (const auto& n : m.mesh.GetNodes())
        area += CellArea(n.get());
    EXPECT_NEAR(area, 28.0 * 22.0, 1e-9);
    for (const JNode* n : NodesOfGroup(m.mesh, "outside")) {
        EXPECT_EQ(n->pHull.size(), 3u);
        EXPECT_EQ(n->pNormalVec[2], 0.0);
    }
}

TEST(NavMesh, LShapedSubroomBecomesTrianglesOfItsGroup)
{
    Meshed m("l_shape.xml");
    ExpectConsistent(m.mesh);
    const auto corner = NodesOfGroup(m.mesh, "corner");
    ASSERT_EQ(corner.size(), 4u);
    double area = 0.0;
    int shared = 0;
    for (const JNode* n : corner) {
        EXPECT_EQ(n->pHull.size(), 3u);
        area += CellArea(n);
        for (const int p : n->pPortals) {
            const NavMesh::JEdge* e = m.mesh.GetEdges()[p].get();
            shared += m.mesh.GetNodes()[e->pNode0]->pGroup == "corner" &&
                      m.mesh.GetNodes()[e->pNode1]->pGroup == "corner";
        }
    }
    EXPECT_NEAR(area, 6.0, 1e-9);
    // Three new portals inside the L, each counted from both of its triangles.
    EXPECT_EQ(shared, 6);
    // Each wall of the L bounds a triangle of the L that has both its ends.
    for (const auto& wall : {std::make_pair(Point(4, 1), Point(1, 1)), std::make_pair(Point(1, 3), Point(0, 3)),
                             std::make_pair(Point(0, 0), Point(4, 0))}) {
        const int o = m.mesh.IsObstacle(wall.first, wall.second);
        ASSERT_NE(o, -1);
        const JNode* n = m.mesh.GetNodes()[m.mesh.GetObst()[o]->pNode0].get();
        EXPECT_EQ(n->pGroup, "corner");
        EXPECT_TRUE(HullHas(n, wall.first) && HullHas(n, wall.second));
    }
    // The exit joins a triangle of the L and one of the open area.
    const int exit = m.mesh.IsPortal(Point(4, 0), Point(4, 1));
    ASSERT_NE(exit, -1);
    const NavMesh::JEdge* e = m.mesh.GetEdges()[exit].get();
    EXPECT_EQ(m.mesh.GetNodes()[e->pNode0]->pGroup, "corner");
    EXPECT_EQ(m.mesh.GetNodes()[e->pNode1]->pGroup, "outside");
}

TEST(NavMesh, SeatsAreSubroomsWithTwoCrossingsOfEqualLength)
{
    // With equal crossings one of the three cells moves from the group "tribune" to "seats"; with
    // unequal ones below, all three stay in "tribune".
    const Meshed equal("seats_equal.xml");
    const auto seats = NodesOfGroup(equal.mesh, "seats");
    ASSERT_EQ(seats.size(), 1u);
    EXPECT_NEAR(seats[0]->pCentroid.GetX(), 3.0, 1e-9);
    EXPECT_EQ(NodesOfGroup(equal.mesh, "tribune").size(), 2u);

    const Meshed unequal("seats_unequal.xml");
    EXPECT_TRUE(NodesOfGroup(unequal.mesh, "seats").empty());
    EXPECT_EQ(NodesOfGroup(unequal.mesh, "tribune").size(), 3u);
}

TEST(NavMesh, ExitWithoutFirstSubroomUsesItsOtherSide)
{
    Meshed m("no_first_subroom.xml");
    ExpectConsistent(m.mesh);
    const int exit = m.mesh.IsPortal(Point(6, 1.5), Point(6, 2.5));
    ASSERT_NE(exit, -1);
    const NavMesh::JEdge* e = m.mesh.GetEdges()[exit].get();
    EXPECT_EQ(m.mesh.GetNodes()[e->pNode0]->pGroup, "room");
    EXPECT_EQ(m.mesh.GetNodes()[e->pNode1]->pGroup, "outside");
}

TEST(NavMesh, StairWithFiveCrossingsIsInclinedAt34Degrees)
{
    const Meshed m("stair_inclined.xml");
    const Room* room = m.building->GetRoom(0);
    const SubRoom* stair = room->GetSubRoom(0);
    const SubRoom* landing = room->GetSubRoom(1);
    const double* plane = stair->GetPlanEquation();
    // The tangent of 34 degrees: the rise per metre in x. The second coefficient is the slope in
    // y, the third the height at the origin.
    EXPECT_NEAR(plane[0], 0.6745085168424267, 1e-12);
    EXPECT_NEAR(plane[1], 0.0, 1e-12);
    // The foot at x = 1 is at the room's height; the stair is 10 m long, so nothing is taken off.
    EXPECT_NEAR(stair->GetElevation(Point(1, 0)), 0.0, 1e-9);
    EXPECT_NEAR(stair->GetElevation(Point(11, 0)), 6.745085168424267, 1e-9);
    // The landing is flat at the stair's height in the middle of their first crossing, (2, 1).
    EXPECT_EQ(landing->GetPlanEquation()[0], 0.0);
    EXPECT_EQ(landing->GetPlanEquation()[1], 0.0);
    EXPECT_NEAR(landing->GetPlanEquation()[2], 0.6745085168424267, 1e-9);
    // The cells carry the planes: the stair below y = 1, the landing above.
    const auto cells = NodesOfGroup(m.mesh, "stairs");
    ASSERT_EQ(cells.size(), 2u);
    for (const JNode* n : cells) {
        // The two cells are told apart by their centroids, so the test doesn't depend on their
        // order.
        const SubRoom* own = n->pCentroid.GetY() < 1 ? stair : landing;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(n->pNormalVec[i], own->GetPlanEquation()[i]) << i;
    }
}

TEST(NavMesh, SameMeshAfterAnotherBuilding)
{
    const std::string first = ScratchFile("first.nav");
    const std::string again = ScratchFile("again.nav");
    Meshed("two_rectangles.xml").mesh.WriteToFile(first);
    Meshed("l_shape.xml");
    Meshed("two_rectangles.xml").mesh.WriteToFile(again);
    EXPECT_FALSE(ReadFile(first).empty());
    EXPECT_EQ(ReadFile(first), ReadFile(again));
    std::remove(first.c_str());
    std::remove(again.c_str());
}

// One broken geometry and the text that the log has to contain after the attempt to mesh it.
struct Failure {
    const char* file;
    const char* message;
};

// The parameter as ctest shows it beside the test name: stable text, not the bytes.
void PrintTo(const Failure& c, std::ostream* os) { *os << c.file; }

class NavMeshFailure : public testing::TestWithParam<Failure> {};

// Guarded by the ctest timeout: an outline that does not close must end, not loop.
TEST_P(NavMeshFailure, IsAFatalErrorWithAMessage)
{
    std::unique_ptr<Building> building = LoadGeometry(GetParam().file);
    NavMesh mesh(TestContext(), building.get());
    TheTestLog().Clear();
    EXPECT_FATAL_REPORTED(mesh.BuildNavMesh());
    EXPECT_NE(TheTestLog().Text().find(GetParam().message), std::string::npos) << TheTestLog().Text();
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, NavMeshFailure,
    testing::Values(Failure{"open_boundary.xml", "ERROR: \tNavMesh::Finalize(): the outer boundary of the building "
                                                 "is not closed at (4.000000, 3.000000)"},
                    Failure{"upper_only.xml", "ERROR: \tNavMesh::Finalize(): the building has no outer walls"},
                    // The exit of the upper room has a cell on one side only.
                    Failure{"upper_exit.xml", "ERROR: \tNavMesh::Test(): portal 0 joins the nodes -1 and 1"},
                    Failure{"stair_no_foot.xml", "ERROR: \tNavMesh: stair 0 in room 0 has no side that qualifies "
                                                 "as its foot, its plane cannot be computed"}),
    [](const testing::TestParamInfo<Failure>& info) {
        // Test names may not contain dots and should not contain underscores, so
        // "open_boundary.xml" becomes "openboundary". The names must stay distinct after this.
        std::string name = info.param.file;
        name = name.substr(0, name.find('.'));
        name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
        return name;
    });

std::unique_ptr<JNode> NodeWithHull(NavMesh& mesh, const std::vector<Point>& corners)
{
    auto node = std::make_unique<JNode>();
    node->pGroup = "room";
    for (const Point& p : corners)
        node->pHull.push_back(mesh.GetVertex(p));
    return node;
}

TEST(NavMeshNode, IsConvex)
{
    NavMesh mesh(TestContext(), nullptr);
    struct Case {
        const char* name;
        std::vector<Point> hull;
        bool convex;
    };
    const Case cases[] = {
        {"counter-clockwise square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true},
        {"collinear corner", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, true},
        {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, false},
        {"empty", {}, true},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<JNode> node = NodeWithHull(mesh, c.hull);
        EXPECT_EQ(node->IsConvex(), c.convex) << c.name;
    }
}

TEST(NavMeshNode, CollinearStartIsReversedAndStaysOneCell)
{
    NavMesh mesh(TestContext(), nullptr);
    const std::vector<Point> corners{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}};
    mesh.AddNode(NodeWithHull(mesh, corners));
    mesh.Convexify();
    ASSERT_EQ(mesh.GetNodes().size(), 1u);
    const std::vector<JVertex>& hull = mesh.GetNodes()[0]->pHull;
    ASSERT_EQ(hull.size(), corners.size());
    for (size_t k = 0; k < corners.size(); ++k)
        EXPECT_TRUE(hull[k].pPos == corners[corners.size() - 1 - k]) << k;
}

TEST(NavMeshNode, TooFewCornersIsAFatalError)
{
    NavMesh mesh(TestContext(), nullptr);
    mesh.AddNode(NodeWithHull(mesh, {{0, 0}, {1, 0}}));
    TheTestLog().Clear();
    EXPECT_FATAL_REPORTED(mesh.Convexify());
    EXPECT_NE(TheTestLog().Text().find("ERROR: \tNavMesh::Convexify(): node 0 has 2 corners"), std::string::npos);
}

} // namespace
