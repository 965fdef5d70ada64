/*
 * Checks that outputs which would overwrite an input or one another are refused, and that trying
 * outputs out for writing harms no file. A guard is filled with labelled inputs and outputs;
 * Check() compares them and Probe() tries to open the outputs, and both report trouble by throwing
 * a FatalError. CheckMessage() turns such a throw into text, which is compared with the shared
 * test log as well, so that log has to be empty before a check.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "base/FatalError.h"
#include "base/RunContext.h"
#include "base/OutputGuard.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include "common/TestLog.h"

namespace {

// A fresh folder per test with an input file in it.
class OutputGuardTest : public testing::Test {
protected:
    void SetUp() override
    {
        _dir = ScratchFolder("guard");
        std::ofstream(Path("geo.xml")) << "<geometry/>";
        TheTestLog().Clear();
    }
    std::string Path(const std::string& name) const { return _dir + name; }

    // The message of the FatalError thrown by Check(), empty when it passes.
    static std::string CheckMessage(const OutputGuard& guard)
    {
        // Reporting adds the message and a line break to the test log, which lets a test compare
        // the log with the returned text.
        try {
            guard.Check();
        } catch (FatalError& e) {
            TestContext().Report(e); // as a run reports it
            return e.what();
        }
        return std::string();
    }

    std::string _dir; // ends in '/'
};

} // namespace

TEST_F(OutputGuardTest, OutputsThatAreInputsOrEachOtherAreRefused)
{
    // Three detours to geo.xml. A hard link is a full name of its own, so resolving paths cannot
    // reveal it; the identity of the file has to be compared. The folder sub must exist for
    // sub/../geo.xml to resolve.
    symlink(Path("geo.xml").c_str(), Path("link.xml").c_str());
    link(Path("geo.xml").c_str(), Path("hard.xml").c_str());
    mkdir(Path("sub").c_str(), 0777);
    struct Case {
        const char* name;
        std::string output;
        std::string output2; // second output, or empty
        const char* expected; // fragment of the message, empty: no clash
    };
    const Case cases[] = {
        {"same name", Path("geo.xml"), "", "the trajectory file <"},
        {"through ..", Path("sub/../geo.xml"), "", "is the geometry file <"},
        {"symbolic link", Path("link.xml"), "", "is the geometry file <"},
        {"hard link", Path("hard.xml"), "", "is the geometry file <"},
        {"dot and double slash", "/.//" + Path("geo.xml"), "", "is the geometry file <"},
        {"two new outputs alike", Path("t.xml"), Path("sub/../t.xml"), "two outputs must not share a file"},
        {"different new outputs", Path("t.xml"), Path("u.xml"), ""},
        {"devices may be shared", "/dev/null", "/dev/null", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputGuard guard;
        guard.AddInput("geometry file", Path("geo.xml"));
        // An empty path stands for a file the run does not use and must be ignored, here as an
        // input and below as the second output.
        guard.AddInput("routing file", ""); // no such file in this run
        guard.AddOutput("trajectory file", c.output);
        guard.AddOutput("pathway file", c.output2);
        const std::string message = CheckMessage(guard);
        if (*c.expected == '\0') {
            EXPECT_EQ(message, "");
        } else {
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
            EXPECT_EQ(message.rfind("ERROR: \t", 0), 0u);
            // The log must hold this one message and nothing more, hence the clearing after each
            // case.
            EXPECT_EQ(TheTestLog().Text(), message + "\n");
        }
        TheTestLog().Clear();
    }
    // Some cases name geo.xml as an output, so an emptied file would mean that Check() had opened
    // it for writing.
    EXPECT_EQ(ReadFile(Path("geo.xml")), "<geometry/>");
}

TEST_F(OutputGuardTest, TheMessageNamesBothFiles)
{
    OutputGuard guard;
    guard.AddInput("geometry file", Path("geo.xml"));
    guard.AddOutput("trajectory file", Path("geo.xml"));
    EXPECT_EQ(CheckMessage(guard), "ERROR: \tthe trajectory file <" + Path("geo.xml") + "> is the geometry file <" +
                                       Path("geo.xml") + ">: an output must not overwrite an input, nothing is written");
}

TEST_F(OutputGuardTest, ProbeEmptiesNothingAndUndoesWhatItCreatedOnFailure)
{
    std::ofstream(Path("old.xml")) << "earlier results";
    OutputGuard guard;
    guard.AddOutput("trajectory file", Path("old.xml"));
    guard.AddOutput("log file", Path("new.txt"));
    // The failing output is added last, so that new.txt can already have been created and has to
    // be removed again.
    guard.AddOutput("pathway file", Path("missing/p_p0"));
    try {
        guard.Probe();
        ADD_FAILURE() << "no error for an output in a missing folder";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "ERROR: \tcannot open the pathway file <" + Path("missing/p_p0") +
                                             "> for writing: No such file or directory");
    }
    EXPECT_EQ(ReadFile(Path("old.xml")), "earlier results");
    EXPECT_NE(access(Path("new.txt").c_str(), F_OK), 0) << "the probe left a file it created";

    OutputGuard good;
    good.AddOutput("trajectory file", Path("old.xml"));
    good.AddOutput("log file", Path("new.txt"));
    EXPECT_NO_THROW(good.Probe());
    EXPECT_EQ(ReadFile(Path("old.xml")), "earlier results");
}
