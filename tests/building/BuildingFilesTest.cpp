/*
 * Feeds damaged geometry files to the building, one per test, and checks that each stops the load
 * with the expected message. A row names the file and a regular expression for the log; the
 * loading helper runs the same three steps for each row, because some faults show while the file
 * is parsed and others when the outlines are put together. To cover a new kind of fault, add a
 * file to the broken folder and a row to the table.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "common/ExpectFatal.h"
#include "building/Building.h"
#include "common/TestLog.h"

namespace {

// The data folder comes from a macro set by the build, so the tests do not depend on the working
// directory.
std::string Data(const std::string& name) { return std::string(ZEN_TEST_DATA) + "/building/" + name; }

// --- Broken geometry files: every one ends the process with status 1 and a message. ---

struct BrokenCase {
    const char* file;    // under tests/data/building/broken/
    const char* message; // regular expression on the log
};

// The parameter as ctest shows it in the test name.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.file; }

// The fixture keeps no state: each test builds its own building, so a half-loaded one cannot
// affect the next.
class BrokenFileTest : public ::testing::TestWithParam<BrokenCase> {};

// Loads and initialises the building as the driver does.
void Load(const BrokenCase& c)
{
    Building building{TestContext()};
    // A failure in this call ends the helper, so the two steps after it run only for files that
    // parse completely.
    building.LoadBuilding(Data(std::string("broken/") + c.file));
    // The surrounding room is added before the geometry is initialised, so that its outline is
    // built along with those of the rooms from the file.
    building.AddSurroundingRoom();
    building.InitGeometry();
}

TEST_P(BrokenFileTest, EndsWithMessageAndStatus1)
{
    EXPECT_FATAL(Load(GetParam()), GetParam().message);
}

// The messages are patterns, so brackets and parentheses are escaped, with the backslash doubled
// for the C++ string. Where two messages are joined by a line end, both have to appear, in that
// order and directly after one another. Line numbers in a message refer to the data file, so
// adding or removing a line there means changing the row as well. The two large ids fail
// differently: 99999999999 does not fit an int, whereas 2147483000 does, 647 below the largest
// one, and is refused by a check of its own.
const BrokenCase kBrokenCases[] = {
    {"wrong_root.xml", "ERROR:\tRoot element value is not 'geometry'\\."},
    {"version_low.xml",
     "ERROR: \tOnly version > 0.4 supported\nERROR: \tparsing geometry file failed!"},
    {"version_missing.xml",
     "ERROR: \tgeometry: missing attribute 'version'\nERROR: \tOnly version > 0.4 supported"},
    {"version_text.xml",
     "ERROR: \tgeometry: attribute 'version' is not a number: 'new'\nERROR: \tOnly version"},
    {"no_rooms.xml",
     "ERROR: \tThe geometry should have at least one room and one subroom"},
    {"empty_rooms.xml",
     "ERROR: \tThe geometry should have at least one room and one subroom"},
    {"unclosed.xml",
     "NormalSubRoom::ConvertLineToPoly\\(\\): SubRoom 0 Room 0 Anfangspunkt ungleich Endpunkt"},
    {"stair_triangle.xml", "Stair 1 Room 0 ist kein Viereck!!!\nAnzahl Ecken: 3"},
    {"stair_no_up.xml", "ERROR: \tstair 1 in room 0: missing element 'up'"},
    {"duplicate_crossing.xml",
     "ERROR: Duplicate index for crossing found \\[0\\] in Routing::AddCrossing\\(\\)"},
    {"duplicate_transition.xml",
     "ERROR: Duplicate index for transition found \\[1\\] in Routing::AddTransition\\(\\)"},
    {"dangling_room.xml",
     "ERROR: Wrong 'index' in CBuiling::GetRoom\\(\\) index: 5 size: 1"},
    {"dangling_subroom.xml",
     "ERROR: Room::GetSubRoom\\(\\) Wrong subroom index \\[3\\] for room index \\[0\\]"},
    {"dangling_transition_subroom.xml",
     "ERROR: Room::GetSubRoom\\(\\) Wrong subroom index \\[4\\] for room index \\[0\\]"},
    {"crossing_no_vertex.xml", "ERROR: \tcrossing 0 in room 0: no 'vertex' element"},
    {"transition_no_vertex.xml", "ERROR: \ttransition 1: no 'vertex' element"},
    {"obstacle_unclosed.xml", "ERROR: \tObstacle::ConvertLineToPoly\\(\\): ID 3 !!!"},
    {"subroom_without_walls.xml", "SubRoom 1 Room 0 has no walls"},
    {"room_id_too_large.xml",
     "ERROR: \t<room> in line 4: the attribute 'id' <99999999999> is not a whole number"},
    {"subroom_id_too_large.xml",
     "ERROR: \tsubroom 2147483000 in room 1: the ids are too large"},
    {"vertex_nan.xml",
     "ERROR: \telement 'vertex' in line 8: px \\[4\\] and py \\[nan\\] must be finite numbers"},
    {"stair_down_inf.xml",
     "ERROR: \telement 'down' in line 11: px \\[-inf\\] and py \\[2\\] must be finite numbers"},
    // Numbers are read strictly: the whole text, finite; a given empty text is no number.
    {"room_zpos_nan.xml",
     "ERROR: \t<room> in line 4: the attribute 'zpos' <nan> is not a finite decimal number"},
    {"room_zpos_huge.xml",
     "ERROR: \t<room> in line 4: the attribute 'zpos' <1e999> is not a finite decimal number"},
    {"vertex_empty.xml",
     "ERROR: \t<vertex> in line 7 of subroom 0 of room 0 <r>: missing attribute 'px'"},
    {"vertex_trailing.xml",
     "ERROR: \telement 'vertex' in line 7: px \\[0abc\\] and py \\[0\\] must be finite numbers"},
    {"vertex_hex.xml",
     "ERROR: \telement 'vertex' in line 7: px \\[0x0\\] and py \\[0\\] must be finite numbers"},
    {"obstacle_closed_nan.xml",
     "ERROR: \t<obstacle> in line 10: the attribute 'closed' <nan> is not a finite decimal number"},
    {"obstacle_closed_half.xml",
     "ERROR: \t<obstacle> in line 10: the attribute 'closed' <0.5> has to be 0 \\(open\\) or 1 \\(closed\\)"},
    {"transition_room_empty.xml",
     "ERROR: \t<transition> in line 14: the attribute 'room2_id' <> is not a whole number"},
    {"transition_room_inf.xml",
     "ERROR: \t<transition> in line 14: the attribute 'room2_id' <inf> is not a whole number"},
    {"malformed.xml", "ERROR: \t.+\nERROR: \t could not parse the geometry file"},
    {"missing_file.xml", "ERROR: \t could not parse the geometry file"},
};

INSTANTIATE_TEST_SUITE_P(Files, BrokenFileTest, ::testing::ValuesIn(kBrokenCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) {
                             // The name is made from the file name, so wrong_root.xml becomes
                             // wrongXroot. Names have to be unique within the suite, hence two
                             // files must not differ only after the first point.
                             std::string name = info.param.file;
                             // Cuts at the first point, since a test name cannot contain one.
                             name = name.substr(0, name.find('.'));
                             // Underscores are replaced because GoogleTest uses them as separators
                             // in the names it builds.
                             for (char& ch : name)
                                 if (ch == '_')
                                     ch = 'X';
                             return name;
                         });

}
