#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/Scratch.h"
#include "common/TestFiles.h"
#include "driver/ArgumentParser.h"
#include "driver/Simulation.h"
#include "base/RunContext.h"
#include "common/TestLog.h"

// Two different scenarios run one after the other in this process, through the library, write
// what separate processes of zensim wrote: the stored golden outputs of tests/golden.
namespace {

const std::string kSource = std::string(ZEN_TEST_DATA) + "/../..";

struct Outputs {
    std::string trajectories, pathway;
};

// Parses the words as a command line (after the program name), sets the run up and runs it.
Outputs RunInProcess(const std::string& folder, const std::string& name)
{
    const std::string base = ScratchFile("tworuns_" + name);
    const std::string traj = base + ".xml", path = base + "_path";
    std::vector<std::string> words = {"zensim", "-q", kSource + "/" + folder + "/ini.xml", "-T", traj,
                                      "-Q", path};
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    testing::internal::CaptureStdout(); // the time loop's progress lines
    {
        // Each run its own context, as each process of zensim has.
        RunContext context;
        context.UseLog(&TheTestLog());
        ArgumentParser args{context};
        EXPECT_TRUE(args.ParseArgs(static_cast<int>(words.size()), argv.data()));
        Simulation sim(context);
        sim.InitArgs(&args);
        sim.RunSimulation();
    }
    testing::internal::GetCapturedStdout();
    Outputs out{ReadFile(traj), ReadFile(path + "_p0")};
    std::remove(traj.c_str());
    std::remove((path + "_p0").c_str());
    return out;
}

TEST(TwoRuns, OneProcessWritesWhatSeparateProcessesWrote)
{
    const std::string expected = kSource + "/tests/golden/expected/";
    // The stair, the closed door and the help lines first, then a different building.
    const Outputs first = RunInProcess("tests/golden/scenarios/closed_door", "closed_door");
    const Outputs second = RunInProcess("tests/golden/scenarios/tworooms", "tworooms");
    ASSERT_FALSE(first.trajectories.empty());
    ASSERT_FALSE(second.trajectories.empty());
    EXPECT_TRUE(first.trajectories == ReadFile(expected + "closed_door/trajectories.xml"));
    EXPECT_TRUE(first.pathway == ReadFile(expected + "closed_door/pathway.txt"));
    EXPECT_TRUE(second.trajectories == ReadFile(expected + "tworooms/trajectories.xml"));
    EXPECT_TRUE(second.pathway == ReadFile(expected + "tworooms/pathway.txt"));
    // And the first again after the second.
    EXPECT_TRUE(RunInProcess("tests/golden/scenarios/closed_door", "again").trajectories == first.trajectories);
}

} // namespace
