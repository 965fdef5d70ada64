#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <string>

#include "common/TestLog.h"
#include "building/Building.h"
#include "building/Crossing.h"
#include "building/Hline.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "agent/Pedestrian.h"
#include "agent/RoutingEngine.h"
#include "routing/RoutingGraph.h"
#include "routing/RoutingLoader.h"

namespace {

const std::string kGraphData = std::string(ZEN_TEST_DATA) + "/graph/";
const std::string kRoutingData = std::string(ZEN_TEST_DATA) + "/routing/";

// A geometry (and optionally a routing file) loaded the way the set-up does.
std::unique_ptr<Building> Load(const std::string& geometry, const std::string& routing = "")
{
    auto building = std::make_unique<Building>(TestContext());
    building->LoadBuilding(geometry);
    building->AddSurroundingRoom();
    building->InitGeometry();
    RoutingLoader files(TestContext(), *building, nullptr);
    files.LoadTraffic("");
    files.LoadRouting(routing);
    return building;
}

int TransitionUID(const Building& b, int fileID)
{
    return b.GetAllTransitions().at(fileID)->GetUniqueID();
}

int HlineUID(const Building& b, int fileID)
{
    return b.GetAllHlines().at(fileID)->GetUniqueID();
}

// A pedestrian standing at (x, y) in the given room and subroom.
std::unique_ptr<Pedestrian> MakePed(Building* b, int room, int subroom, double x, double y)
{
    auto ped = std::make_unique<Pedestrian>();
    ped->SetID(1);
    ped->SetRoomID(room, b->GetRoom(room)->GetCaption());
    ped->SetSubRoomID(subroom);
    ped->SetPos(Point(x, y));
    return ped;
}

// Follows the first edges of the records for an exit from every vertex: each chain must end
// at the exit within as many steps as there are vertices, and every pointer must point into
// this graph.
void ExpectNoRoutingLoops(RoutingGraph& graph)
{
    const size_t n = graph.GetAllVertexes().size();
    for (auto& [id, vertex] : graph.GetAllVertexes()) {
        for (const auto& [exitID, record] : vertex.distances) {
            ASSERT_EQ(graph.GetVertex(exitID), record.exit) << "vertex " << id;
            const Vertex* v = &vertex;
            size_t steps = 0;
            while (v != record.exit && steps <= n) {
                const auto r = v->distances.find(exitID);
                ASSERT_NE(r, v->distances.end()) << "vertex " << v->id << " lost the path";
                ASSERT_TRUE(r->second.edge.has_value()) << "vertex " << v->id;
                ASSERT_EQ(r->second.edge->src, v);
                ASSERT_EQ(graph.GetVertex(r->second.edge->dest->id), r->second.edge->dest);
                v = r->second.edge->dest;
                ++steps;
            }
            EXPECT_EQ(v, record.exit) << "the path from vertex " << id << " runs in a circle";
        }
    }
}

} // namespace

TEST(RoutingGraph, VerticesForPassableLinesAndSymmetricEdgesWithinSubrooms)
{
    auto b = Load(kGraphData + "three_exits.xml");
    RoutingGraph graph(b.get());
    const int crossing = b->GetAllCrossings().at(1)->GetUniqueID();
    const int west = TransitionUID(*b, 3), north = TransitionUID(*b, 4), east = TransitionUID(*b, 5);

    ASSERT_EQ(graph.GetAllVertexes().size(), 4u);
    EXPECT_FALSE(graph.GetVertex(crossing)->exit);
    EXPECT_TRUE(graph.GetVertex(west)->exit);
    EXPECT_EQ(graph.GetVertex(west)->navLine, b->GetAllTransitions().at(3));
    EXPECT_EQ(graph.GetVertex(-7), nullptr);
    EXPECT_EQ(graph.GetAllVertexes().size(), 4u); // the look-up inserted nothing

    // Subroom 0 joins west, north and the crossing; subroom 1 the crossing and east.
    const Vertex* c = graph.GetVertex(crossing);
    EXPECT_EQ(c->edges.size(), 3u);
    EXPECT_EQ(graph.GetVertex(east)->edges.size(), 1u);
    EXPECT_EQ(graph.GetVertex(west)->edges.count(east), 0u);
    const Edge& toEast = c->edges.at(east);
    EXPECT_DOUBLE_EQ(toEast.distance, 5.0);
    EXPECT_EQ(toEast.src, c);
    EXPECT_EQ(toEast.subroom, b->GetRoom(0)->GetSubRoom(1));
    EXPECT_DOUBLE_EQ(graph.GetVertex(east)->edges.at(crossing).distance, 5.0);

    // The crossing reaches west and north in subroom 0, east in subroom 1.
    EXPECT_DOUBLE_EQ(c->distances.at(east).distance, 5.0);
    EXPECT_DOUBLE_EQ(c->distances.at(west).distance, 5.0);
    EXPECT_EQ(c->getShortestExit().exit, graph.GetVertex(north)); // sqrt(13) < 5
    EXPECT_EQ(c->getShortestExit().GetDest(), graph.GetVertex(north));
    // An exit's own record: distance 0, no edge.
    const ExitDistance own = graph.GetNextDestination(west, nullptr);
    EXPECT_DOUBLE_EQ(own.distance, 0.0);
    EXPECT_FALSE(own.edge.has_value());
    EXPECT_EQ(own.GetDest(), graph.GetVertex(west));
    EXPECT_EQ(own.GetSrc(), nullptr);
    EXPECT_EQ(graph.GetNextDestination(-7, nullptr).GetDest(), nullptr);
    ExpectNoRoutingLoops(graph);
}

