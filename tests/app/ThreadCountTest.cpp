#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "common/RunZensim.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"

// Whole runs with -p 1, 2, 4, 8 and 0 (one thread per allowed CPU): the trajectory files are
// byte-identical, and so are the logs and the error streams but for the lines that name the
// thread count and the wall-clock time. -p 0 counts the CPUs of the affinity mask.
namespace {

const std::string kExamples = ZEN_EXAMPLES;

// The routers' choices on threads need crowds of more than two passes' worth of pedestrians
// (CrowdThreads): these scenarios put crowds of 400 on the bundled geometries and of 1,100 (for
// eight threads) in the large room, with the routers of the examples.
struct Crowd {
    const char* geometry;     // example folder whose geometry is used
    const char* distribution; // the <dist> elements
    int number;               // pedestrians
    int router;               // router of the pedestrians 1 .. routed (group 1)
    int routed;               // how many have it (the others: router 1)
    int goal;                 // their final destination (transition id, -1 the nearest exit)
    const char* routers;      // the <router> elements
    bool traffic;             // the example's traffic file (closed doors)
};

struct Scenario {
    const char* name;
    const char* ini;   // relative to the examples folder; empty for a crowd
    const char* extra; // further options
    Crowd crowd;
};

// Writes the crowd's initialisation and persons files into the test's scratch folder; returns
// the initialisation file.
std::string WriteCrowd(const Crowd& c)
{
    std::string members;
    for (int id = 1; id <= c.routed; ++id)
        members += (id > 1 ? "," : "") + std::to_string(id);
    std::ofstream persons(ScratchFile("persons.xml"));
    persons << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<persons>\n  <header><number>" << c.number
            << "</number></header>\n  <distribution>" << c.distribution << "</distribution>\n"
            << "  <groups><dist id=\"1\"><trip>-1</trip><goal>" << c.goal << "</goal><router>" << c.router
            << "</router><members>" << members << "</members></dist></groups>\n  <routers>" << c.routers
            << "</routers>\n</persons>\n";
    const std::string folder = kExamples + "/" + c.geometry + "/";
    std::ofstream ini(ScratchFile("ini.xml"));
    ini << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZENgcfm>\n  <seed>77</seed>\n  <geometry>" << folder
        << "geo.xml</geometry>\n  <person>persons.xml</person>\n"
        << (c.traffic ? "  <traffic>" + folder + "traffic.xml</traffic>\n" : std::string())
        << "  <trajectories format=\"xml-plain\" fps=\"4\"><file location=\"trajectories.xml\"/></trajectories>\n"
        << "  <parameters>\n    <tmax unit=\"s\">300</tmax>\n    <solver>euler</solver>\n"
        << "    <stepsize>0.01</stepsize>\n    <exitCrossingStrategy>3</exitCrossingStrategy>\n"
        << "    <linkedcells enabled=\"true\" cell_size=\"2.2\"/>\n  </parameters>\n</ZENgcfm>\n";
    return ScratchFile("ini.xml");
}

// The text without the lines that depend on the thread count or the machine: the thread lines
// of the set-up, the summary's thread count and the wall-clock times.
std::string WithoutThreadLines(const std::string& text)
{
    static const std::regex threads(" threads \\[[0-9]+\\]");
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("\tThreads of the ", 0) == 0 || line.rfind("Exec Time [s]", 0) == 0 ||
            line.rfind("Real Time Factor", 0) == 0)
            continue;
        kept += std::regex_replace(line, threads, " threads [...]") + "\n";
    }
    return kept;
}

// What a run with -p threads leaves: its trajectory file, its log (standard output) and its
// standard error, the last two without the thread lines; and its exit status.
struct Outputs {
    int status = -1;
    std::string trajectories;
    std::string log;
    std::string err;
};

