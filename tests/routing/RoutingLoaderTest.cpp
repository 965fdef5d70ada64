/*
 * Checks what RoutingLoader does to a Building and a RoutingEngine when it reads routing and
 * traffic files. The fixture tests load well-formed files and read the effects back from the
 * building, the engine and the text of the shared test log. Broken files sit in a table that feeds
 * one parameterised test, which expects each load to end fatally with the message of its entry. A
 * building must be loaded before the loader is used, and the log is global, so the fixture empties
 * it as the last step of its setup.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "agent/RoutingEngine.h"
#include "building/Building.h"
#include "building/Hline.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "common/ExpectFatal.h"
#include "common/TestLog.h"
#include "routing/RoutingLoader.h"

namespace {

// The explicit std::string makes each + a text concatenation even if the macro is a plain literal.
// A name may hold a subdirectory, as in "broken/" plus a file name, which Load() uses.
std::string Data(const std::string& name) { return std::string(ZEN_TEST_DATA) + "/routing/files/" + name; }
const std::string kBuilding = std::string(ZEN_EXAMPLES) + "/building/geo.xml";

// The example building, initialised as the driver does, with an empty routing engine.
class RoutingLoaderTest : public ::testing::Test {
protected:
    // Runs before each test on a fresh fixture object, so no test sees help lines, trips or door
    // states left by another.
    void SetUp() override
    {
        building.LoadBuilding(kBuilding);
        building.AddSurroundingRoom();
        building.InitGeometry();
        // Has to come last: NoFilesChangeNothing compares the whole log text, so a message left
        // over from loading the geometry would make it fail.
        TheTestLog().Clear();
    }
    Building building{TestContext()};
    RoutingEngine engine{TestContext()}; // receives the trips
    // Declared after building and engine because members are initialised in declaration order and
    // the loader takes both. It is constructed while the building is still empty; SetUp() fills
    // the building afterwards.
    RoutingLoader loader{TestContext(), building, &engine};
};

TEST_F(RoutingLoaderTest, NoFilesChangeNothing)
{
    // Taken before the loads, so the later check compares with the count this building really had
    // and not with a fixed number.
    const int goals = building.GetNumberOfGoals();
    loader.LoadTraffic("");
    loader.LoadRouting("");
    // Equality on the full text, not a search: a missing, extra or reordered message fails. The
    // uneven spaces after the tabs are part of the expected output.
    EXPECT_EQ(TheTestLog().Text(),
              "INFO:\tLoading  the traffic info file\nINFO:\t No file supplied !\n"
              "INFO:\tdone with loading traffic info file\n"
              "INFO:\tLoading extra routing information\nINFO:\t No file supplied !\n"
              "INFO:\t done with loading extra routing information\n");
    EXPECT_TRUE(building.GetAllHlines().empty());
    EXPECT_EQ(building.GetNumberOfGoals(), goals);
    EXPECT_TRUE(engine.GetTrips().empty());
    for (const auto& entry : building.GetAllTransitions())
        EXPECT_TRUE(entry.second->IsOpen());
}

TEST_F(RoutingLoaderTest, RoutingFileAddsHelpLinesToTheBuildingAndTripsToTheEngine)
{
    // The help lines are numbered after every wall and door of the building, in file order.
    const int firstLineID = building.TakeLineID() + 1;
    loader.LoadRouting(Data("routing.xml"));
    const auto& hlines = building.GetAllHlines();
    // An ASSERT, so the test stops here if the count is wrong, before the lookups below rely on
    // the entries.
    ASSERT_EQ(hlines.size(), 4u);
    // 2 crossings + 3 transitions + 4 help lines.
    EXPECT_EQ(building.GetNumberOfGoals(), 9);

    // The key is the id given in the file, which is separate from the unique ID checked next. A
    // missing key makes at() throw, and the test fails.
    Hline* first = hlines.at(10);
    // The TakeLineID() call at the top of the test used up one number itself, so the first help
    // line gets the one after it, hence the + 1 there.
    EXPECT_EQ(first->GetUniqueID(), firstLineID);
    EXPECT_EQ(first->GetPoint1(), Point(2, 2));
    EXPECT_EQ(first->GetPoint2(), Point(2, 4)); // the last vertex
    EXPECT_EQ(first->GetRoom(), building.GetRoom(0));
    SubRoom* hall = building.GetRoom(0)->GetSubRoom(0);
    EXPECT_EQ(first->GetSubRoom(), hall);
    // Compares pointers: the subroom must list the same Hline object that the building returns,
    // not an equal copy.
    EXPECT_EQ(hall->GetAllHlines(), std::vector<Hline*>{first});
    // The goal list holds the unique ID and not the id from the file. The new goal is expected at
    // the end, behind those the subroom already had.
    EXPECT_EQ(hall->GetAllGoalIDs().back(), first->GetUniqueID());
    EXPECT_EQ(hlines.count(11), 1u); // "11.7" is truncated
    // Help lines are goals but not part of the outline built before.
    EXPECT_EQ(hall->GetPolygon().size(), 8u); // 6 walls, a crossing, an exit

    // One inner vector per trip, in order, with the entries kept as text: the first trip has three
    // entries, the second just one.
    const std::vector<std::vector<std::string>> trips{{"1", "4", "7"}, {"0"}};
    EXPECT_EQ(engine.GetTrips(), trips);
    EXPECT_NE(TheTestLog().Text().find("INFO:\tdone with loading extra routing information\n"),
              std::string::npos);
}

// Trips are optional: without them the engine stays empty and the load still reaches its closing
// message.
TEST_F(RoutingLoaderTest, RoutingFileWithHelpLinesOnly)
{
    loader.LoadRouting(Data("routing_hlines_only.xml"));
    EXPECT_EQ(building.GetAllHlines().size(), 1u);
    EXPECT_TRUE(engine.GetTrips().empty());
    EXPECT_NE(TheTestLog().Text().find("INFO:\tdone with loading extra routing information"),
              std::string::npos);
}

TEST_F(RoutingLoaderTest, TrafficFileAppliesDoorAndRoomStatesInOrder)
{
    loader.LoadTraffic(Data("traffic.xml"));
    EXPECT_EQ(building.GetRoom(0)->GetState(), ROOM_CLEAN);
    EXPECT_EQ(building.GetRoom(1)->GetState(), ROOM_SMOKED);
    EXPECT_FALSE(building.GetTransition(1)->IsOpen()); // closed by id
    // Repeated entries for one door are accepted as long as they agree. The
    // traffic_contradiction.xml case below covers two entries that disagree, which is fatal.
    EXPECT_TRUE(building.GetTransition(2)->IsOpen());  // opened twice, caption only
    EXPECT_FALSE(building.GetTransition(0)->IsOpen()); // closed by caption
    const std::string& log = TheTestLog().Text();
    EXPECT_NE(log.find("INFO:\t done with loading traffic info file\n"), std::string::npos);
}

// Does not use the fixture, whose loader is always given an engine. The expected message names
// trip 1, so the null engine is reported when a trip is handled and not when the loader is
// constructed.
TEST(RoutingLoaderEngineTest, TripWithoutRoutingEngineIsFatal)
{
    Building building{TestContext()};
    building.LoadBuilding(kBuilding);
    EXPECT_FATAL(RoutingLoader(TestContext(), building, nullptr).LoadRouting(Data("routing.xml")),
                "ERROR: \ttrip 1: no routing engine");
}

// --- Broken files: every one ends the process with status 1 and a message. ---

enum class Kind { Routing, Traffic };

struct BrokenCase {
    const char* file;    // under tests/data/routing/files/broken/
    Kind kind;
    const char* message; // regular expression on the log
};

// The parameter as ctest shows it in the test name.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.file; }

class BrokenRoutingFileTest : public ::testing::TestWithParam<BrokenCase> {};

// Builds everything afresh, so that EXPECT_FATAL gets a single self-contained statement. The setup
// calls and their order match those of the fixture, except that the log is not emptied.
void Load(const BrokenCase& c)
{
    const std::string file = Data(std::string("broken/") + c.file);
    Building building{TestContext()};
    RoutingEngine engine{TestContext()};
    building.LoadBuilding(kBuilding);
    building.AddSurroundingRoom();
    building.InitGeometry();
    // A real engine is passed, so a failing trip case fails because of its file and not for want
    // of an engine.
    RoutingLoader loader(TestContext(), building, &engine);
    if (c.kind == Kind::Routing)
        loader.LoadRouting(file);
    else
        loader.LoadTraffic(file);
}

TEST_P(BrokenRoutingFileTest, EndsWithMessageAndStatus1)
{
    EXPECT_FATAL(Load(GetParam()), GetParam().message);
}

// The messages are regular expressions, so literal brackets and parentheses are escaped, with the
// backslash doubled for the C++ literal: "\\(\\)" matches "()". Where a message contains a file
// path, ".*" stands for the part that depends on the machine. Entries with "\n" inside require the
// messages to follow each other directly. The spelling and spacing must match the logged text
// exactly, odd as some of it looks.
const BrokenCase kBrokenCases[] = {
    {"routing_wrong_root.xml", Kind::Routing, "ERROR:\tRoot element value is not 'routing'\\."},
    {"routing_version.xml", Kind::Routing,
     "ERROR: \tOnly version > 0.4 supported\nERROR: \tparsing routing file failed!"},
    {"routing_duplicate_hline.xml", Kind::Routing,
     "ERROR: Duplicate index for hlines found \\[1\\] in Routing::AddGoal\\(\\)"},
    {"routing_hline_no_vertex.xml", Kind::Routing, "ERROR: \tHline 2: no 'vertex' element"},
    {"routing_hline_room.xml", Kind::Routing, "CBuiling::GetRoom\\(\\) index: 7 size: 3"},
    {"routing_hline_subroom.xml", Kind::Routing,
     "Room::GetSubRoom\\(\\) Wrong subroom index \\[2\\] for room index \\[0\\]"},
    {"routing_hline_nan.xml", Kind::Routing,
     "ERROR: \telement 'vertex' in line 6: px \\[nan\\] and py \\[4.0\\] must be finite numbers"},
    {"routing_hline_id_nan.xml", Kind::Routing,
     "ERROR: \t<Hline> in line 4: the attribute 'id' <nan> is not a finite decimal number"},
    {"routing_trip_no_id.xml", Kind::Routing, "ERROR:\t id missing for trip"},
    {"routing_trip_minus_one.xml", Kind::Routing, "ERROR:\t id missing for trip"},
    {"routing_trip_no_text.xml", Kind::Routing, "ERROR: \ttrip 3: no text"},
    {"routing_malformed.xml", Kind::Routing, "ERROR: \t could not parse the routing file"},
    {"traffic_wrong_root.xml", Kind::Traffic, "ERROR:\tRoot element value is not 'traffic'\\."},
    {"traffic_version.xml", Kind::Traffic,
     "ERROR: \ttraffic: missing attribute 'version'\nERROR: \tOnly version > 0.4 supported\n"
     "ERROR: \tparsing traffic file failed!"},
    {"traffic_room.xml", Kind::Traffic, "CBuiling::GetRoom\\(\\) index: 9 size: 3"},
    {"traffic_door_id.xml", Kind::Traffic,
     "ERROR: Wrong 'index' \\[9\\] > \\[3\\] in Routing::GetTransition\\(\\)"},
    {"traffic_door_caption.xml", Kind::Traffic, "WARNING: No Transition with Caption: nowhere"},
    {"traffic_state_empty.xml", Kind::Traffic,
     "ERROR: \t<door> in line 4 of file <.*traffic_state_empty.xml>: the state <> is not open or close"},
    {"traffic_state_unknown.xml", Kind::Traffic,
     "ERROR: \t<door> in line 4 of file <.*>: the state <closed> is not open or close"},
    {"traffic_trans_id_empty.xml", Kind::Traffic,
     "ERROR: \t<door> in line 4: the attribute 'trans_id' <> is not a whole number"},
    {"traffic_trans_id_nan.xml", Kind::Traffic,
     "ERROR: \t<door> in line 4: the attribute 'trans_id' <nan> is not a whole number"},
    // The same door closed, then opened: neither entry may silently win.
    {"traffic_contradiction.xml", Kind::Traffic,
     "ERROR: \t<door> in line 5 of file <.*>: the door 2 \\(stair exit\\) is set to open, but line 4 sets it "
     "to close"},

};

// The lambda makes the test names, which googletest requires to be unique and free of characters
// such as dots. For example, "routing_wrong_root.xml" becomes "routingXwrongXroot".
INSTANTIATE_TEST_SUITE_P(Files, BrokenRoutingFileTest, ::testing::ValuesIn(kBrokenCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) {
                             std::string name = info.param.file;
                             // Cuts at the first dot. Without a dot, find() returns npos and
                             // substr() keeps the whole name.
                             name = name.substr(0, name.find('.'));
                             for (char& ch : name)
                                 if (ch == '_')
                                     ch = 'X';
                             return name;
                         });

} // namespace
