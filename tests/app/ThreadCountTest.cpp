#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
    const std::string base = ScratchDir() + "zen_threads_" + std::to_string(getpid()) +
                             "_" + s.name + "_" + std::to_string(threads);
    const std::string trajectories = base + ".xml";
    const std::string command = "'" ZENSIM_BIN "' -q '" + std::string(ZEN_EXAMPLES) + "/" +
                                s.ini + "' " + s.extra + " -T '" + trajectories + "' -p " +
                                std::to_string(threads) + " > /dev/null 2> '" + base + ".err'";
    const int raw = std::system(command.c_str());
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const std::string bytes = ReadFile(trajectories);
    std::remove(trajectories.c_str());
    std::remove((base + ".err").c_str());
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
// ini file) and environment (a prefix such as "env OMP_PROC_BIND=close"), started with this
// process's affinity mask cut to its first cpus allowed CPUs (restored afterwards).
std::string LogOnCpus(int cpus, const std::string& environment, const std::string& options)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    if (sched_getaffinity(0, sizeof(all), &all) != 0)
        return "sched_getaffinity failed";
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &some);
            ++taken;
        }
    }
    if (CPU_COUNT(&some) < cpus)
        return "fewer CPUs allowed than asked for";
    const std::string base = ScratchDir() + "zen_affinity_" + std::to_string(getpid());
    const std::string command = environment + " '" ZENSIM_BIN "' -q '" +
                                std::string(ZEN_EXAMPLES) + "/../bench/largeroom/ini.xml' " +
                                options + " -t 0.05 -T '" + base + ".xml' > '" + base +
                                ".log' 2>&1";
    if (sched_setaffinity(0, sizeof(some), &some) != 0)
        return "sched_setaffinity failed";
    const int raw = std::system(command.c_str());
    sched_setaffinity(0, sizeof(all), &all);
    const std::string log = ReadFile(base + ".log");
    std::remove((base + ".xml").c_str());
    std::remove((base + ".log").c_str());
    return WIFEXITED(raw) && WEXITSTATUS(raw) == 0 ? log : "status " + std::to_string(raw) + "\n" + log;
}

} // namespace

TEST(ThreadCount, PZeroRunsOneThreadPerCpuOfTheAffinityMaskAndTheSummaryNamesIt)
{
    // Two allowed CPUs, whatever the machine's load: -p 0 gives two threads (2,000 pedestrians
    // are enough for both), not pinned unless the OpenMP environment asks for it.
    const std::string log = LogOnCpus(2, "env -u OMP_PROC_BIND -u OMP_PLACES", "-p 0");
    EXPECT_NE(log.find("\tThreads of the force step: at most 2 (-p 0: the CPUs this process may "
                       "run on), not pinned;"),
              std::string::npos)
        << log.substr(0, 3000);
    EXPECT_NE(log.find("\nPedestrians not evacuated [2000] threads [2]\n"), std::string::npos);

    const std::string pinned = LogOnCpus(2, "env OMP_PROC_BIND=close", "-p 0");
    EXPECT_NE(pinned.find("at most 2 (-p 0: the CPUs this process may run on), pinned (close);"),
              std::string::npos)
        << pinned.substr(0, 3000);
}

TEST(ThreadCount, AGivenCountIsTakenAsGivenAndTheSummaryNamesTheThreadsUsed)
{
    // One allowed CPU: -p 0 runs one thread, -p 8 still eight.
    const std::string one = LogOnCpus(1, "", "-p 0");
    EXPECT_NE(one.find("at most 1 (-p 0: the CPUs this process may run on)"), std::string::npos)
        << one.substr(0, 3000);
    EXPECT_NE(one.find("\nPedestrians not evacuated [2000] threads [1]\n"), std::string::npos);
    const std::string eight = LogOnCpus(1, "", "-p 8");
    EXPECT_NE(eight.find("at most 8 (-p 8), not pinned"), std::string::npos);
    EXPECT_NE(eight.find("\nPedestrians not evacuated [2000] threads [8]\n"), std::string::npos);
}