TEST(RoutingGraph, ClosedAtBuildTimeHasNoVertexClosedLaterKeepsItUntilCloseDoor)
{
    auto b = Load(kRoutingData + "twoexits_facing.xml");
    const int west = TransitionUID(*b, 3), east = TransitionUID(*b, 4);
    b->GetAllTransitions().at(3)->Close();
    RoutingGraph graph(b.get());
    EXPECT_EQ(graph.GetVertex(west), nullptr);
    ASSERT_NE(graph.GetVertex(east), nullptr);

    b->GetAllTransitions().at(3)->Open();
    RoutingGraph full(b.get());
    b->GetAllTransitions().at(4)->Close();
    ASSERT_NE(full.GetVertex(east), nullptr);
    EXPECT_TRUE(full.GetVertex(east)->exit);
    EXPECT_EQ(full.GetVertex(west)->edges.count(east), 1u);

    full.closeDoor(east);
    EXPECT_EQ(full.GetVertex(east), nullptr);
    EXPECT_TRUE(full.GetVertex(west)->edges.empty());
    EXPECT_EQ(full.GetVertex(west)->distances.size(), 1u);
    full.closeDoor(east); // no longer there: nothing happens
    full.closeDoor(-1);
    EXPECT_EQ(full.GetAllVertexes().size(), 1u);
}

TEST(RoutingGraph, EqualLengthExitsTheLowerIdWins)
{
    auto b = Load(kRoutingData + "twoexits_facing.xml", kGraphData + "middle_hline.xml");
    RoutingGraph graph(b.get());
    const int west = TransitionUID(*b, 3), east = TransitionUID(*b, 4);
    ASSERT_LT(west, east);
    const Vertex* middle = graph.GetVertex(HlineUID(*b, 1));
    ASSERT_EQ(middle->distances.size(), 2u);
    EXPECT_DOUBLE_EQ(middle->distances.at(west).distance, 2.5);
    EXPECT_DOUBLE_EQ(middle->distances.at(east).distance, 2.5);
    EXPECT_EQ(middle->getShortestExit().exit->id, west);
    EXPECT_EQ(middle->getShortestExit().GetDest()->id, west);

    Vertex none;
    EXPECT_EQ(none.getShortestExit().exit, nullptr);
    EXPECT_FALSE(none.getShortestExit().edge.has_value());
    EXPECT_EQ(none.getShortestExit().distance, std::numeric_limits<double>::infinity());
}

