#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/RunZensim.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"

// The launcher and the scratch folders every whole-program test relies on: a run gets what its
// options ask for, and a test leaves nothing behind in the temporary folder.
namespace {

TEST(Launcher, ARunGetsTheFolderInputEnvironmentAndStreamsItsOptionsAskFor)
{
    const std::string folder = ScratchFolder("cwd");
    const std::string input = ScratchFile("input.txt");
    std::ofstream(input) << "from the input file\n";
    setenv("ZEN_LAUNCHER_INHERITED", "inherited", 1);
    struct Case {
        const char* name;
        std::string command;
        RunOptions options;
        int status;
        std::string output; // interleaved, or standard output alone when separate
        std::string err;    // standard error alone when separate
    };
    RunOptions inFolder;
    inFolder.cwd = folder;
    RunOptions fromFile;
    fromFile.input = input;
    RunOptions withSettings;
    withSettings.env = {{"ZEN_LAUNCHER_SET", "set"}, {"ZEN_LAUNCHER_INHERITED", "replaced"}};
    RunOptions without;
    without.unset = {"ZEN_LAUNCHER_INHERITED"};
    RunOptions apart;
    apart.separate = true;
    const Case cases[] = {
        {"folder", "pwd", inFolder, 0, std::filesystem::canonical(folder).string() + "\n", ""},
        {"no input by default", "cat; echo end", RunOptions(), 0, "end\n", ""},
        {"input file", "cat", fromFile, 0, "from the input file\n", ""},
        {"inherited environment", "echo $ZEN_LAUNCHER_INHERITED", RunOptions(), 0, "inherited\n", ""},
        {"settings", "echo $ZEN_LAUNCHER_SET $ZEN_LAUNCHER_INHERITED", withSettings, 0, "set replaced\n", ""},
        {"unset", "echo ${ZEN_LAUNCHER_INHERITED-gone}", without, 0, "gone\n", ""},
        {"interleaved", "echo 1; echo 2 >&2; echo 3", RunOptions(), 0, "1\n2\n3\n", ""},
        {"separate", "echo 1; echo 2 >&2; echo 3", apart, 0, "1\n3\n", "2\n"},
        {"status", "exit 7", RunOptions(), 7, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZensimRun run = RunCommand(c.command, c.options);
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(c.options.separate ? run.out : run.output, c.output);
        EXPECT_EQ(run.err, c.err);
    }
    unsetenv("ZEN_LAUNCHER_INHERITED");

    const ZensimRun killed = RunCommand("kill -KILL $$");
    EXPECT_FALSE(killed.exited);
    EXPECT_EQ(killed.status, -1);
}

// Run by the next test in a process of its own: writes into its scratch folder as the
// whole-program tests do, a file, a folder and the streams of a run.
TEST(Scratch, FilesOfATestLiveInItsScratchFolder)
{
    const std::string file = ScratchFile("file.txt");
    std::ofstream(file) << "scratch";
    const std::string folder = ScratchFolder("folder");
    std::ofstream(folder + "inner.txt") << "scratch";
    const ZensimRun run = RunZensim("--version", folder);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(file), "scratch");
    EXPECT_EQ(ReadFile(folder + "inner.txt"), "scratch");
    EXPECT_EQ(file.rfind(ScratchDir(), 0), 0u);
    EXPECT_EQ(folder.rfind(ScratchDir(), 0), 0u);
}

TEST(Scratch, ATestLeavesNothingInTheTemporaryFolder)
{
    // The test above, run by this test program with an empty temporary folder of its own.
    const std::string temporary = ScratchFolder("tmp");
    RunOptions options;
    options.env = {{"TMPDIR", temporary}};
    options.unset = {"TEST_TMPDIR"};
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const ZensimRun run =
        RunCommand("'" + self + "' --gtest_filter=Scratch.FilesOfATestLiveInItsScratchFolder", options);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::is_empty(temporary)) << std::filesystem::directory_iterator(temporary)->path();
}

} // namespace
