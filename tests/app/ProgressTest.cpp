#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/RunZensim.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"

// Whole-program tests of --progress: the per-step lines leave standard output, a progress line
// goes to standard error, everything else stays as it is.
namespace {

const std::string kExamples = std::string(ZEN_EXAMPLES) + "/";
const std::string kData = std::string(ZEN_TEST_DATA) + "/simulation/";

using RunResult = ZensimRun; // status, out (standard output), err (standard error)

RunResult RunZen(const std::string& args)
{
    return RunZensim(args, "", true);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The per-step lines of the time loop and the building update.
bool IsStepLine(const std::string& line)
{
    static const std::regex step("t=[0-9.]+|>> Frames : [0-9]+|update building|update building\\. OK|"
                                 "enter Building::update|deleting [0-9]+");
    return std::regex_match(line, step);
}

// The output without the per-step lines and with the two measured figures of the summary
// masked, so two runs can be compared byte for byte.
std::string Comparable(const std::string& out, bool dropStepLines)
{
    static const std::regex exec("Exec Time \\[s\\]     : [0-9]+\\.[0-9]{2}");
    static const std::regex factor("Real Time Factor  : ([0-9]+\\.[0-9]{2}|inf) X");
    std::string text;
    int masked = 0;
    for (const std::string& line : Lines(out)) {
        if (dropStepLines && IsStepLine(line))
            continue;
        if (std::regex_match(line, exec)) {
            text += "Exec Time [s]     : #\n";
            masked++;
        } else if (std::regex_match(line, factor)) {
            text += "Real Time Factor  : # X\n";
            masked++;
        } else {
            text += line + "\n";
        }
    }
    EXPECT_EQ(masked, 2) << "summary lines of the expected format";
    return text;
}

int SummaryValue(const std::string& out, const char* format)
{
    int value = -1;
    for (const std::string& line : Lines(out)) {
        if (std::sscanf(line.c_str(), format, &value) == 1)
            return value;
    }
    return -1;
}

} // namespace

TEST(Progress, LeavesOutOnlyTheStepLinesAndReportsOnStandardError)
{
    const std::string ini = kExamples + "building/ini.xml";
    const std::string plainTrajectory = ScratchFile("plain.xml");
    const std::string progressTrajectory = ScratchFile("progress.xml");
    const RunResult plain = RunZen("-q " + ini + " -T " + plainTrajectory);
    const RunResult progress = RunZen("-q " + ini + " -T " + progressTrajectory + " --progress");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(progress.status, 0) << progress.err;

    // Without the option every kind of step line is there and standard error stays empty.
    EXPECT_EQ(plain.err, "");
    for (const char* kind : {"\nt=0.000000\n", "\n>> Frames : 1\n", "\nupdate building\n", "\nupdate building. OK\n",
                             "\nenter Building::update\n", "\ndeleting "})
        EXPECT_NE(plain.out.find(kind), std::string::npos) << kind;
    // With it none is, and the rest is identical, summary included.
    for (const std::string& line : Lines(progress.out))
        EXPECT_FALSE(IsStepLine(line)) << line;
    EXPECT_EQ(Comparable(progress.out, false), Comparable(plain.out, true));
    EXPECT_NE(progress.out.find("\nPedestrians not evacuated [0] threads [1]\n\nExec Time [s]     : "),
              std::string::npos);
    EXPECT_EQ(ReadFile(progressTrajectory), ReadFile(plainTrajectory));

    // Standard error is not a terminal here: plain lines, one every five simulated seconds from
    // the first step on, and the final line.
    const int evacTime = SummaryValue(progress.out, "Evac Time [s]     : %d");
    ASSERT_GT(evacTime, 10);
    EXPECT_EQ(progress.err.find('\r'), std::string::npos);
    const std::vector<std::string> lines = Lines(progress.err);
    ASSERT_EQ(lines.size(), static_cast<size_t>(evacTime / 5 + 2)) << progress.err;
    static const std::regex running("t [0-9]+\\.[0-9]{2}/300 s \\| inside [0-9]+, evacuated [0-9]+ \\| frames [0-9]+ "
                                    "\\| [0-9]+\\.[0-9]x real time \\| ~[0-9. a-z]+ left");
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], running)) << lines[i];
        EXPECT_EQ(lines[i].rfind(i == 0 ? "t 0.00/" : "t " + std::to_string(5 * i) + ".00/", 0), 0u) << lines[i];
    }
    EXPECT_EQ(lines[0].find("inside 60, evacuated 0 | frames 1 |"), 15u) << lines[0];
    const std::string& last = lines.back();
    EXPECT_EQ(last.rfind("t " + std::to_string(evacTime) + ".", 0), 0u) << last;
    EXPECT_NE(last.find("| inside 0, evacuated 60 | "), std::string::npos) << last;
    EXPECT_NE(last.find(" real time | done in "), std::string::npos) << last;
    std::remove(plainTrajectory.c_str());
    std::remove(progressTrajectory.c_str());
}

