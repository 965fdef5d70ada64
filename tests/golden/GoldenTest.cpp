#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "common/RunZensim.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include "common/TrajectoryAudit.h"
#include "building/Building.h"
#include "building/Obstacle.h"
#include "geometry/Point.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "agent/RoutingEngine.h"

// Golden outputs: whole runs of zensim on the bundled examples and a few scenarios, compared
// byte for byte with the stored trajectories, pathway file, log and standard error. The runs
// ask for 4 unpinned threads, so that the log's thread line does not depend on the machine.
// tests/golden/update.sh rewrites the stored files after a deliberate change of behaviour.
// Beside the comparison, every frame of every run is checked against whole-run invariants.
namespace {

const std::string kSource = std::string(ZEN_TEST_DATA) + "/../..";
const std::string kGolden = std::string(ZEN_TEST_DATA) + "/../golden";

struct Scenario {
    const char* name;     // test name and folder of the expected files
    const char* folder;   // run from here, relative to the source root (holds ini.xml)
    const char* geometry; // geometry file, relative to the source root
    const char* options;  // after -q ini.xml
    bool pathway;         // -Q: write the pathway file
    const char* traffic;  // the traffic file the run reads, relative to the source root, or empty
};

// The parameter as ctest shows it in the test name.
void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

const Scenario kScenarios[] = {
    // one pedestrian, a straight corridor, the whole run
    {"corridor", "examples/corridor", "examples/corridor/geo.xml", "", false, ""},
    // 100 pedestrians at a narrow door, the first seconds
    {"bottleneck", "examples/bottleneck", "examples/bottleneck/geo.xml", "-t 6 -D 4", false, ""},
    // the same door with the force model on the built-in defaults, the first seconds
    {"defaults", "examples/defaults", "examples/defaults/geo.xml", "-t 4 -D 4", false, ""},
    // two halls, a pillar, a stair and two exits, both routers, the whole run with the pathway file
    {"building", "examples/building", "examples/building/geo.xml", "-D 2", true, ""},
    // the building with its west exit closed by the traffic file and help lines from the routing file
    {"closed_door", "tests/golden/scenarios/closed_door", "examples/building/geo.xml", "", true,
     "tests/golden/scenarios/closed_door/traffic.xml"},
    // two rooms, three subrooms, a help line, brute-force neighbours
    {"tworooms", "tests/golden/scenarios/tworooms", "tests/data/routing/tworooms.xml", "", true, ""},
};

struct RunOutput {
    int status = -1;
    std::string trajectories, pathway, log, errors;
};

// The log without the two lines that depend on the machine's speed.
std::string WithoutTimingLines(const std::string& text)
{
    std::string kept;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(begin, end - begin);
        if (line.rfind("Exec Time [s]", 0) != 0 && line.rfind("Real Time Factor", 0) != 0)
            kept += line;
        begin = end;
    }
    return kept;
}

// Every occurrence of from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

RunOutput Run(const Scenario& s)
{
    const std::string dir = ScratchFolder(std::string("golden_") + s.name);
    const std::string traj = dir + "trajectories.xml", path = dir + "pathway.txt";
    std::string args = "-q ini.xml -p 4 " + std::string(s.options) + " -T '" + traj + "'";
    if (s.pathway)
        args += " -Q '" + path + "'";
    RunOptions options;
    options.cwd = kSource + "/" + s.folder;
    options.separate = true;
    options.unset = {"OMP_PROC_BIND", "OMP_PLACES"};
    const ZensimRun run = RunZensim(args, options);
    RunOutput r;
    r.status = run.status;
    // The output folder is the only part of the outputs that changes from run to run.
    const std::string folder = dir.substr(0, dir.size() - 1);
    r.trajectories = Replaced(ReadFile(traj), folder, "@OUT@");
    r.pathway = s.pathway ? Replaced(ReadFile(path + "_p0"), folder, "@OUT@") : "";
    r.log = Replaced(WithoutTimingLines(run.out), folder, "@OUT@");
    r.errors = Replaced(run.err, folder, "@OUT@");
    return r;
}

bool Updating() { return std::getenv("ZEN_GOLDEN_UPDATE") != nullptr; }

void Store(const std::string& file, const std::string& text)
{
    std::ofstream f(file, std::ios::binary);
    f << text;
    ASSERT_TRUE(f.good()) << file;
}

