#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "common/RunZensim.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include "common/TrajectoryAudit.h"

// Whole runs of small scenarios that used to break the physics or the counts: every frame is
// checked against the walkable area (walls, obstacle walls and closed doors are impassable),
// nobody disappears except at an open exit, the agent count never rises, the run ends with
// status 0 and the summary counts everybody who did not leave by an exit as not evacuated.
//
// ZEN_INTEGRITY_SEEDS=n runs every seeded scenario with n seeds, ZEN_INTEGRITY_FPS and
// ZEN_INTEGRITY_TMAX override the frame rate and the simulated time (for measurements; the
// defaults keep the suite short).
namespace {

const std::string kSource = std::string(ZEN_TEST_DATA) + "/../..";
const std::string kData = std::string(ZEN_TEST_DATA) + "/integrity";

struct Scenario {
    const char* name;
    const char* geometry; // relative to the source root
    const char* persons;  // relative to the source root
    const char* traffic;  // relative to the source root, or empty
    int seeds;            // seeds 1..seeds (0: only the fixed seed below)
    int seed;             // the fixed seed when seeds is 0
    double tmax;          // seconds
    int stuck;            // pedestrians that cannot leave (-1: not checked)
    const char* options;  // after -q ini.xml
};

const Scenario kScenarios[] = {
    // the bundled example, changing only the seed
    {"bottleneck", "examples/bottleneck/geo.xml", "examples/bottleneck/persons.xml", "", 3, 0, 150, 0, ""},
    // 300 people (3 per m^2) through a 0.8 m door
    {"narrow_door_300", "tests/data/integrity/narrow_door.xml", "tests/data/integrity/persons300.xml", "", 1, 0, 40, -1, ""},
    // two subrooms split by a wall with a 1 m crossing
    {"two_subrooms", "tests/data/integrity/two_subrooms.xml", "tests/data/integrity/persons200_first.xml", "",
     0, 2002, 40, -1, ""},
    // the entrance of a corridor-shaped bottleneck
    {"corridor_entrance", "tests/data/integrity/corridor.xml", "tests/data/integrity/persons100.xml", "", 1, 0, 40, -1, ""},
    // the main door of the building example closed: the five sent to the stair exit stay
    {"closed_main_door", "examples/building/geo.xml", "examples/building/persons.xml",
     "tests/data/integrity/close_main_door.xml", 0, 2002, 60, 5, ""},
    // the stair exit closed: the five whose goal it is stay
    {"closed_goal_exit", "examples/building/geo.xml", "examples/building/persons.xml",
     "tests/data/integrity/close_stair_exit.xml", 0, 2002, 130, 5, ""},
    // a pillar hides the door from some start positions
    {"pillar", "tests/data/integrity/pillar.xml", "tests/data/integrity/persons20.xml", "", 4, 0, 60, 0, ""},
    // the subroom's own corner hides the door
    {"l_shape", "tests/data/integrity/lshape.xml", "tests/data/integrity/persons20.xml", "", 2, 0, 60, 0, ""},
    // the same two with the graph router
    {"pillar_graph", "tests/data/integrity/pillar.xml", "tests/data/integrity/persons20_graph.xml", "", 4, 0, 60, 0,
     "-R 4"},
    {"l_shape_graph", "tests/data/integrity/lshape.xml", "tests/data/integrity/persons20_graph.xml", "", 2, 0, 60, 0,
     "-R 4"},
    // 4 people per m^2 at the start, with the default pedestrian repulsion (nu 0.4)
    {"density_4", "tests/data/integrity/narrow_door.xml", "tests/data/integrity/persons400.xml", "", 2, 0, 10, -1,
     "-x 0.4"},
};

#ifdef __SANITIZE_ADDRESS__
// Under the sanitizers (a Debug build) a run is some hundred times slower: one seed per scenario
// and a quarter of the simulated time, which checks the invariants but not who is left at the end.
constexpr bool kShortened = true;
#else
constexpr bool kShortened = false;
#endif

struct Case {
    Scenario scenario;
    int seed;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.scenario.name << " seed " << c.seed; }

int EnvInt(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    const int seeds = EnvInt("ZEN_INTEGRITY_SEEDS", 0);
    for (const Scenario& s : kScenarios) {
        if (s.seeds == 0) {
            cases.push_back({s, s.seed});
            continue;
        }
        const int count = seeds > 0 ? seeds : kShortened ? 1 : s.seeds;
        for (int seed = 1; seed <= count; ++seed)
            cases.push_back({s, seed});
    }
    return cases;
}

struct RunOutput {
    int status = -1;
    std::string log, errors, trajectories;
    double fps = 0;
    double tmax = 0;
};

// The initialisation file of the bundled bottleneck example with the given files and seed.
std::string IniFile(const Case& c, double tmax, double fps)
{
    const Scenario& s = c.scenario;
    std::string ini = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZENgcfm>\n";
    ini += "  <seed>" + std::to_string(c.seed) + "</seed>\n";
    ini += "  <geometry>" + kSource + "/" + s.geometry + "</geometry>\n";
    ini += "  <person>" + kSource + "/" + s.persons + "</person>\n";
    if (*s.traffic != '\0')
        ini += "  <traffic>" + kSource + "/" + s.traffic + "</traffic>\n";
    ini += "  <trajectories format=\"xml-plain\" fps=\"" + std::to_string(fps) +
           "\">\n    <file location=\"trajectories.xml\"/>\n  </trajectories>\n";
    ini += "  <parameters>\n    <tmax unit=\"s\">" + std::to_string(tmax) + "</tmax>\n"
           "    <solver>euler</solver>\n    <stepsize>0.01</stepsize>\n"
           "    <exitCrossingStrategy>3</exitCrossingStrategy>\n"
           "    <linkedcells enabled=\"true\" cell_size=\"2.2\"/>\n"
           "    <v0 mu=\"1.24\" sigma=\"0.26\"/>\n    <bmax mu=\"0.25\" sigma=\"0.001\"/>\n"
           "    <bmin mu=\"0.2\" sigma=\"0.001\"/>\n    <amin mu=\"0.18\" sigma=\"0.001\"/>\n"
           "    <tau mu=\"0.5\" sigma=\"0.001\"/>\n    <atau mu=\"0.53\" sigma=\"0.001\"/>\n"
           "    <force_ped nu=\"0.3\" dist_max=\"3\" disteff_max=\"2\" interpolation_width=\"0.1\"/>\n"
           "    <force_wall nu=\"0.2\" dist_max=\"3\" disteff_max=\"2\" interpolation_width=\"0.1\"/>\n"
           "  </parameters>\n</ZENgcfm>\n";
    return ini;
}

RunOutput RunIni(const Case& c, const std::string& iniText, RunOutput r)
{
    const std::string dir = ScratchFolder(std::string("integrity_") + c.scenario.name + "_" + std::to_string(c.seed));
    std::ofstream(dir + "ini.xml") << iniText;
    const ZensimRun run = RunZensim("-q ini.xml " + std::string(c.scenario.options) + " --progress", dir, true);
    r.status = run.status;
    r.log = run.out;
    r.errors = run.err;
    r.trajectories = ReadFile(dir + "trajectories.xml");
    return r;
}

RunOutput RunCase(const Case& c)
{
    RunOutput r;
    r.fps = EnvInt("ZEN_INTEGRITY_FPS", 10);
    r.tmax = EnvInt("ZEN_INTEGRITY_TMAX", 0) > 0 ? EnvInt("ZEN_INTEGRITY_TMAX", 0)
             : kShortened                          ? c.scenario.tmax / 4
                                                   : c.scenario.tmax;
    return RunIni(c, IniFile(c, r.tmax, r.fps), r);
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The number in "<label> [n]" of the log, or -1.
int Summary(const std::string& log, const std::string& label)
{
    std::smatch m;
    if (!std::regex_search(log, m, std::regex(label + R"( \[(\d+)\])")))
        return -1;
    return std::atoi(m[1].str().c_str());
}

// The evacuation time of the summary (whole seconds), or -1.
int SummaryTime(const std::string& log)
{
    std::smatch m;
    if (!std::regex_search(log, m, std::regex(R"(Evac Time \[s\]\s*: (\d+))")))
        return -1;
    return std::atoi(m[1].str().c_str());
}

class Integrity : public testing::TestWithParam<Case> {};

TEST_P(Integrity, RunsToItsEndAndKeepsTheInvariants)
{
    const Case& c = GetParam();
    const RunOutput r = RunCase(c);
    const double tmax = r.tmax;
    const WalkableArea area(kSource + "/" + c.scenario.geometry,
                            *c.scenario.traffic != '\0' ? kSource + "/" + c.scenario.traffic : "");
    // Between two frames a pedestrian moves at most (2 m/s + 0.5 m/s) / fps, plus one step.
    const double reach = 2.5 / r.fps + 0.03;
    const AuditResult audit = AuditTrajectories(area, r.trajectories, 0.01, reach);
    const int notEvacuated = Summary(r.log, "Pedestrians not evacuated");
    const int removed = Summary(r.log, "Pedestrians removed");
    const size_t relocated = Count(r.log, " relocated from room/subroom ");
    const size_t unknownExit = Count(r.log, "via unknown exit");
    const size_t removedLines = Count(r.log, ", not evacuated: ");
    const int evacTime = SummaryTime(r.log);
    std::cout << "INTEGRITY " << c.scenario.name << " seed " << c.seed << ": status " << r.status
              << ", evac time " << evacTime << ", not evacuated " << notEvacuated << ", removed " << removed << ", relocated "
              << relocated << ", unknown exit " << unknownExit << ", removal lines " << removedLines << "; " << audit.Summary() << std::endl;

    ASSERT_EQ(r.status, 0) << r.log.substr(r.log.size() > 3000 ? r.log.size() - 3000 : 0) << r.errors;
    EXPECT_EQ(audit.WallCrossers().size(), 0u) << audit.Summary();
    EXPECT_EQ(audit.countRises, 0);
    EXPECT_EQ(audit.newAgents, 0);
    EXPECT_EQ(audit.unreadable, 0);
    EXPECT_EQ(relocated + unknownExit, 0u);
    EXPECT_EQ(removedLines, 0u) << "pedestrians removed without passing an exit";
    // Everybody still inside at the end is not evacuated, and so is everybody removed elsewhere
    // than at an open exit.
    ASSERT_GE(notEvacuated, 0);
    EXPECT_GE(static_cast<size_t>(notEvacuated), audit.vanishedAway.size());
    if (evacTime + 1 >= static_cast<int>(tmax)) {
        EXPECT_GE(static_cast<size_t>(notEvacuated), audit.lastFrame.size() + audit.vanishedAway.size());
    }
    // Who is left at the end, unless the run was shortened.
    const bool whole = r.tmax >= c.scenario.tmax;
    if (whole && c.scenario.stuck == 0) {
        // Everybody left before the end.
        EXPECT_LT(evacTime, static_cast<int>(tmax));
        EXPECT_EQ(notEvacuated, 0);
    } else if (whole && c.scenario.stuck > 0) {
        EXPECT_EQ(notEvacuated, c.scenario.stuck);
        EXPECT_EQ(audit.lastFrame.size(), static_cast<size_t>(c.scenario.stuck));
    }
}

TEST(IntegritySetUp, TwoPedestriansOnOneStartPointAreRefusedNamingBoth)
{
    Case c{kScenarios[1], 1};
    c.scenario.persons = "tests/data/integrity/same_start.xml";
    const RunOutput r = RunCase(c);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.log.find("ERROR: \tPeds [1] and [3] have the same start point (3.000000, 3.000000)"),
              std::string::npos)
        << r.log;
    EXPECT_EQ(r.log.find("Start runSimulation"), std::string::npos);
}

TEST(IntegrityDefaults, CounterflowThroughTheCorridorsDoorEndsKeepsEveryoneRouted)
{
    // With the built-in parameters, people entering the corridor past a door's end used to stand
    // beyond the corridor's wall line, where no door was in sight: the run ended with status 1.
    Case c{{"counterflow", "tests/data/integrity/counterflow.xml", "tests/data/integrity/persons_counterflow.xml",
            "", 0, 8, kShortened ? 24 : 30, -1, ""},
           8};
    const std::string ini = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZENgcfm>\n  <seed>8</seed>\n"
                            "  <geometry>" + kSource + "/" + c.scenario.geometry + "</geometry>\n"
                            "  <person>" + kSource + "/" + c.scenario.persons + "</person>\n"
                            "  <trajectories format=\"xml-plain\" fps=\"10\">\n"
                            "    <file location=\"trajectories.xml\"/>\n  </trajectories>\n"
                            "  <parameters>\n    <tmax unit=\"s\">" + std::to_string(c.scenario.tmax) + "</tmax>\n"
                            "    <linkedcells enabled=\"true\" cell_size=\"2.2\"/>\n  </parameters>\n</ZENgcfm>\n";
    RunOutput r;
    r.fps = 10;
    r.tmax = c.scenario.tmax;
    r = RunIni(c, ini, r);
    ASSERT_EQ(r.status, 0) << r.log.substr(r.log.size() > 3000 ? r.log.size() - 3000 : 0) << r.errors;
    EXPECT_EQ(r.log.find("a valid destination could not be found"), std::string::npos);
    EXPECT_EQ(Count(r.log, ", not evacuated: "), 0u);
    const WalkableArea area(kSource + "/" + c.scenario.geometry, "");
    const AuditResult audit = AuditTrajectories(area, r.trajectories, 0.01, 2.5 / r.fps + 0.03);
    EXPECT_EQ(audit.WallCrossers().size(), 0u) << audit.Summary();
    EXPECT_EQ(audit.outsidePositions, 0u) << audit.Summary();
}

std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.scenario.name) + "_seed" + std::to_string(info.param.seed);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Integrity, testing::ValuesIn(Cases()), CaseName);

} // namespace