Outputs RunWithThreads(const std::string& ini, const Scenario& s, int threads)
{
    const std::string trajectories = ScratchFile("trajectories_" + std::to_string(threads) + ".xml");
    const ZensimRun run = RunZensim("-q '" + ini + "' " + s.extra + " -T '" + trajectories + "' -p " +
                                        std::to_string(threads),
                                    "", true);
    Outputs o;
    o.status = run.status;
    o.trajectories = ReadFile(trajectories);
    o.log = WithoutThreadLines(run.out);
    o.err = WithoutThreadLines(run.err);
    std::remove(trajectories.c_str());
    return o;
}

// The parameter as ctest shows it beside the test name: stable text, not the bytes.
void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

class ThreadCount : public testing::TestWithParam<Scenario> {};

const char* const kLocal = "<router id=\"1\" method=\"local_shortest\"/>";
const char* const kLocalAndGlobal =
    "<router id=\"1\" method=\"local_shortest\"/><router id=\"2\" method=\"global_shortest\"/>";
const char* const kBuilding =
    "<dist room_caption=\"west hall\" number=\"300\"/><dist room_caption=\"east hall\" subroom_id=\"0\" "
    "number=\"100\"/>";
const char* const kHall = "<dist room_caption=\"hall\" number=\"400\"/>";
const Crowd kNoCrowd{"", "", 0, 0, 0, 0, "", false};

} // namespace

TEST_P(ThreadCount, TrajectoriesAndLogsAreIdenticalForEveryThreadCount)
{
    const Scenario& s = GetParam();
    const std::string ini = s.ini[0] != '\0' ? kExamples + "/" + s.ini : WriteCrowd(s.crowd);
    const Outputs single = RunWithThreads(ini, s, 1);
    ASSERT_EQ(single.status, 0) << single.log.substr(0, 3000) << single.err.substr(0, 3000);
    ASSERT_NE(single.trajectories.find("</trajectoriesDataset>"), std::string::npos);
    ASSERT_NE(single.trajectories.find("<frame ID=\"1\">"), std::string::npos);
    ASSERT_NE(single.log.find("Pedestrians not evacuated ["), std::string::npos);
    for (const int threads : {2, 4, 8, 0}) {
        SCOPED_TRACE(threads);
        const Outputs other = RunWithThreads(ini, s, threads);
        EXPECT_EQ(other.status, 0);
        EXPECT_TRUE(other.trajectories == single.trajectories) << "the trajectories of -p " << threads << " differ";
        EXPECT_EQ(other.log, single.log);
        EXPECT_EQ(other.err, single.err);
    }
}

// Every bundled example from start to end (the recommended configuration, the collision-free
// speed model; the force model on the built-in defaults for 30 s; the closed doors with the graph
// router and the two exits with the quickest path router, as their files say); the 2,000
// pedestrians of the large room for half a simulated second (enough pedestrians for every thread
// count to be used); and crowds for the routers' choices on threads: the local and the global
// router with a goal round an obstacle, the quickest path router alone, beside the local router
// (then its choices stay in list order) and round an obstacle, and the graph router, whose shared
// knowledge keeps its choices in list order.
const Scenario kScenarios[] = {
    {"corridor", "corridor/ini.xml", "", kNoCrowd},
    {"bottleneck", "bottleneck/ini.xml", "", kNoCrowd},
    {"building", "building/ini.xml", "", kNoCrowd},
    {"twoExits", "two-exits/ini.xml", "-R 3", kNoCrowd},
    {"closedDoor", "closed-door/ini.xml", "-R 4", kNoCrowd},
    {"defaults", "defaults/ini.xml", "-t 30", kNoCrowd},
    {"largeRoom", "../bench/largeroom/ini.xml", "-t 0.5", kNoCrowd},
    {"localAndGlobalRouters", "", "-t 15", {"building", kBuilding, 400, 2, 200, 2, kLocalAndGlobal, false}},
    {"quickestRouter", "", "-R 3 -t 15", {"two-exits", kHall, 400, 3, 400, -1, kLocal, false}},
    {"quickestBesideLocal", "", "-R 3 -t 10", {"two-exits", kHall, 400, 3, 200, -1, kLocal, false}},
    {"quickestRoundAnObstacle", "", "-R 3 -t 15", {"building", kBuilding, 400, 3, 400, -1, kLocal, false}},
    {"graphRouter", "", "-R 4 -t 10", {"closed-door", kHall, 400, 4, 400, -1, kLocal, true}},
    {"eightThreadsLocalAndGlobal", "", "-t 1",
     {"../bench/largeroom", "<dist room_caption=\"large room\" number=\"1100\"/>", 1100, 2, 550, -1,
      kLocalAndGlobal, false}},
};