// The first line where two texts differ, for a readable failure.
std::string FirstDifference(const std::string& expected, const std::string& actual)
{
    size_t line = 1, begin = 0;
    for (size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
        if (expected[i] != actual[i]) {
            const size_t e = expected.find('\n', begin), a = actual.find('\n', begin);
            return "line " + std::to_string(line) + "\n  expected: " + expected.substr(begin, e - begin) +
                   "\n  actual:   " + actual.substr(begin, a - begin);
        }
        if (expected[i] == '\n') {
            ++line;
            begin = i + 1;
        }
    }
    return "one is a prefix of the other (sizes " + std::to_string(expected.size()) + " and " +
           std::to_string(actual.size()) + ")";
}

void Compare(const std::string& file, const std::string& actual)
{
    const std::string expected = ReadFile(file);
    ASSERT_FALSE(expected.empty() && !actual.empty()) << "no stored file " << file << ": run tests/golden/update.sh";
    EXPECT_TRUE(expected == actual) << file << " differs at " << FirstDifference(expected, actual);
}

// ctest runs every test in its own process: a scenario runs once per process, when first asked.
const RunOutput& Output(const Scenario& s)
{
    static std::map<std::string, RunOutput> outputs;
    const auto found = outputs.find(s.name);
    return found != outputs.end() ? found->second : outputs.emplace(s.name, Run(s)).first->second;
}

using Golden = testing::TestWithParam<Scenario>;

TEST_P(Golden, OutputsEqualTheStoredOnes)
{
    const Scenario& s = GetParam();
    const RunOutput& r = Output(s);
    ASSERT_EQ(r.status, 0) << r.log.substr(r.log.size() > 2000 ? r.log.size() - 2000 : 0) << r.errors;
    const std::string dir = kGolden + "/expected/" + s.name;
    const std::vector<std::pair<std::string, const std::string*>> files = {
        {"trajectories.xml", &r.trajectories}, {"log.txt", &r.log}, {"stderr.txt", &r.errors}};
    if (Updating()) {
        mkdir((kGolden + "/expected").c_str(), 0755);
        mkdir(dir.c_str(), 0755);
        for (const auto& [name, text] : files)
            Store(dir + "/" + name, *text);
        if (s.pathway)
            Store(dir + "/pathway.txt", r.pathway);
        GTEST_SKIP() << "stored the outputs in " << dir;
    }
    ASSERT_FALSE(r.trajectories.empty());
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        Compare(dir + "/" + name, *text);
    }
    if (s.pathway) {
        ASSERT_FALSE(r.pathway.empty());
        Compare(dir + "/pathway.txt", r.pathway);
    }
}

// A centre may stand this far (metres) beyond an outline: a pedestrian that has just passed a
// door is relocated or removed only at the end of its step.
constexpr double kTolerance = 0.01;

// The frame rate the trajectory header names (frames per second), or 0.
double FrameRate(const std::string& trajectories)
{
    const size_t at = trajectories.find("<frameRate>");
    return at == std::string::npos ? 0.0 : std::strtod(trajectories.c_str() + at + 11, nullptr);
}

TEST_P(Golden, EveryFrameKeepsTheInvariants)
{
    const Scenario& s = GetParam();
    const RunOutput& r = Output(s);
    ASSERT_EQ(r.status, 0);
    const WalkableArea area(kSource + "/" + s.geometry, *s.traffic != '\0' ? kSource + "/" + s.traffic : "");
    const double fps = FrameRate(r.trajectories);
    ASSERT_GT(fps, 0.0);
    // Between two frames a pedestrian moves at most (2 m/s + 0.5 m/s) / fps, plus one step.
    const AuditResult audit = AuditTrajectories(area, r.trajectories, kTolerance, 2.5 / fps + 0.03);
    RecordProperty("frames", static_cast<int>(audit.frames));
    RecordProperty("agents_outside", static_cast<int>(audit.outsidePositions));
    EXPECT_GT(audit.positions, 0u);
    EXPECT_EQ(audit.unreadable, 0) << "positions that are not finite numbers";
    // Inside the walkable area within 1 cm, never across a wall or a closed door, gone only at
    // an open exit; the count never rises and nobody appears later.
    EXPECT_EQ(audit.WallCrossers().size(), 0u) << audit.Summary();
    EXPECT_EQ(audit.countRises, 0) << audit.Summary();
    EXPECT_EQ(audit.newAgents, 0) << audit.Summary();
}

INSTANTIATE_TEST_SUITE_P(Runs, Golden, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return info.param.name; });

} // namespace