// The end of the second arm sees only the corner. Through a help line at the corner, paths go on
// in the same subroom; through a door at the corner they only go into the room behind it.
TEST(RoutingGraph, HelpLinesLetPathsGoOnInTheirSubroomDoorsDoNot)
{
    {
        SCOPED_TRACE("help line at the corner");
        auto b = Load(kGraphData + "lshape_hline.xml", kGraphData + "lshape_hline_routing.xml");
        RoutingGraph graph(b.get());
        const int exit = TransitionUID(*b, 1);
        const Vertex* corner = graph.GetVertex(HlineUID(*b, 1));
        const Vertex* end = graph.GetVertex(HlineUID(*b, 2));
        EXPECT_EQ(end->edges.count(exit), 0u); // no sight of the exit
        ASSERT_EQ(end->distances.count(exit), 1u);
        EXPECT_EQ(end->distances.at(exit).GetDest(), corner);
        EXPECT_DOUBLE_EQ(end->distances.at(exit).distance, 8.0 + 9.0);

        // Standing near the end of the arm: head for the end help line.
        auto ped = MakePed(b.get(), 0, 0, 1.0, 9.5);
        const ExitDistance r = graph.GetNextDestination(ped.get());
        EXPECT_EQ(r.GetDest(), end);
        EXPECT_EQ(r.exit, graph.GetVertex(exit));
        EXPECT_DOUBLE_EQ(r.distance, 0.5 + 17.0);
        ASSERT_TRUE(r.edge.has_value());
        EXPECT_EQ(r.GetSrc(), nullptr);
        EXPECT_EQ(r.GetSubRoom(), b->GetRoom(0)->GetSubRoom(0));
        ExpectNoRoutingLoops(graph);
    }
    {
        SCOPED_TRACE("door at the corner");
        auto b = Load(kGraphData + "lshape_door.xml", kGraphData + "lshape_door_routing.xml");
        RoutingGraph graph(b.get());
        const int exit = TransitionUID(*b, 1);
        const Vertex* door = graph.GetVertex(TransitionUID(*b, 2));
        const Vertex* end = graph.GetVertex(HlineUID(*b, 1));
        EXPECT_EQ(end->edges.count(door->id), 1u);
        EXPECT_DOUBLE_EQ(door->distances.at(exit).distance, 10.0);
        EXPECT_TRUE(end->distances.empty());

        // The end help line has no path and hides the door: no destination.
        auto ped = MakePed(b.get(), 0, 0, 1.0, 9.5);
        TheTestLog().Clear();
        const ExitDistance r = graph.GetNextDestination(ped.get());
        EXPECT_EQ(r.GetDest(), nullptr);
        EXPECT_EQ(r.exit, nullptr);
        // The graph only answers; the router that asked writes the error line.
        EXPECT_EQ(TheTestLog().Text(), "");
        // From the side room the door is the way out.
        auto inSide = MakePed(b.get(), 1, 0, -1.5, 1.0);
        EXPECT_EQ(graph.GetNextDestination(inSide.get()).GetDest(), door);
    }
}

TEST(RoutingGraph, ZeroLengthEdgesTerminateWithoutRoutingLoops)
{
    struct Case {
        const char* name;
        const char* routing;
    };
    const Case cases[] = {{"help line on the crossing", "zero_on_crossing.xml"},
                          {"two help lines with one centre", "zero_cross.xml"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = Load(kGraphData + "three_exits.xml", kGraphData + c.routing);
        RoutingGraph graph(b.get());
        const int east = TransitionUID(*b, 5);
        EXPECT_EQ(graph.GetAllVertexes().size(), 4u + b->GetAllHlines().size());
        for (const auto& [id, hline] : b->GetAllHlines())
            EXPECT_EQ(graph.GetVertex(hline->GetUniqueID())->distances.count(east), 1u) << "help line " << id;
        // The crossing keeps its direct path; the equal one over the help line would lead back.
        const Vertex* crossing = graph.GetVertex(b->GetAllCrossings().at(1)->GetUniqueID());
        EXPECT_EQ(crossing->distances.at(east).GetDest()->id, east);
        ExpectNoRoutingLoops(graph);
    }
}

TEST(RoutingGraph, CloseDoorOnACopyLeavesTheOriginalIntact)
{
    auto b = Load(kGraphData + "three_exits.xml");
    const int crossing = b->GetAllCrossings().at(1)->GetUniqueID();
    const int north = TransitionUID(*b, 4);
    auto original = std::make_unique<RoutingGraph>(b.get());
    RoutingGraph copy(original.get());
    copy.closeDoor(north);

    EXPECT_EQ(copy.GetVertex(north), nullptr);
    EXPECT_EQ(copy.GetVertex(crossing)->distances.count(north), 0u);
    EXPECT_EQ(copy.GetVertex(crossing)->edges.count(north), 0u);
    ASSERT_NE(original->GetVertex(north), nullptr);
    EXPECT_EQ(original->GetVertex(crossing)->edges.count(north), 1u);
    EXPECT_EQ(original->GetVertex(crossing)->getShortestExit().exit->id, north);
    EXPECT_EQ(original->GetAllVertexes().size(), 4u);

    // Nothing in the copy refers into the original (checked by AddressSanitizer).
    original.reset();
    ExpectNoRoutingLoops(copy);
    for (auto& [id, v] : copy.GetAllVertexes()) {
        for (auto& [dest, edge] : v.edges) {
            EXPECT_EQ(edge.src, &v);
            EXPECT_EQ(edge.dest->id, dest);
            EXPECT_EQ(edge.dest->edges.at(id).dest, &v);
        }
    }
    auto ped = MakePed(b.get(), 0, 0, 2.0, 3.0);
    EXPECT_EQ(copy.GetNextDestination(ped.get()).GetDest()->id, TransitionUID(*b, 3));
}
