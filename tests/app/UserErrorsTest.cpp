#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/RunZensim.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"

// Whole-program tests of the messages a user gets for the typical mistakes of a hand-written
// office floor (tests/data/office: two offices on both sides of a corridor, doors 0 to 3): each
// names the user's element by id and caption and says why; `zensim --check` lists them all.
namespace {

using Outcome = ZensimRun; // status, output (standard output and standard error)

// A copy of the office floor in the test's scratch folder, with one file changed.
class OfficeFloor {
public:
    explicit OfficeFloor(const std::string& name) : _dir(ScratchFolder("office_" + name))
    {
        for (const char* file : {"ini.xml", "geo.xml", "closed-rooms.xml", "persons.xml"})
            Write(file, ReadFile(std::string(ZEN_TEST_DATA) + "/office/" + file));
    }

    void Write(const std::string& file, const std::string& text) const
    {
        std::ofstream(_dir + file, std::ios::binary) << text;
    }
    std::string Read(const std::string& file) const { return ReadFile(_dir + file); }
    // Replaces the first occurrence of from by to; the test fails if there is none.
    void Replace(const std::string& file, const std::string& from, const std::string& to) const
    {
        std::string text = Read(file);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from << " not in " << file;
        Write(file, text.replace(at, from.size(), to));
    }
    Outcome Run(const std::string& args) const { return RunZensim(args, _dir); }
    bool Exists(const std::string& file) const { return access((_dir + file).c_str(), F_OK) == 0; }

private:
    std::string _dir;
};

// One mistake: the change to the files and what the message has to say.
struct Mistake {
    const char* name;
    const char* file;
    const char* from;
    const char* to;
    // Each must be found in the output (regular expressions).
    std::vector<std::string> says;
};

void PrintTo(const Mistake& m, std::ostream* os) { *os << m.name; }

const char* const kExitEast = "<vertex px=\"20\" py=\"6.5\"/>\n      <vertex px=\"20\" py=\"8.5\"/>";
const char* const kExits =
    "    <transition id=\"2\" caption=\"exit west\" room1_id=\"1\" subroom1_id=\"0\" room2_id=\"-1\" subroom2_id=\"-1\">\n"
    "      <vertex px=\"0\" py=\"6.5\"/>\n"
    "      <vertex px=\"0\" py=\"8.5\"/>\n"
    "    </transition>\n"
    "    <transition id=\"3\" caption=\"exit east\" room1_id=\"1\" subroom1_id=\"0\" room2_id=\"-1\" subroom2_id=\"-1\">\n"
    "      <vertex px=\"20\" py=\"6.5\"/>\n"
    "      <vertex px=\"20\" py=\"8.5\"/>\n"
    "    </transition>\n";
const char* const kCorridorEastWall =
    "        <polygon caption=\"wall\">\n"
    "          <vertex px=\"10\" py=\"6\"/>\n"
    "          <vertex px=\"20\" py=\"6\"/>\n"
    "          <vertex px=\"20\" py=\"6.5\"/>\n"
    "        </polygon>\n";
// A store room laid over the east end of office south and the corridor.
const char* const kStore =
    "    <room id=\"3\" caption=\"store\">\n"
    "      <subroom id=\"0\" class=\"subroom\">\n"
    "        <polygon><vertex px=\"15\" py=\"3\"/><vertex px=\"18\" py=\"3\"/><vertex px=\"18\" py=\"7\"/>"
    "<vertex px=\"15\" py=\"7\"/><vertex px=\"15\" py=\"3\"/></polygon>\n"
    "      </subroom>\n"
    "    </room>\n"
    "  </rooms>";

const std::vector<Mistake> kMistakes = {
    // The chain misses the door's ends by 5 cm: the door is named with its distance to the wall.
    {"DoorFiveCentimetresOffItsWall", "geo.xml", kExitEast,
     "<vertex px=\"20.05\" py=\"6.5\"/>\n      <vertex px=\"20.05\" py=\"8.5\"/>",
     {"Anfangspunkt ungleich Endpunkt", "ERROR: \tgeo.xml:[0-9]+: transition 3 <exit east>: lies on no outline of "
      "subroom 0 of room 1 <corridor>: its end \\(20.05, 6.50\\) is 0.050 m from the nearest wall end",
      "fix: move the door's two vertices onto the wall ends"}},
    // The gaps left for the exits are the open ends of the corridor's outline.
    {"NoExits", "geo.xml", kExits, "",
     {"Anfangspunkt ungleich Endpunkt", "ERROR: \tgeo.xml:[0-9]+: subroom 0 of room 1 <corridor>: the outline does "
      "not close: it is open between \\(0.00, 6.50\\) and \\(0.00, 8.50\\)",
      "an exit is a transition with room2_id -1"}},
    // The gap runs from the end of door south to the end of exit east.
    {"MissingCorridorWall", "geo.xml", kCorridorEastWall, "",
     {"Anfangspunkt ungleich Endpunkt", "ERROR: \tgeo.xml:[0-9]+: subroom 0 of room 1 <corridor>: the outline does "
      "not close: it is open between \\(10.00, 6.00\\) and \\(20.00, 6.50\\)",
      "fix: add the missing wall between these points"}},
    {"TransitionNamingRoom5", "geo.xml", "caption=\"exit east\" room1_id=\"1\"", "caption=\"exit east\" room1_id=\"5\"",
     {"Wrong 'index' in CBuiling::GetRoom\\(\\) index: 5 size: 3",
      "ERROR: \ttransition 3 <exit east> in line [0-9]+: room1_id 5 names no room: rooms are named by their "
      "position in the file, here 0 to 2"}},
    {"YTypedForPy", "geo.xml", "<vertex px=\"20\" py=\"15\"/>", "<vertex px=\"20\" y=\"15\"/>",
     {"ERROR: \t<vertex> in line [0-9]+ of subroom 0 of room 2 <office north>: missing attribute 'py': every "
      "vertex needs both px and py"}},
    {"CaptionTypo", "persons.xml", "room_caption=\"office south\"", "room_caption=\"ofice south\"",
     {"Room not found with caption ofice south"}},
    {"OverfullRoom", "persons.xml", "<number>150</number>", "<number>1080</number>",
     {"Verteilung von 1000 Fußgängern|1000 pedestrians in Room 1 not possible"}},
    {"RealOverlap", "geo.xml", "  </rooms>", kStore,
     {"subroom 0 of room 0 and subroom 0 of room 3 overlap: subrooms of one floor may only touch"}},
    {"HeaderCount", "persons.xml", "<number>150</number>", "<number>160</number>",
     {"does not match"}},
    // A traffic file that closes a door the geometry does not have (the file is written by the test).
    {"TrafficDoorOfNoTransition", "ini.xml", "<person>persons.xml</person>",
     "<person>persons.xml</person>\n  <traffic>traffic.xml</traffic>",
     {"Wrong 'index' \\[7\\] > \\[4\\] in Routing::GetTransition\\(\\)",
      "ERROR: \tdoor in line 3 of traffic file <traffic.xml>: trans_id 7 names no transition of the geometry "
      "\\(their ids: 0, 1, 2, 3\\)"}},
    // A pre-movement range the wrong way round.
    {"PreMovementMinAboveMax", "persons.xml", "<dist room_caption=\"corridor\" number=\"10\"/>",
     "<dist room_caption=\"corridor\" number=\"10\"><pre_movement distribution=\"uniform\" min=\"30\" max=\"10\"/></dist>",
     {"ERROR: \t<pre_movement> of <dist room_caption=\"corridor\"> in file <.*persons.xml>: min \\(30 s\\) is above "
      "max \\(10 s\\)"}},
    // Office north lifted to the next floor, still joined to the corridor by a plain door.
    {"DoorBetweenFloors", "geo.xml", "caption=\"office north\"", "caption=\"office north\" zpos=\"3\"",
     {"ERROR: \ttransition [0-9]+ in file <.*geo.xml> joins subroom 0 of room [0-9] at elevation [03].00 m with "
      "subroom 0 of room [0-9] at elevation [03].00 m: a door can only join floors that meet there"}},
    // Closed rectangles with the doors drawn on the walls: the router's internal number, then the door.
    {"DoorsOnClosedWalls", "ini.xml", "<geometry>geo.xml</geometry>", "<geometry>closed-rooms.xml</geometry>",
     {"hline/crossing/transition \\[ [0-9]+ \\] in room \\[office south\\] is out of visibility range",
      "ERROR: \tclosed-rooms.xml:[0-9]+: transition 0 <door south>: lies along a wall of subroom 0 of room 0 <office south> "
      "instead of in a gap between two wall ends", "walls are open polylines with a gap at every door"}},
};

class TypicalMistake : public testing::TestWithParam<Mistake> {};

} // namespace

