/*
 * Starts the zensim program on small generated inputs and checks its exit status, its messages and
 * the trajectory file it leaves. Geometry, Persons, Ini and Traffic return the text of the input
 * files, with slots where a scenario adds or alters something. A table of rows holds these texts
 * with the expected outcome; RunRow writes them to a folder, runs the program there and collects
 * what it printed and wrote, which the parameterised test then compares. A separate test starts
 * the program in the background and stops it with SIGTERM while it is writing frames.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <tinyxml2.h>

#include "common/RunZensim.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"

// Whole runs whose figures used to be wrong or whose bad input used to be accepted: each row is
// a small scenario (a 10 m x 10 m hall with one exit, written by the test) with the status and
// the lines the run must and must not print.
namespace {

// The hall: (-5, -5) to (5, 5), one exit "exit" on the east wall from (5, y1) to (5, y2).
std::string Geometry(const std::string& subroomBody = "", const std::string& transitions = "",
                     const std::string& rooms = "", double y1 = -1, double y2 = 1)
{
    // std::to_string prints six decimals, so the default door ends read -1.000000 and 1.000000
    // while the corners read 5 and -5. A Replace call that aims at the door has to spell the long
    // form, as the row door_off_its_wall does.
    const std::string a = std::to_string(y1);
    const std::string b = std::to_string(y2);
    // The polygon starts at the door's upper end (5, y2), runs round by the north, west and south
    // walls and stops at (5, y1), which leaves a gap that the transition fills. Both places use
    // the same strings a and b, so the door meets the wall ends exactly. The extra texts go in
    // unchanged: subroomBody after the polygon, rooms after the hall, transitions after the exit.
    return "<?xml version=\"1.0\"?>\n<geometry version=\"0.5\" caption=\"hall\">\n<rooms>\n"
           "<room id=\"0\" caption=\"hall\">\n<subroom id=\"0\">\n<polygon>\n"
           "<vertex px=\"5\" py=\"" + b + "\"/><vertex px=\"5\" py=\"5\"/><vertex px=\"-5\" py=\"5\"/>\n"
           "<vertex px=\"-5\" py=\"-5\"/><vertex px=\"5\" py=\"-5\"/><vertex px=\"5\" py=\"" + a + "\"/>\n"
           "</polygon>\n" + subroomBody + "</subroom>\n</room>\n" + rooms + "</rooms>\n<transitions>\n"
           "<transition id=\"1\" caption=\"exit\" room1_id=\"0\" subroom1_id=\"0\" room2_id=\"-1\" subroom2_id=\"-1\">\n"
           "<vertex px=\"5\" py=\"" + a + "\"/><vertex px=\"5\" py=\"" + b + "\"/>\n</transition>\n" + transitions +
           "</transitions>\n</geometry>\n";
}

// header: the header's number; drawn: the pedestrians drawn in the hall.
std::string Persons(int header, int drawn, const std::string& extra = "", const std::string& distExtra = "")
{
    return "<?xml version=\"1.0\"?>\n<persons>\n<header><number>" + std::to_string(header) +
           "</number></header>\n<distribution>\n<dist room_caption=\"hall\" number=\"" + std::to_string(drawn) +
           "\"" + distExtra + "/>\n</distribution>\n" + extra +
           "<routers><router id=\"1\" method=\"local_shortest\"/><router id=\"4\" method=\"dynamic\"/></routers>\n"
           "</persons>\n";
}

// The file names are relative, so the program has to run in the folder that holds them. The fixed
// seed keeps the expected counts repeatable, and the limit of 60 s applies unless a row passes -t
// or replaces the tmax element.
std::string Ini(const std::string& parameters = "", const std::string& files = "")
{
    return "<?xml version=\"1.0\"?>\n<ZENgcfm>\n<seed>5</seed>\n<geometry>geo.xml</geometry>\n"
           "<person>persons.xml</person>\n" + files +
           "<trajectories format=\"xml-plain\" fps=\"8\"><file location=\"trajectories.xml\"/></trajectories>\n"
           "<parameters>\n<tmax unit=\"s\">60</tmax>\n<exitCrossingStrategy>3</exitCrossingStrategy>\n" +
           parameters + "</parameters>\n</ZENgcfm>\n";
}

std::string Traffic(const std::string& doors)
{
    return "<?xml version=\"1.0\"?>\n<traffic version=\"0.5\"><doors>" + doors + "</doors></traffic>\n";
}

// Belongs together with a non-empty traffic text in the row; otherwise the initialisation file
// would name a file that RunRow does not write.
const std::string kTraffic = "<traffic>traffic.xml</traffic>\n";

struct Row {
    // Also names the scratch folder and the test instance, so it has to be unique and may hold
    // only letters, digits and underscores.
    const char* name;
    std::string geometry;
    std::string persons;
    std::string ini;
    std::string traffic;              // empty: no traffic file
    std::string args;                 // after -q ini.xml
    int status;
    std::vector<std::string> present; // in the log (standard output) or the trajectory file
    std::vector<std::string> absent;  // in the log
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it the output would be a dump of the row's bytes, which include addresses that can change from
// run to run.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

struct RowRun {
    int status = -1;
    std::string out;
    std::string trajectories;
};

// Runs the row in a fresh folder that holds its files.
RowRun RunRow(const Row& row)
{
    const std::string dir = ScratchFolder(row.name);
    // Each stream is a temporary that is destroyed at the end of its statement, so the files are
    // flushed and closed before the program opens them. dir is joined without a separator and has
    // to end in one.
    std::ofstream(dir + "geo.xml") << row.geometry;
    std::ofstream(dir + "persons.xml") << row.persons;
    std::ofstream(dir + "ini.xml") << row.ini;
    if (!row.traffic.empty())
        std::ofstream(dir + "traffic.xml") << row.traffic;
    const ZensimRun zensim = RunZensim("-q ini.xml " + row.args, dir, true);
    RowRun run;
    run.status = zensim.status;
    // Joining the streams lets a row find its text on either of them, but the result says nothing
    // about the order between the two.
    run.out = zensim.out + zensim.err;
    // A run that created no file has to come out as an empty string here, because the test
    // compares with that for a refused run.
    run.trajectories = ReadFile(dir + "trajectories.xml");
    return run;
}

class RunFigures : public testing::TestWithParam<Row> {};

TEST_P(RunFigures, StatusAndLinesAreAsTheScenarioAsks)
{
    const Row& row = GetParam();
    const RowRun run = RunRow(row);
    EXPECT_EQ(run.status, row.status) << run.out.substr(0, 6000);
    for (const std::string& text : row.present)
        EXPECT_TRUE(run.out.find(text) != std::string::npos || run.trajectories.find(text) != std::string::npos)
            << "missing: " << text << "\n" << run.out.substr(0, 6000);
    for (const std::string& text : row.absent)
        EXPECT_EQ(run.out.find(text), std::string::npos) << "present: " << text << "\n" << run.out.substr(0, 6000);
    // A run that ended writes a complete trajectory file; a refused one touches none.
    if (run.status == 0) {
        // Parsing fails on a missing closing tag and on an empty text, so this catches both a
        // truncated file and one that was never written.
        tinyxml2::XMLDocument doc;
        EXPECT_EQ(doc.Parse(run.trajectories.c_str()), tinyxml2::XML_SUCCESS);
    } else {
        EXPECT_EQ(run.trajectories, "");
    }
}

// A closed square from (-3, -3) to (-1, -1), with the first vertex repeated at the end. The row
// start_in_obstacle puts a person at (-2, -2), its centre.
const std::string kObstacle = "<obstacle id=\"7\" caption=\"pillar\" closed=\"1\"><polygon>"
                              "<vertex px=\"-3\" py=\"-3\"/><vertex px=\"-1\" py=\"-3\"/><vertex px=\"-1\" py=\"-1\"/>"
                              "<vertex px=\"-3\" py=\"-1\"/><vertex px=\"-3\" py=\"-3\"/></polygon></obstacle>\n";

// Changes the first occurrence only and returns the text as it was if from does not occur. A row
// whose pattern no longer fits the builders' text would run on the plain input, so a change to
// their spelling or line breaks has to be carried over to the patterns.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The table is built during static initialisation in the order of definition, so kTraffic and
// kObstacle have to stay above it. Two rows by numbers: 8 frames per second would need 1 / (8 *
// 0.01) = 12.5 steps, the run writes every 13 steps, and 1 / (13 * 0.01) gives 7.692308. Swapping
// the two west corners makes the outline go from (5, 5) to (-5, -5) and from (-5, 5) to (5, -5),
// diagonals that cross at (0, 0).
const Row kRows[] = {
    // A person beyond the drawn ones without a start point would be counted but stand nowhere.
    {"person_without_start", Geometry(), Persons(11, 10, "<person id=\"11\"/>\n"), Ini(), "", "", 1,
     {"the person 11 is not among the distributed pedestrians and has no start position"},
     {"Pedestrians not evacuated"}},
    // -1/-1 is a point of the hall like any other.
    {"person_at_minus_one", Geometry(), Persons(11, 10, "<person id=\"11\" startX=\"-1\" startY=\"-1\"/>\n"), Ini(),
     "", "", 0, {"<agents>11</agents>", "Pedestrians not evacuated [0]"}, {"ERROR:"}},
    // The header states the rate of the frames written: one every 13 steps of 0.01 s.
    {"frame_rate_written", Geometry(), Persons(5, 5), Ini(), "", "", 0,
     {"<frameRate>7.692308</frameRate>", "<timeStep>0.01</timeStep>", "<frameInterval>13</frameInterval>",
      "INFO: \ta frame every 13 steps of 0.01 s: 7.69231 frames per second (8 asked for)"},
     {"<frameRate>8.000000</frameRate>"}},
    {"frame_rate_above_one_per_step", Geometry(), Persons(5, 5), Ini(), "", "-D 1e6 -t 1", 0,
     {"<frameRate>100.000000</frameRate>", "<frameInterval>1</frameInterval>",
      "WARNING: \tthe frame rate 1e+06 is above one frame per time step of 0.01 s: a frame is written every step, "
      "100 frames per second"},
     {}},
    // A door of 0.4 m with exit strategy 3: its middle, never a NaN.
    {"narrow_door_strategy_3", Geometry("", "", "", -0.2, 0.2), Persons(5, 5), Ini(), "", "", 0,
     {"Pedestrians not evacuated [0]"}, {"unknown exit", "nan", "ERROR:"}},
    // tmax with people inside is no evacuation time (one of the 20 is out by then).
    {"tmax_with_people_inside", Geometry(), Persons(20, 20), Ini(), "", "-t 2", 0,
     {"WARNING: \ttmax 2 s reached with 19 pedestrians inside: the evacuation did not finish",
      "Pedestrians not evacuated [19]", "Evac Time [s]     : 2\n",
      "Evacuation not finished: tmax 2 s reached with 19 pedestrians inside"},
     {}},
    {"evacuated_run_says_nothing_more", Geometry(), Persons(3, 3), Ini(), "", "", 0,
     {"Pedestrians not evacuated [0]"}, {"Evacuation not finished", "tmax 60 s reached"}},
    // Every exit closed: nobody could leave.
    {"every_exit_closed", Geometry(), Persons(5, 5), Ini("", kTraffic),
     Traffic("<door trans_id=\"1\" state=\"close\"/>"), "", 1, {"has no open exit"}, {"Pedestrians not evacuated"}},
    {"contradictory_door_states", Geometry(), Persons(5, 5), Ini("", kTraffic),
     Traffic("<door trans_id=\"1\" state=\"close\"/><door trans_id=\"1\" state=\"open\"/>"), "", 1,
     {"the door 1 (exit) is set to open, but line 2 sets it to close"}, {}},
    // Geometry the mesh builder cannot cut into cells.
    {"self_intersecting_subroom",
     Replace(Geometry(), "<vertex px=\"-5\" py=\"5\"/>\n<vertex px=\"-5\" py=\"-5\"/>",
             "<vertex px=\"-5\" py=\"-5\"/>\n<vertex px=\"-5\" py=\"5\"/>"),
     Persons(5, 5), Ini(), "", "", 1, {"crosses itself"}, {"Pedestrians not evacuated"}},
    {"hole_of_wall_polygons",
     Geometry("<polygon><vertex px=\"-1\" py=\"-1\"/><vertex px=\"1\" py=\"-1\"/><vertex px=\"1\" py=\"1\"/>"
              "<vertex px=\"-1\" py=\"1\"/><vertex px=\"-1\" py=\"-1\"/></polygon>\n"),
     Persons(5, 5), Ini(), "", "", 1, {"is not on its outline: a hole has to be an obstacle"},
     {"Pedestrians not evacuated"}},
    {"self_intersecting_obstacle",
     Geometry("<obstacle id=\"7\" caption=\"bow\" closed=\"1\"><polygon><vertex px=\"-3\" py=\"-3\"/>"
              "<vertex px=\"-1\" py=\"-1\"/><vertex px=\"-1\" py=\"-3\"/><vertex px=\"-3\" py=\"-1\"/>"
              "<vertex px=\"-3\" py=\"-3\"/></polygon></obstacle>\n"),
     Persons(5, 5), Ini(), "", "", 1, {"the outline of obstacle 7 crosses itself"}, {"Pedestrians not evacuated"}},
    {"overlapping_exits",
     Geometry("", "<transition id=\"2\" caption=\"twin\" room1_id=\"0\" subroom1_id=\"0\" room2_id=\"-1\" "
                  "subroom2_id=\"-1\"><vertex px=\"5\" py=\"-1\"/><vertex px=\"5\" py=\"1\"/></transition>\n"),
     Persons(5, 5), Ini(), "", "", 1, {"the walls and doors do not form one closed chain"},
     {"Pedestrians not evacuated"}},
    {"duplicate_room_ids",
     Geometry("", "", "<room id=\"0\" caption=\"annex\"><subroom id=\"0\"><polygon><vertex px=\"20\" py=\"0\"/>"
                      "<vertex px=\"24\" py=\"0\"/><vertex px=\"24\" py=\"4\"/><vertex px=\"20\" py=\"4\"/>"
                      "<vertex px=\"20\" py=\"0\"/></polygon></subroom></room>\n"),
     Persons(5, 5), Ini(), "", "", 1, {"rooms <hall> and <annex> both have the id 0"}, {"Pedestrians not evacuated"}},
    {"repeated_vertex", Replace(Geometry(), "<vertex px=\"5\" py=\"5\"/>", "<vertex px=\"5\" py=\"5\"/><vertex px=\"5\" py=\"5\"/>"),
     Persons(5, 5), Ini(), "", "", 1, {"has a wall of no length at (5, 5): a vertex is repeated"},
     {"Pedestrians not evacuated"}},
    {"start_in_obstacle", Geometry(kObstacle), Persons(6, 5, "<person id=\"6\" startX=\"-2\" startY=\"-2\"/>\n"),
     Ini(), "", "", 1, {"the start position (-2, -2) of pedestrian 6 lies inside the closed obstacle 7 <pillar>"},
     {"Pedestrians not evacuated"}},
    {"start_on_wall", Geometry(), Persons(6, 5, "<person id=\"6\" startX=\"-5\" startY=\"0\"/>\n"), Ini(), "", "", 1,
     {"the start position (-5, 0) of pedestrian 6 lies on a wall of subroom 0 of room 0"},
     {"Pedestrians not evacuated"}},
    {"door_off_its_wall", Replace(Replace(Geometry(), "<vertex px=\"5\" py=\"-1.000000\"/><vertex px=\"5\" py=\"1.000000\"/>",
                                          "<vertex px=\"5.5\" py=\"-1\"/><vertex px=\"5.5\" py=\"1\"/>"),
                                  "", ""),
     Persons(5, 5), Ini(), "", "", 1, {"transition 1 <exit>"}, {"Pedestrians not evacuated"}},
    // Options and values read strictly.
    {"time_step_subnormal", Geometry(), Persons(5, 5), Ini(), "", "-d 1e-320", 1,
     {"dt <1e-320> is not a finite decimal number"}, {}},
    {"threads_not_a_number", Geometry(), Persons(5, 5), Ini(), "", "-p abc", 1,
     {"the number of threads <abc> of option -p/--maxompthreads is not a whole number"}, {}},
    {"threads_empty", Geometry(), Persons(5, 5), Ini(), "", "-p ''", 1,
     {"the number of threads <> of option -p/--maxompthreads is not a whole number"}, {}},
    {"threads_huge", Geometry(), Persons(5, 5), Ini(), "", "-p 99999999999", 1,
     {"the number of threads <99999999999> of option -p/--maxompthreads is not a whole number"}, {"bad_alloc"}},
    {"seed_huge", Geometry(), Persons(5, 5), Replace(Ini(), "<seed>5</seed>", "<seed>1e999</seed>"), "", "", 1,
     {"the seed <1e999> of <seed>"}, {}},
    {"vertex_hex", Replace(Geometry(), "<vertex px=\"5\" py=\"5\"/>", "<vertex px=\"0x5\" py=\"5\"/>"), Persons(5, 5),
     Ini(), "", "", 1, {"px [0x5] and py [5] must be finite numbers"}, {}},
    {"vertex_trailing_text", Replace(Geometry(), "<vertex px=\"5\" py=\"5\"/>", "<vertex px=\"5\" py=\"5abc\"/>"),
     Persons(5, 5), Ini(), "", "", 1, {"px [5] and py [5abc] must be finite numbers"}, {}},
    {"router_id_empty", Geometry(), Persons(5, 5, "<person id=\"2\" router=\"\"/>\n"), Ini(), "", "", 1,
     {"the router id <> of <person id=\"2\">"}, {}},
    {"goal_nan", Geometry(), Persons(5, 5, "<person id=\"2\" goal=\"nan\"/>\n"), Ini(), "", "", 1,
     {"the goal <nan> of <person id=\"2\">"}, {}},
    {"room_zpos_inf", Replace(Geometry(), "caption=\"hall\">\n<subroom", "caption=\"hall\" zpos=\"inf\">\n<subroom"),
     Persons(5, 5), Ini(), "", "", 1, {"the attribute 'zpos' <inf> is not a finite decimal number"}, {}},
    // Unknown attributes: one warning each.
    {"unknown_attributes", Geometry(), Persons(5, 5, "", " router=\"4\" goal=\"42\""), Ini(), "", "", 0,
     {"WARNING: \t<dist> in line 5 of file <persons.xml>: unknown attribute 'router' is ignored",
      "WARNING: \t<dist> in line 5 of file <persons.xml>: unknown attribute 'goal' is ignored"},
     {}},
    // Group members as a range: every id of it must name a pedestrian.
    {"members_range_beyond_the_crowd", Geometry(), Persons(10, 10,
        "<groups><dist id=\"1\"><trip>-1</trip><goal>-1</goal><router>1</router><members>1-150</members></dist>"
        "</groups>\n"),
     Ini(), "", "", 1, {"ID [11] out of range"}, {}},
    {"members_range", Geometry(), Persons(10, 10,
        "<groups><dist id=\"1\"><trip>-1</trip><goal>1</goal><router>1</router><members>1-4, 7</members></dist>"
        "</groups>\n"),
     Ini(), "", "", 0, {"Pedestrians not evacuated [0]"}, {"ERROR:"}},
    // Each attribute of a force is optional: the others keep their defaults.
    {"force_nu_alone", Geometry(), Persons(5, 5), Ini("<force_ped nu=\"0.22\"/>\n"), "", "", 0,
     {"INFO: \tfrep_ped mu=0.22, dist_max=3, disteff_max=2, interpolation_width=0.1"}, {"missing attribute"}},
    // A successful run has no ERROR line: the graph router's start, a dist for nobody.
    {"graph_router_and_empty_dist", Geometry(),
     Replace(Persons(5, 5), "</distribution>", "<dist room_caption=\"hall\" number=\"0\"/>\n</distribution>"), Ini(), "",
     "", 0, {"INFO: \tGraph router: initialising on the building", "asks for no pedestrian: skipped"},
     {"ERROR:"}},
    {"ptmax_names_the_seconds", Geometry(), Persons(3, 3), Replace(Ini(), "<tmax unit=\"s\">60</tmax>", "<tmax unit=\"min\">1</tmax>"),
     "", "", 0, {"INFO: \tpTmax <1 min = 60 s>"}, {"unit ignored"}},
};

// The row's name becomes part of the test's name, so a single scenario can be picked with a
// filter. GoogleTest rejects duplicate or malformed names when it registers the tests.
INSTANTIATE_TEST_SUITE_P(Scenarios, RunFigures, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// SIGTERM in the middle of a run: the step ends, the footer and the summary are written, the
// log names the signal and the time, and the status is 128 + 15.
TEST(RunFiguresSignals, ATerminatedRunLeavesAWellFormedFile)
{
    const std::string dir = ScratchFolder("sigterm");
    std::ofstream(dir + "geo.xml") << Geometry();
    // A crowd of 200 behind a 2 m door, with the limit raised to 600 s below, gives the run enough
    // to do that it is still under way when the signal comes.
    std::ofstream(dir + "persons.xml") << Persons(200, 200);
    std::ofstream(dir + "ini.xml") << Ini();
    RunOptions options;
    options.cwd = dir;
    options.separate = true;
    ZensimProcess zensim("-q ini.xml -t 600", options);
    ASSERT_TRUE(zensim.Started()) << zensim.Wait().err;
    // Until the run has written a few frames (at most 60 s).
    const auto start = std::chrono::steady_clock::now();
    // Frame 3 in the file shows that the run is past its set-up; a signal sent at once could
    // arrive before any frame is written. The loop also ends after 60 s without failing, and the
    // checks below then judge what the run left.
    while (ReadFile(dir + "trajectories.xml").find("<frame ID=\"3\">") == std::string::npos &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(zensim.Signal(SIGTERM));
    const ZensimRun run = zensim.Wait();
    // Separates a program that handled the signal and exited by itself from one killed by the
    // default action of SIGTERM.
    ASSERT_TRUE(run.exited) << "ended by a signal";
    EXPECT_EQ(run.status, 128 + SIGTERM);
    const std::string& log = run.out;
    // Shows the last 3000 characters of the log. A shorter log is shown from 0, since the unsigned
    // subtraction would wrap round and substr would throw.
    EXPECT_NE(log.find("ERROR: \tstopped by SIGTERM at t="), std::string::npos) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    EXPECT_NE(log.find("Evacuation not finished: stopped by SIGTERM at t="), std::string::npos);
    // The text stops at the bracket because the number left inside depends on when the signal
    // arrived.
    EXPECT_NE(log.find("Pedestrians not evacuated ["), std::string::npos);
    tinyxml2::XMLDocument doc;
    // ASSERT, because a document that failed to load may have no root element for the next line to
    // use.
    ASSERT_EQ(doc.LoadFile((dir + "trajectories.xml").c_str()), tinyxml2::XML_SUCCESS);
    EXPECT_NE(doc.RootElement()->LastChildElement("frame"), nullptr);
}

} // namespace
