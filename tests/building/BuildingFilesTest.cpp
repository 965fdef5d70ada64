#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "common/ExpectFatal.h"
#include "common/TestLog.h"
#include "building/Building.h"
#include "building/Hline.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "agent/RoutingEngine.h"

namespace {

std::string Data(const std::string& name) { return std::string(ZEN_TEST_DATA) + "/building/" + name; }
const std::string kBuilding = std::string(ZEN_EXAMPLES) + "/building/geo.xml";

// The example building, initialised as the driver does, with an empty routing engine.
class BuildingFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        building.LoadBuilding(kBuilding);
        building.AddSurroundingRoom();
        building.InitGeometry();
        TheTestLog().Clear();
    }
    Building building{TestContext()};
    RoutingEngine engine{TestContext()}; // receives the trips
};

TEST_F(BuildingFilesTest, NoFilesChangeNothing)
{
    building.LoadTrafficInfo("");
    building.LoadRoutingInfo("", &engine);
    EXPECT_EQ(TheTestLog().Text(),
              "INFO:\tLoading  the traffic info file\nINFO:\t No file supplied !\n"
              "INFO:\tdone with loading traffic info file\n"
              "INFO:\tLoading extra routing information\nINFO:\t No file supplied !\n"
              "INFO:\t done with loading extra routing information\n");
    EXPECT_TRUE(building.GetAllHlines().empty());
    for (const auto& entry : building.GetAllTransitions())
        EXPECT_TRUE(entry.second->IsOpen());
}

TEST_F(BuildingFilesTest, RoutingFileAddsHelpLinesAndTrips)
{
    building.LoadRoutingInfo(Data("routing.xml"), &engine);
    const auto& hlines = building.GetAllHlines();
    ASSERT_EQ(hlines.size(), 4u);
    // 2 crossings + 3 transitions + 4 help lines.
    EXPECT_EQ(building.GetNumberOfGoals(), 9);

    Hline* first = hlines.at(10);
    EXPECT_EQ(first->GetPoint1(), Point(2, 2));
    EXPECT_EQ(first->GetPoint2(), Point(2, 4)); // the last vertex
    EXPECT_EQ(first->GetRoom(), building.GetRoom(0));
    SubRoom* hall = building.GetRoom(0)->GetSubRoom(0);
    EXPECT_EQ(first->GetSubRoom(), hall);
    EXPECT_EQ(hall->GetAllHlines(), std::vector<Hline*>{first});
    EXPECT_EQ(hall->GetAllGoalIDs().back(), first->GetUniqueID());
    EXPECT_EQ(hlines.count(11), 1u); // "11.7" is truncated
    // Help lines are goals but not part of the outline built before.
    EXPECT_EQ(hall->GetPolygon().size(), 8u); // 6 walls, a crossing, an exit

    const std::vector<std::vector<std::string>> trips{{"1", "4", "7"}, {"0"}};
    EXPECT_EQ(engine.GetTrips(), trips);
    EXPECT_NE(TheTestLog().Text().find("INFO:\tdone with loading extra routing information\n"),
              std::string::npos);
}

TEST_F(BuildingFilesTest, RoutingFileWithHelpLinesOnly)
{
    building.LoadRoutingInfo(Data("routing_hlines_only.xml"), &engine);
    EXPECT_EQ(building.GetAllHlines().size(), 1u);
    EXPECT_TRUE(engine.GetTrips().empty());
    EXPECT_NE(TheTestLog().Text().find("INFO:\tdone with loading extra routing information"),
              std::string::npos);
}

TEST_F(BuildingFilesTest, TrafficFileAppliesDoorAndRoomStatesInOrder)
{
    building.LoadTrafficInfo(Data("traffic.xml"));
    EXPECT_EQ(building.GetRoom(0)->GetState(), ROOM_CLEAN);
    EXPECT_EQ(building.GetRoom(1)->GetState(), ROOM_SMOKED);
    EXPECT_FALSE(building.GetTransition(1)->IsOpen()); // closed by id
    EXPECT_TRUE(building.GetTransition(2)->IsOpen());  // opened twice, caption only
    EXPECT_FALSE(building.GetTransition(0)->IsOpen()); // closed by caption
    const std::string& log = TheTestLog().Text();
    EXPECT_NE(log.find("INFO:\t done with loading traffic info file\n"), std::string::npos);
}

TEST(BuildingFilesEngineTest, TripWithoutRoutingEngineIsFatal)
{
    Building building{TestContext()};
    building.LoadBuilding(kBuilding);
    EXPECT_FATAL(building.LoadRoutingInfo(Data("routing.xml"), nullptr),
                "ERROR: \ttrip 1: no routing engine");
}

// --- Broken files: every one ends the process with status 1 and a message. ---

enum class Loader { Geometry, Routing, Traffic };

struct BrokenCase {
    const char* file;    // under tests/data/building/broken/
    Loader loader;
    const char* message; // regular expression on the log
};

// The parameter as ctest shows it in the test name.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.file; }