TEST_P(TypicalMistake, NamesTheElementAndTheCauseAndEndsWith1)
{
    const Mistake& m = GetParam();
    OfficeFloor floor(m.name);
    if (std::string(m.name) == "TrafficDoorOfNoTransition")
        floor.Write("traffic.xml", "<traffic version=\"0.5\">\n  <doors>\n    <door trans_id=\"7\" state=\"close\"/>\n"
                                   "  </doors>\n</traffic>\n");
    if (std::string(m.name) == "OverfullRoom")
        floor.Replace("persons.xml", "room_caption=\"corridor\" number=\"10\"", "room_caption=\"corridor\" number=\"1000\"");
    floor.Replace(m.file, m.from, m.to);
    const Outcome run = floor.Run("-q ini.xml --progress");
    EXPECT_EQ(run.status, 1) << run.output;
    for (const std::string& text : m.says)
        EXPECT_TRUE(testing::internal::RE::PartialMatch(run.output, testing::internal::RE(text)))
            << "no match of " << text << " in:\n" << run.output;
    EXPECT_FALSE(floor.Exists("trajectories.xml"));

    // The check of the set-up finds the same problem, and says the scenario would not run.
    const Outcome check = floor.Run("--check -q ini.xml");
    EXPECT_EQ(check.status, 1) << check.output;
    EXPECT_NE(check.output.find("the scenario would not run"), std::string::npos) << check.output;
}