TEST(Progress, LastLineShowsThePedestriansLeftAtTmax)
{
    // The step that starts at tmax is still taken; 100 pedestrians cannot leave in 5 s.
    const RunResult r = RunZen("-q " + kExamples + "bottleneck/ini.xml -t 5 --progress");
    ASSERT_EQ(r.status, 0) << r.err;
    const int left = SummaryValue(r.out, "Pedestrians not evacuated [%d]");
    ASSERT_GT(left, 0);
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 3u) << r.err; // t = 0, t = 5, final
    // 101 steps of 0.05 s (t = 0 to 5) at 10 frames per second (a frame every 2 steps), and frame 0.
    EXPECT_EQ(lines[1].rfind("t 5.00/5 s | ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("t 5.00/5 s | inside " + std::to_string(left) + ", evacuated " +
                                 std::to_string(100 - left) + " | frames " + std::to_string(1 + 101 / 2) + " | ", 0),
              0u)
        << lines[2];
}

TEST(Progress, SwitchedByTheIniElementAndTheOptionInTheOrderMet)
{
    struct Case {
        const char* name;
        const char* element; // in the initialisation file
        const char* before;  // options before -q
        const char* after;   // options after -q
        bool on;
    };
    const Case cases[] = {
        {"element true", "<progress>true</progress>", "", "", true},
        {"element false wins over an earlier option", "<progress>false</progress>", "--progress ", "", false},
        {"a later option wins over element false", "<progress>false</progress>", "", " --progress", true},
        {"single dash without element", "", "", " -progress", true},
        {"neither", "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ini = ScratchFile("ini.xml");
        std::ofstream(ini) << "<?xml version=\"1.0\"?>\n<ZENgcfm>\n  <geometry>" << kData
                           << "room.xml</geometry>\n  <person>" << kData << "persons_three.xml</person>\n  "
                           << c.element << "\n  <parameters><tmax unit=\"s\">2</tmax></parameters>\n</ZENgcfm>\n";
        const RunResult r = RunZen(std::string(c.before) + "-q " + ini + c.after);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("\nt=0.000000\n") == std::string::npos, c.on);
        EXPECT_EQ(r.err.empty(), !c.on) << r.err;
        if (*c.element != '\0')
            EXPECT_NE(r.out.find(std::string("INFO: \tprogress <") + (c.on && *c.after == '\0' ? "true" : "false") +
                                 ">\n"),
                      std::string::npos);
        else
            EXPECT_EQ(r.out.find("INFO: \tprogress"), std::string::npos);
        std::remove(ini.c_str());
    }
}

TEST(Progress, IniValueOtherThanTrueOrFalseEndsWith1)
{
    const std::string ini = ScratchFile("ini.xml");
    std::ofstream(ini) << "<ZENgcfm><progress>yes</progress></ZENgcfm>";
    const RunResult r = RunZen("-q " + ini);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("ERROR: \t<progress> in file <" + ini + ">: <yes> is not true or false\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Pedestrians not evacuated"), std::string::npos);
    std::remove(ini.c_str());
}

TEST(Progress, OnATerminalOneLineIsRedrawnInPlace)
{
    ASSERT_EQ(access("/usr/bin/script", X_OK), 0) << "script (bsdutils) runs the program on a pseudo-terminal";
    // Standard error is the pseudo-terminal; standard output goes to a file.
    RunOptions terminal;
    terminal.terminal = true;
    const RunResult run = RunZensim("-q " + kExamples + "building/ini.xml -T /dev/null --progress", terminal);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    const std::string& text = run.err;
    const std::string& log = run.out;

    // Carriage returns only, and one line break (the terminal's CR LF) after the final draw.
    ASSERT_GT(text.size(), 2u);
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    std::vector<std::string> draws;
    std::istringstream in(text.substr(0, text.size() - 2));
    for (std::string draw; std::getline(in, draw, '\r');)
        draws.push_back(draw);
    ASSERT_GE(draws.size(), 3u) << text; // nothing before the first carriage return, first draw, final draw
    EXPECT_EQ(draws[0], "");
    EXPECT_EQ(draws[1].rfind("t 0.00/300 s | inside 60, evacuated 0 | frames 1 | ", 0), 0u) << draws[1];
    EXPECT_NE(draws.back().find("| inside 0, evacuated 60 | "), std::string::npos) << draws.back();
    EXPECT_NE(draws.back().find(" | done in "), std::string::npos) << draws.back();

    EXPECT_NE(log.find("\nPedestrians not evacuated [0] threads [1]\n"), std::string::npos);
    EXPECT_EQ(log.find("\nt=0.000000\n"), std::string::npos);
}
