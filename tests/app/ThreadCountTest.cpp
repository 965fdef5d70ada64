#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/TestFiles.h"

// Whole runs with -p 1, 2, 4 and 0 (every core): the trajectory files are byte-identical.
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
    const std::string base = testing::TempDir() + "zen_threads_" + std::to_string(getpid()) +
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

class ThreadCount : public testing::TestWithParam<Scenario> {};

} // namespace

TEST_P(ThreadCount, TrajectoriesAreByteIdenticalForEveryThreadCount)
{
    int status = -1;
    const std::string single = Trajectories(GetParam(), 1, status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(single.find("</trajectoriesDataset>"), std::string::npos);
    ASSERT_NE(single.find("<frame ID=\"1\">"), std::string::npos);
    for (const int threads : {2, 4, 0}) {
        SCOPED_TRACE(threads);
        const std::string other = Trajectories(GetParam(), threads, status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(other == single) << "the trajectories of -p " << threads << " differ";
    }
}

// The bundled examples (from start to end; the 100 pedestrians of the bottleneck for 30 s), and
// the 2,000 pedestrians of the large room for half a simulated second (enough pedestrians for
// every thread count to be used).
INSTANTIATE_TEST_SUITE_P(
    Runs, ThreadCount,
    testing::Values(Scenario{"corridor", "corridor/ini.xml", ""},
                    Scenario{"bottleneck", "bottleneck/ini.xml", "-t 30"},
                    Scenario{"building", "building/ini.xml", ""},
                    Scenario{"twoExits", "two-exits/ini.xml", "-R 3"},
                    Scenario{"largeRoom", "../bench/largeroom/ini.xml", "-t 0.5"}),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });
