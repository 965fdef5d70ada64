#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/RunZensim.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"

// Whole runs with -p 1, 2, 4, 8 and 0 (one thread per allowed CPU): the trajectory files are
// byte-identical. -p 0 counts the CPUs of the affinity mask.
namespace {

struct Scenario {
    const char* name;
    const char* ini;   // relative to the examples folder
    const char* extra; // further options
};

// Runs zensim on the scenario with -p threads; returns the trajectory file's bytes and sets
// status to the exit status.
std::string Trajectories(const Scenario& s, int threads, int& status)
{
    const std::string trajectories = ScratchFile(std::string(s.name) + "_" + std::to_string(threads) + ".xml");
    RunOptions options;
    options.separate = true;
    const ZensimRun run = RunZensim("-q '" + std::string(ZEN_EXAMPLES) + "/" + s.ini + "' " + s.extra + " -T '" +
                                        trajectories + "' -p " + std::to_string(threads),
                                    options);
    status = run.status;
    const std::string bytes = ReadFile(trajectories);
    std::remove(trajectories.c_str());
    return bytes;
}

// The parameter as ctest shows it beside the test name: stable text, not the bytes.
void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

class ThreadCount : public testing::TestWithParam<Scenario> {};

} // namespace

TEST_P(ThreadCount, TrajectoriesAreByteIdenticalForEveryThreadCount)
{
    int status = -1;
    const std::string single = Trajectories(GetParam(), 1, status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(single.find("</trajectoriesDataset>"), std::string::npos);
    ASSERT_NE(single.find("<frame ID=\"1\">"), std::string::npos);
    for (const int threads : {2, 4, 8, 0}) {
        SCOPED_TRACE(threads);
        const std::string other = Trajectories(GetParam(), threads, status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(other == single) << "the trajectories of -p " << threads << " differ";
    }
}

// The bundled examples from start to end (the recommended configuration, the collision-free
// speed model; the force model on the built-in defaults for 30 s), and the 2,000 pedestrians of
// the large room for half a simulated second (enough pedestrians for every thread count to be
// used).
INSTANTIATE_TEST_SUITE_P(
    Runs, ThreadCount,
    testing::Values(Scenario{"corridor", "corridor/ini.xml", ""},
                    Scenario{"bottleneck", "bottleneck/ini.xml", ""},
                    Scenario{"building", "building/ini.xml", ""},
                    Scenario{"twoExits", "two-exits/ini.xml", "-R 3"},
                    Scenario{"closedDoor", "closed-door/ini.xml", "-R 4"},
                    Scenario{"defaults", "defaults/ini.xml", "-t 30"},
                    Scenario{"largeRoom", "../bench/largeroom/ini.xml", "-t 0.5"}),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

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