INSTANTIATE_TEST_SUITE_P(OfficeFloor, TypicalMistake, testing::ValuesIn(kMistakes),
                         [](const testing::TestParamInfo<Mistake>& info) { return std::string(info.param.name); });

TEST(SetupCheck, TheOfficeFloorWouldRunAndNothingIsWritten)
{
    OfficeFloor floor("sound");
    floor.Replace("ini.xml", "<seed>1</seed>", "<seed>1</seed>\n  <logfile>log.txt</logfile>");
    const Outcome check = floor.Run("--check -q ini.xml");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("INFO: \tcheck: no problem found: the scenario would run"), std::string::npos);
    EXPECT_FALSE(floor.Exists("trajectories.xml"));
    EXPECT_FALSE(floor.Exists("log.txt.P0.dat"));
}

namespace {

// A problem only the check of the set-up names this way: the change and the line it must give.
struct CheckCase {
    const char* name;
    const char* file;
    const char* from;
    const char* to;
    std::string says;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// A store room with no door, somebody placed in it.
const char* const kClosedStore =
    "    <room id=\"3\" caption=\"store\">\n"
    "      <subroom id=\"0\" class=\"subroom\">\n"
    "        <polygon><vertex px=\"22\" py=\"0\"/><vertex px=\"25\" py=\"0\"/><vertex px=\"25\" py=\"3\"/>"
    "<vertex px=\"22\" py=\"3\"/><vertex px=\"22\" py=\"0\"/></polygon>\n"
    "      </subroom>\n"
    "    </room>\n"
    "  </rooms>";

const std::vector<CheckCase> kCheckCases = {
    {"StartAreaTooSmall", "persons.xml", "room_caption=\"corridor\" number=\"10\"",
     "room_caption=\"corridor\" number=\"600\"",
     "ERROR: \tpersons.xml:[0-9]+: dist <corridor>: asks for 600 pedestrians in room 1 <corridor>, which has start "
     "positions for [0-9]+ .*; fix: lower the number"},
    {"NoExitReachable", "geo.xml", "  </rooms>", kClosedStore,
     "ERROR: \tgeo.xml:[0-9]+: subroom 0 of room 3 <store>: no exit can be reached from it, but pedestrians start "
     "there; fix: add a door"},
    {"SubroomIdOfNoSubroom", "persons.xml", "room_caption=\"corridor\" number=\"10\"",
     "room_caption=\"corridor\" subroom_id=\"2\" number=\"10\"",
     "ERROR: \tpersons.xml:[0-9]+: dist <corridor>: names subroom_id 2, which is not a subroom of the room \\(it has 1\\)"},
};

class CheckFinds : public testing::TestWithParam<CheckCase> {};

} // namespace

TEST_P(CheckFinds, TheProblemWithItsLineAndFix)
{
    const CheckCase& c = GetParam();
    OfficeFloor floor(std::string("check_") + c.name);
    if (std::string(c.name) == "NoExitReachable") {
        floor.Replace("persons.xml", "<number>150</number>", "<number>155</number>");
        floor.Replace("persons.xml", "</distribution>", "<dist room_caption=\"store\" number=\"5\"/></distribution>");
    }
    if (std::string(c.name) == "StartAreaTooSmall")
        floor.Replace("persons.xml", "<number>150</number>", "<number>740</number>");
    floor.Replace(c.file, c.from, c.to);
    const Outcome check = floor.Run("--check -q ini.xml");
    EXPECT_EQ(check.status, 1) << check.output;
    EXPECT_TRUE(testing::internal::RE::PartialMatch(check.output, testing::internal::RE(c.says)))
        << "no match of " << c.says << " in:\n" << check.output;
    EXPECT_FALSE(floor.Exists("trajectories.xml"));
}

INSTANTIATE_TEST_SUITE_P(OfficeFloor, CheckFinds, testing::ValuesIn(kCheckCases),
                         [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(SetupCheck, ReportsThreeProblemsOfOneFileAtOnce)
{
    OfficeFloor floor("three");
    // Exit east 5 cm off its wall, the north wall of office north left out, a caption typo.
    floor.Replace("geo.xml", kExitEast, "<vertex px=\"20.05\" py=\"6.5\"/>\n      <vertex px=\"20.05\" py=\"8.5\"/>");
    floor.Replace("geo.xml", "<vertex px=\"20\" py=\"15\"/>\n          <vertex px=\"0\" py=\"15\"/>",
                  "<vertex px=\"20\" py=\"15\"/>\n        </polygon>\n        <polygon>\n          <vertex px=\"0\" py=\"15\"/>");
    floor.Replace("persons.xml", "room_caption=\"office north\"", "room_caption=\"office nord\"");
    const Outcome check = floor.Run("--check -q ini.xml");
    EXPECT_EQ(check.status, 1);
    const std::vector<std::string> problems = {
        "ERROR: \tgeo.xml:[0-9]+: transition 3 <exit east>: lies on no outline of subroom 0 of room 1 <corridor>: "
        "its end \\(20.05, 6.50\\) is 0.050 m from the nearest wall end and 0.050 m off the nearest wall.*; fix: .* "
        "at \\(20.05, 7.50\\)",
        "ERROR: \tgeo.xml:[0-9]+: subroom 0 of room 2 <office north>: the outline does not close: it is open between "
        "\\((20.00, 15.00|0.00, 15.00)\\) and \\((0.00, 15.00|20.00, 15.00)\\).*; fix: add the missing wall",
        "ERROR: \tpersons.xml:[0-9]+: dist <office nord>: names no room: room_caption has to be the caption of a "
        "room of the geometry \\(<office south>, <corridor>, <office north>\\); fix: ",
        "ERROR: \tcheck: 3 problems found: the scenario would not run"};
    for (const std::string& text : problems)
        EXPECT_TRUE(testing::internal::RE::PartialMatch(check.output, testing::internal::RE(text)))
            << "no match of " << text << " in:\n" << check.output;

    // The README's section "Write a geometry" quotes two of these lines as they are.
    const std::string readme = ReadFile(std::string(ZEN_SOURCE_DIR) + "/README.md");
    size_t quoted = 0;
    for (size_t at = readme.find("\n    ERROR: \t"); at != std::string::npos; at = readme.find("\n    ERROR: \t", at + 1)) {
        const size_t start = at + 5;
        const std::string line = readme.substr(start, readme.find('\n', start) - start);
        if (line.find("geo.xml:") == std::string::npos && line.find("persons.xml:") == std::string::npos)
            continue;
        ++quoted;
        EXPECT_NE(check.output.find(line + "\n"), std::string::npos) << "README quotes\n" << line << "\nbut the check says\n"
                                                                    << check.output;
    }
    EXPECT_EQ(quoted, 2u);
}