INSTANTIATE_TEST_SUITE_P(Runs, ThreadCount, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST(ThreadCount, EveryBundledExampleIsRunWithEveryThreadCount)
{
    // A new example joins the table above.
    for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
        if (!entry.is_directory())
            continue;
        const std::string ini = entry.path().filename().string() + "/ini.xml";
        bool listed = false;
        for (const Scenario& s : kScenarios)
            listed = listed || ini == s.ini;
        EXPECT_TRUE(listed) << ini << " is not in the thread count scenarios";
    }
}

namespace {

// The log of a 0.05 s run of the 2,000-person large room with the given options (after the
// ini file) on the first cpus CPUs this process may run on; options.unset and options.env give
// the OpenMP environment.
std::string LogOnCpus(int cpus, RunOptions options, const std::string& args)
{
    options.cpus = cpus;
    const ZensimRun run = RunZensim("-q '" + std::string(ZEN_EXAMPLES) + "/../bench/largeroom/ini.xml' " + args +
                                        " -t 0.05 -T '" + ScratchFile("affinity.xml") + "'",
                                    options);
    return run.status == 0 ? run.output : "status " + std::to_string(run.status) + "\n" + run.output;
}

// The OpenMP environment of a run: without OMP_PROC_BIND and OMP_PLACES, or with OMP_PROC_BIND.
RunOptions Unpinned()
{
    RunOptions options;
    options.unset = {"OMP_PROC_BIND", "OMP_PLACES"};
    return options;
}

RunOptions PinnedClose()
{
    RunOptions options;
    options.env = {{"OMP_PROC_BIND", "close"}};
    return options;
}

} // namespace

TEST(ThreadCount, PZeroRunsOneThreadPerCpuOfTheAffinityMaskAndTheSummaryNamesIt)
{
    // Two allowed CPUs, whatever the machine's load: -p 0 gives two threads (2,000 pedestrians
    // are enough for both), not pinned unless the OpenMP environment asks for it.
    const std::string log = LogOnCpus(2, Unpinned(), "-p 0");
    EXPECT_NE(log.find("\tThreads of the force step: at most 2 (-p 0: the CPUs this process may "
                       "run on), not pinned;"),
              std::string::npos)
        << log.substr(0, 3000);
    EXPECT_NE(log.find("\nPedestrians not evacuated [2000] threads [2]\n"), std::string::npos);

    const std::string pinned = LogOnCpus(2, PinnedClose(), "-p 0");
    EXPECT_NE(pinned.find("at most 2 (-p 0: the CPUs this process may run on), pinned (close);"),
              std::string::npos)
        << pinned.substr(0, 3000);
}

TEST(ThreadCount, AGivenCountIsTakenAsGivenAndTheSummaryNamesTheThreadsUsed)
{
    // One allowed CPU: -p 0 runs one thread, -p 8 still eight.
    const std::string one = LogOnCpus(1, RunOptions(), "-p 0");
    EXPECT_NE(one.find("at most 1 (-p 0: the CPUs this process may run on)"), std::string::npos)
        << one.substr(0, 3000);
    EXPECT_NE(one.find("\nPedestrians not evacuated [2000] threads [1]\n"), std::string::npos);
    const std::string eight = LogOnCpus(1, RunOptions(), "-p 8");
    EXPECT_NE(eight.find("at most 8 (-p 8), not pinned"), std::string::npos);
    EXPECT_NE(eight.find("\nPedestrians not evacuated [2000] threads [8]\n"), std::string::npos);
}