class BrokenFileTest : public ::testing::TestWithParam<BrokenCase> {};

void Load(const BrokenCase& c)
{
    const std::string file = Data(std::string("broken/") + c.file);
    Building building{TestContext()};
    if (c.loader == Loader::Geometry) {
        building.LoadBuilding(file);
        building.AddSurroundingRoom();
        building.InitGeometry();
        return;
    }
    RoutingEngine engine{TestContext()};
    building.LoadBuilding(kBuilding);
    building.AddSurroundingRoom();
    building.InitGeometry();
    if (c.loader == Loader::Routing)
        building.LoadRoutingInfo(file, &engine);
    else
        building.LoadTrafficInfo(file);
}

TEST_P(BrokenFileTest, EndsWithMessageAndStatus1)
{
    EXPECT_FATAL(Load(GetParam()), GetParam().message);
}

const BrokenCase kBrokenCases[] = {
    {"wrong_root.xml", Loader::Geometry, "ERROR:\tRoot element value is not 'geometry'\\."},
    {"version_low.xml", Loader::Geometry,
     "ERROR: \tOnly version > 0.4 supported\nERROR: \tparsing geometry file failed!"},
    {"version_missing.xml", Loader::Geometry,
     "ERROR: \tgeometry: missing attribute 'version'\nERROR: \tOnly version > 0.4 supported"},
    {"version_text.xml", Loader::Geometry,
     "ERROR: \tgeometry: attribute 'version' is not a number: 'new'\nERROR: \tOnly version"},
    {"no_rooms.xml", Loader::Geometry,
     "ERROR: \tThe geometry should have at least one room and one subroom"},
    {"empty_rooms.xml", Loader::Geometry,
     "ERROR: \tThe geometry should have at least one room and one subroom"},
    {"unclosed.xml", Loader::Geometry,
     "NormalSubRoom::ConvertLineToPoly\\(\\): SubRoom 0 Room 0 Anfangspunkt ungleich Endpunkt"},
    {"stair_triangle.xml", Loader::Geometry, "Stair 1 Room 0 ist kein Viereck!!!\nAnzahl Ecken: 3"},
    {"stair_no_up.xml", Loader::Geometry, "ERROR: \tstair 1 in room 0: missing element 'up'"},
    {"duplicate_crossing.xml", Loader::Geometry,
     "ERROR: Duplicate index for crossing found \\[0\\] in Routing::AddCrossing\\(\\)"},
    {"duplicate_transition.xml", Loader::Geometry,
     "ERROR: Duplicate index for transition found \\[1\\] in Routing::AddTransition\\(\\)"},
    {"dangling_room.xml", Loader::Geometry,
     "ERROR: Wrong 'index' in CBuiling::GetRoom\\(\\) index: 5 size: 1"},
    {"dangling_subroom.xml", Loader::Geometry,
     "ERROR: Room::GetSubRoom\\(\\) Wrong subroom index \\[3\\] for room index \\[0\\]"},
    {"dangling_transition_subroom.xml", Loader::Geometry,
     "ERROR: Room::GetSubRoom\\(\\) Wrong subroom index \\[4\\] for room index \\[0\\]"},
    {"crossing_no_vertex.xml", Loader::Geometry, "ERROR: \tcrossing 0 in room 0: no 'vertex' element"},
    {"transition_no_vertex.xml", Loader::Geometry, "ERROR: \ttransition 1: no 'vertex' element"},
    {"obstacle_unclosed.xml", Loader::Geometry, "ERROR: \tObstacle::ConvertLineToPoly\\(\\): ID 3 !!!"},
    {"subroom_without_walls.xml", Loader::Geometry, "SubRoom 1 Room 0 has no walls"},
    {"room_id_too_large.xml", Loader::Geometry,
     "ERROR: \t<room> in line 4: the attribute 'id' <99999999999> is not a whole number"},
    {"subroom_id_too_large.xml", Loader::Geometry,
     "ERROR: \tsubroom 2147483000 in room 1: the ids are too large"},
    {"vertex_nan.xml", Loader::Geometry,
     "ERROR: \telement 'vertex' in line 8: px \\[4\\] and py \\[nan\\] must be finite numbers"},
    {"stair_down_inf.xml", Loader::Geometry,
     "ERROR: \telement 'down' in line 11: px \\[-inf\\] and py \\[2\\] must be finite numbers"},
    // Numbers are read strictly: the whole text, finite; a given empty text is no number.
    {"room_zpos_nan.xml", Loader::Geometry,
     "ERROR: \t<room> in line 4: the attribute 'zpos' <nan> is not a finite decimal number"},
    {"room_zpos_huge.xml", Loader::Geometry,
     "ERROR: \t<room> in line 4: the attribute 'zpos' <1e999> is not a finite decimal number"},
    {"vertex_empty.xml", Loader::Geometry,
     "ERROR: \t<vertex> in line 7 of subroom 0 of room 0 <r>: missing attribute 'px'"},
    {"vertex_trailing.xml", Loader::Geometry,
     "ERROR: \telement 'vertex' in line 7: px \\[0abc\\] and py \\[0\\] must be finite numbers"},
    {"vertex_hex.xml", Loader::Geometry,
     "ERROR: \telement 'vertex' in line 7: px \\[0x0\\] and py \\[0\\] must be finite numbers"},
    {"obstacle_closed_nan.xml", Loader::Geometry,
     "ERROR: \t<obstacle> in line 10: the attribute 'closed' <nan> is not a finite decimal number"},
    {"obstacle_closed_half.xml", Loader::Geometry,
     "ERROR: \t<obstacle> in line 10: the attribute 'closed' <0.5> has to be 0 \\(open\\) or 1 \\(closed\\)"},
    {"transition_room_empty.xml", Loader::Geometry,
     "ERROR: \t<transition> in line 14: the attribute 'room2_id' <> is not a whole number"},
    {"transition_room_inf.xml", Loader::Geometry,
     "ERROR: \t<transition> in line 14: the attribute 'room2_id' <inf> is not a whole number"},
    {"malformed.xml", Loader::Geometry, "ERROR: \t.+\nERROR: \t could not parse the geometry file"},
    {"missing_file.xml", Loader::Geometry, "ERROR: \t could not parse the geometry file"},
    {"routing_wrong_root.xml", Loader::Routing, "ERROR:\tRoot element value is not 'routing'\\."},
    {"routing_version.xml", Loader::Routing,
     "ERROR: \tOnly version > 0.4 supported\nERROR: \tparsing routing file failed!"},
    {"routing_duplicate_hline.xml", Loader::Routing,
     "ERROR: Duplicate index for hlines found \\[1\\] in Routing::AddGoal\\(\\)"},
    {"routing_hline_no_vertex.xml", Loader::Routing, "ERROR: \tHline 2: no 'vertex' element"},
    {"routing_hline_room.xml", Loader::Routing, "CBuiling::GetRoom\\(\\) index: 7 size: 3"},
    {"routing_hline_subroom.xml", Loader::Routing,
     "Room::GetSubRoom\\(\\) Wrong subroom index \\[2\\] for room index \\[0\\]"},
    {"routing_hline_nan.xml", Loader::Routing,
     "ERROR: \telement 'vertex' in line 6: px \\[nan\\] and py \\[4.0\\] must be finite numbers"},
    {"routing_hline_id_nan.xml", Loader::Routing,
     "ERROR: \t<Hline> in line 4: the attribute 'id' <nan> is not a finite decimal number"},
    {"routing_trip_no_id.xml", Loader::Routing, "ERROR:\t id missing for trip"},
    {"routing_trip_minus_one.xml", Loader::Routing, "ERROR:\t id missing for trip"},
    {"routing_trip_no_text.xml", Loader::Routing, "ERROR: \ttrip 3: no text"},
    {"routing_malformed.xml", Loader::Routing, "ERROR: \t could not parse the routing file"},
    {"traffic_wrong_root.xml", Loader::Traffic, "ERROR:\tRoot element value is not 'traffic'\\."},
    {"traffic_version.xml", Loader::Traffic,
     "ERROR: \ttraffic: missing attribute 'version'\nERROR: \tOnly version > 0.4 supported\n"
     "ERROR: \tparsing traffic file failed!"},
    {"traffic_room.xml", Loader::Traffic, "CBuiling::GetRoom\\(\\) index: 9 size: 3"},
    {"traffic_door_id.xml", Loader::Traffic,
     "ERROR: Wrong 'index' \\[9\\] > \\[3\\] in Routing::GetTransition\\(\\)"},
    {"traffic_door_caption.xml", Loader::Traffic, "WARNING: No Transition with Caption: nowhere"},
    {"traffic_state_empty.xml", Loader::Traffic,
     "ERROR: \t<door> in line 4 of file <.*traffic_state_empty.xml>: the state <> is not open or close"},
    {"traffic_state_unknown.xml", Loader::Traffic,
     "ERROR: \t<door> in line 4 of file <.*>: the state <closed> is not open or close"},
    {"traffic_trans_id_empty.xml", Loader::Traffic,
     "ERROR: \t<door> in line 4: the attribute 'trans_id' <> is not a whole number"},
    {"traffic_trans_id_nan.xml", Loader::Traffic,
     "ERROR: \t<door> in line 4: the attribute 'trans_id' <nan> is not a whole number"},
    // The same door closed, then opened: neither entry may silently win.
    {"traffic_contradiction.xml", Loader::Traffic,
     "ERROR: \t<door> in line 5 of file <.*>: the door 2 \\(stair exit\\) is set to open, but line 4 sets it "
     "to close"},
};

INSTANTIATE_TEST_SUITE_P(Files, BrokenFileTest, ::testing::ValuesIn(kBrokenCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             for (char& ch : name)
                                 if (ch == '_')
                                     ch = 'X';
                             return name;
                         });

}
