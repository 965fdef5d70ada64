/*
 * Runs the simulator from its command line and checks that what it prints agrees with the
 * trajectory file it writes. WriteIni makes small initialisation files, RunZensim returns exit
 * status and output, ParseLoop condenses the output into a LoopLog, and CheckTrajectory holds the
 * XML file against that log. Both sides need the same frame interval, the number of time steps
 * between two written frames, which the first tests pin down on Simulation directly. A
 * parameterised suite covers the example folders, and the remaining runs cover edge cases such as
 * an empty room, a time limit, unsupported options and the plain text format.
 */
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <map>
#include <sstream>
#include <string>

#include "base/OutputHandler.h"
#include "common/RunZensim.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include "driver/Simulation.h"

namespace {

const std::string kBin = ZENSIM_BIN;
// The slash at the end lets tests append a folder or file name directly, as in kExamples +
// ex.name.
const std::string kExamples = std::string(ZEN_EXAMPLES) + "/";
const std::string kData = std::string(ZEN_TEST_DATA) + "/simulation/";
const double kDt = 0.01; // time step of every scenario here, seconds

// An initialisation file in the temporary folder, with absolute file names.
std::string WriteIni(const std::string& persons, double tmax, const std::string& format = "xml-plain",
                     double fps = 8.0, int seed = 77)
{
    // Counts over the whole process, so two files made for the same table of cases get different
    // names and the second does not overwrite the first.
    static int count = 0;
    const std::string path = ScratchFile("ini" + std::to_string(count++) + ".xml");
    // The stream closes when the function returns, so the text is complete on disk before a caller
    // passes the path to the simulator.
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZENgcfm>\n"
        << "  <seed>" << seed << "</seed>\n"
        << "  <geometry>" << kData << "room.xml</geometry>\n"
        << "  <person>" << kData << persons << "</person>\n"
        << "  <trajectories format=\"" << format << "\" fps=\"" << fps << "\"/>\n"
        << "  <parameters>\n    <tmax unit=\"s\">" << tmax << "</tmax>\n"
        << "    <stepsize>" << kDt << "</stepsize>\n  </parameters>\n</ZENgcfm>\n";
    return path;
}

// What the standard output tells about the time loop.
struct LoopLog {
    int lastStep = 0;                 // last step taken, 0 when none
    // The key is the step number, not the frame number: with an interval of 13, frame 2 is found
    // under 26. Frame 0 comes before the first step and has no entry.
    std::map<int, int> presentAtStep; // pedestrians left after the update of a frame step
    // The starting values of -1 and NAN are ones no proper run reports, so a summary line that is
    // not printed fails the later comparisons instead of passing as zero.
    int notEvacuated = -1;
    int evacTime = -1;
    double realTimeFactor = NAN;
    bool hasSummary = false;
};

// Starts from the given number of agents and takes one off for each "deleting" line. This relies
// on the deletions of a step being printed before its ">> Frames" line: with 3 agents and interval
// 13, one deletion ahead of ">> Frames : 13" stores 2 under 13. The interval must not be zero, as
// it is used as a divisor.
LoopLog ParseLoop(const std::string& output, int agents, int frameInterval)
{
    LoopLog log;
    std::istringstream lines(output);
    std::string line;
    bool running = false;
    int present = agents;
    while (std::getline(lines, line)) {
        // Output before this line, such as messages from setting up, is skipped, so a "deleting"
        // line there would not lower the count.
        if (line.find("INFO: \tStart runSimulation()") == 0)
            running = true;
        if (!running)
            continue;
        int value = 0;
        double factor = 0;
        if (line.rfind("deleting ", 0) == 0) {
            // Each sscanf below returns 1 only if the fixed text matched up to the number and the
            // number was read, so a line of another kind falls through to the next pattern.
            present--;
        } else if (std::sscanf(line.c_str(), ">> Frames : %d", &value) == 1) {
            log.lastStep = value;
            if (value % frameInterval == 0)
                log.presentAtStep[value] = present;
        } else if (std::sscanf(line.c_str(), "Pedestrians not evacuated [%d]", &value) == 1) {
            log.notEvacuated = value;
        } else if (std::sscanf(line.c_str(), "Evac Time [s]     : %d", &value) == 1) {
            log.evacTime = value;
        } else if (std::sscanf(line.c_str(), "Real Time Factor  : %lf X", &factor) == 1) {
            log.realTimeFactor = factor;
            // Set by the real time factor line alone. The factor itself may still be infinite or
            // not a number, since %lf reads those too, hence the separate isfinite check in the
            // example runs.
            log.hasSummary = true;
        }
    }
    return log;
}

// Parses the trajectory file and checks header, frame ids and agents per frame against the log.
void CheckTrajectory(const std::string& path, const LoopLog& log, int agents, int seed, double fps,
                     double dt = kDt)
{
    // Must equal the interval given to ParseLoop for the same run; otherwise the steps looked up
    // below were never stored.
    const int k = Simulation::FrameInterval(fps, dt);
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(path.c_str()), tinyxml2::XML_SUCCESS) << path;
    const tinyxml2::XMLElement* root = doc.RootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Name(), "trajectoriesDataset");
    const tinyxml2::XMLElement* header = root->FirstChildElement("header");
    ASSERT_NE(header, nullptr);
    // The fallback of -1 makes a text that is not a number differ from any real count or seed.
    EXPECT_EQ(header->FirstChildElement("agents")->IntText(-1), agents);
    EXPECT_EQ(header->FirstChildElement("seed")->IntText(-1), seed);
    // The rate of the frames written, every k-th step of dt, with the step and k beside it.
    EXPECT_EQ(std::string(header->FirstChildElement("frameRate")->GetText()), StringFormat("%f", 1.0 / (k * dt)));
    // Rate and step are compared as text, so the number of digits written counts as well: 8 frames
    // per second at 0.01 s must read 7.692308 for the rate and 0.01 for the step.
    EXPECT_EQ(std::string(header->FirstChildElement("timeStep")->GetText()), StringFormat("%.15g", dt));
    EXPECT_EQ(header->FirstChildElement("frameInterval")->IntText(-1), k);
    ASSERT_NE(root->FirstChildElement("geometry"), nullptr);

    int frameID = 0;
    for (const tinyxml2::XMLElement* frame = root->FirstChildElement("frame"); frame;
         frame = frame->NextSiblingElement("frame")) {
        EXPECT_EQ(frame->IntAttribute("ID", -1), frameID);
        int count = 0;
        for (const tinyxml2::XMLElement* a = frame->FirstChildElement("agent"); a;
             a = a->NextSiblingElement("agent"))
            count++;
        // Frame n shows the state after step n * k. If the log has no such step, the expected
        // count becomes -1, which no frame can match, so a surplus frame is reported.
        const auto expected = log.presentAtStep.find(frameID * k);
        const int present = frameID == 0 ? agents : (expected == log.presentAtStep.end() ? -1 : expected->second);
        EXPECT_EQ(count, present) << "frame " << frameID;
        frameID++;
    }
    // Whole-number division drops the steps after the last full interval: 30 steps with k = 13
    // give frames 0, 1 and 2, so three in total.
    EXPECT_EQ(frameID, 1 + log.lastStep / k);
    // The footer tells when the last step ended and who was still inside, also after the last frame.
    const tinyxml2::XMLElement* end = root->FirstChildElement("runEnd");
    ASSERT_NE(end, nullptr);
    EXPECT_NEAR(end->DoubleAttribute("time", -1), log.lastStep * dt, 1e-6);
    EXPECT_EQ(end->IntAttribute("agents", -1), log.notEvacuated);
    const std::string text = ReadFile(path);
    // Compared on the raw text because the XML parser ignores the line breaks after the closing
    // tag.
    EXPECT_EQ(text.substr(text.size() - std::string("</trajectoriesDataset>\n\n").size()),
              "</trajectoriesDataset>\n\n");
}

// One example folder and what its run must show. The name is also the folder name below kExamples,
// and agents and seed must match that folder's input files, since both are compared with the
// trajectory header.
struct Example {
    const char* name;
    int agents;
    int seed;
    double dt = kDt;  // time step of its initialisation file, seconds
    double fps = 8.0; // frame rate of its trajectories
};

// GoogleTest finds this overload through the namespace of Example, so it has to stay beside the
// type. Failure messages then show the name rather than the raw bytes of the struct.
void PrintTo(const Example& example, std::ostream* os)
{
    *os << example.name;
}

class ExampleRun : public testing::TestWithParam<Example> {};

} // namespace

TEST(FrameInterval, RoundsAndClamps)
{
    struct Case {
        double fps;
        int k;
    };
    // The interval is 1 / (fps * dt), rounded and at least 1: 8 frames per second give 12.5 and so
    // 13, while 1000 give 0.1, which is raised to 1.
    const Case cases[] = {{1.0, 100}, {8.0, 13}, {200.0, 1}, {1000.0, 1}, {0.5, 200}};
    for (const Case& c : cases)
        EXPECT_EQ(Simulation::FrameInterval(c.fps, 0.01), c.k) << "fps " << c.fps;
    // Not a usable rate: every step, or none after frame 0.
    EXPECT_EQ(Simulation::FrameInterval(-1.0, 0.01), 1);
    EXPECT_GT(Simulation::FrameInterval(0.0, 0.01), 1000000);
}

// Because the interval is a whole number of steps, the rate written can differ from the rate asked
// for: 40 frames per second at 0.01 s become one frame every 0.03 s, about 33.3.
TEST(FrameInterval, TheWrittenRateIsOneFramePerIntervalOfSteps)
{
    struct Case {
        double fps;
        double dt;
        double written; // 1 / (k dt)
    };
    const Case cases[] = {
        {8.0, 0.01, 1.0 / 0.13},  // k = 13: not 8
        {40.0, 0.01, 1.0 / 0.03}, // k = round(2.5) = 3
        {60.0, 0.01, 50.0},       // k = round(1.67) = 2
        {1e6, 0.01, 100.0},       // every step: at most 1 / dt
        {8.0, 0.005, 8.0},        // k = 25
        {1.0, 0.01, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Simulation::WrittenFrameRate(c.fps, c.dt), c.written, 1e-9) << "fps " << c.fps << " dt " << c.dt;
}

TEST_P(ExampleRun, EvacuatesEverybodyAndWritesAWellFormedTrajectory)
{
    const Example& ex = GetParam();
    const std::string trajectory = ScratchFile("trajectory.xml");
    const ZensimRun run = RunZensim("-q " + kExamples + ex.name + "/ini.xml -T " + trajectory);
    // Shows at most the last 3000 characters of a long log. The size test keeps the subtraction
    // from wrapping around when the output is shorter.
    ASSERT_EQ(run.status, 0) << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);

    const LoopLog log = ParseLoop(run.output, ex.agents, Simulation::FrameInterval(ex.fps, ex.dt));
    // Stops here if the summary is missing, as the checks below would only compare starting
    // values.
    ASSERT_TRUE(log.hasSummary);
    EXPECT_EQ(log.notEvacuated, 0);
    // ParseLoop reads no further than the first number, so the thread count and the exact form of
    // the line are checked here.
    EXPECT_NE(run.output.find("\nPedestrians not evacuated [0] threads [1]\n"), std::string::npos);
    EXPECT_GT(log.lastStep, 0);
    // The reported time is the start of the last step, cut to whole seconds: step 601 at 0.05 s
    // starts at 600 * 0.05 = 30. The small addition keeps a product that lands just below a whole
    // second from being cut to the second before.
    EXPECT_EQ(log.evacTime, static_cast<int>((log.lastStep - 1) * ex.dt + 1e-9));
    EXPECT_TRUE(std::isfinite(log.realTimeFactor));
    CheckTrajectory(trajectory, log, ex.agents, ex.seed, ex.fps, ex.dt);
    if (std::string(ex.name) == "corridor") {
        // One pedestrian at 1.33 m/s along 39.5 m of corridor.
        EXPECT_GE(log.evacTime, 26);
        // Walking 39.5 m at 1.33 m/s takes about 29.7 s, so the two bounds leave some four seconds
        // on either side.
        EXPECT_LE(log.evacTime, 34);
    }
    std::remove(trajectory.c_str());
}

// Every example but one runs the recommended configuration (the collision-free speed model at
// 0.05 s, 10 frames per second); "defaults" runs the force model on the built-in values.
const Example kExampleList[] = {{"corridor", 1, 1001, 0.05, 10.0},    {"bottleneck", 100, 2002, 0.05, 10.0},
                                 {"building", 60, 3003, 0.05, 10.0},   {"two-exits", 80, 4004, 0.05, 10.0},
                                 {"closed-door", 40, 4004, 0.05, 10.0}, {"defaults", 100, 2002}};

// The function at the end supplies the test name suffix, so "two-exits" appears as two_exits
// instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Examples, ExampleRun, testing::ValuesIn(kExampleList),
                         [](const testing::TestParamInfo<Example>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_'); // test names take no dash
                             return name;
                         });

// Comparing the two sets catches both directions: a new folder without an entry in kExampleList,
// and an entry whose folder is gone.
TEST(Examples, EveryExampleFolderIsRun)
{
    std::set<std::string> listed;
    for (const Example& ex : kExampleList)
        listed.insert(ex.name);
    std::set<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
        if (entry.is_directory())
            folders.insert(entry.path().filename().string());
    }
    EXPECT_EQ(folders, listed);
}

TEST(WholeRun, SameSeedGivesByteIdenticalTrajectories)
{
    const std::string first = ScratchFile("first.xml");
    const std::string second = ScratchFile("second.xml");
    const std::string ini = kExamples + "bottleneck/ini.xml";
    ASSERT_EQ(RunZensim("-q " + ini + " -t 8 -T " + first).status, 0);
    ASSERT_EQ(RunZensim("-q " + ini + " -t 8 -T " + second).status, 0);
    const std::string a = ReadFile(first);
    // Two empty or nearly empty files would also be identical, so the size shows first that there
    // is something to compare.
    EXPECT_GT(a.size(), 10000u);
    EXPECT_EQ(a, ReadFile(second));
    std::remove(first.c_str());
    std::remove(second.c_str());
}

TEST(WholeRun, NobodyToEvacuate)
{
    const std::string trajectory = ScratchFile("trajectory.xml");
    // Log option 1 logs to standard output like the default 0.
    const ZensimRun run = RunZensim("-q " + WriteIni("persons_nobody.xml", 100) + " -L 1 -T " + trajectory);
    ASSERT_EQ(run.status, 0) << run.output;
    // 13 is the interval for the 8 frames per second that WriteIni uses by default, at a step of
    // 0.01 s.
    const LoopLog log = ParseLoop(run.output, 0, 13);
    EXPECT_EQ(log.lastStep, 0);
    EXPECT_EQ(log.evacTime, 0);
    EXPECT_EQ(log.notEvacuated, 0);
    CheckTrajectory(trajectory, log, 0, 77, 8.0);
    const std::string text = ReadFile(trajectory);
    // Fixes the exact text: frame 0 is written even with no agents in it, and the footer follows
    // at time zero.
    EXPECT_NE(text.find("\t</geometry>\n\n<frame ID=\"0\">\n</frame>\n\n<runEnd time=\"0.000000\" agents=\"0\"/>\n"
                        "</trajectoriesDataset>\n\n"),
              std::string::npos);
}

TEST(WholeRun, EveryStepAFrameAtHighFrameRates)
{
    const std::string trajectory = ScratchFile("trajectory.xml");
    // At 1000 frames per second the interval is held at 1, which is why the log is parsed with 1
    // and a frame is expected for every step.
    const ZensimRun run = RunZensim("-q " + WriteIni("persons_three.xml", 3, "xml-plain", 1000) + " -T " + trajectory);
    ASSERT_EQ(run.status, 0) << run.output;
    const LoopLog log = ParseLoop(run.output, 3, 1);
    // tmax 3: the last step starts at t = 3.
    EXPECT_EQ(log.lastStep, 301);
    // Step 301 starts at 300 * 0.01 = 3 s, the time reported here, but ends at 3.01 s, the time
    // CheckTrajectory expects in the footer.
    EXPECT_EQ(log.evacTime, 3);
    CheckTrajectory(trajectory, log, 3, 77, 1000);
}

TEST(WholeRun, HeaderSeedIsZeroWithoutInitialisationFile)
{
    const std::string trajectory = ScratchFile("trajectory.xml");
    const ZensimRun run = RunZensim("-g " + kData + "room.xml -n " + kData + "persons_three.xml -R 1 -t 60 -T " + trajectory);
    ASSERT_EQ(run.status, 0) << run.output;
    // No initialisation file sets a frame rate here. The expected rate is 1 frame per second,
    // which at 0.01 s means an interval of 100 steps.
    const LoopLog log = ParseLoop(run.output, 3, 100);
    EXPECT_EQ(log.notEvacuated, 0);
    CheckTrajectory(trajectory, log, 3, 0, 1.0);
}

TEST(WholeRun, BuiltInForceParametersAreNamedOnceInTheLog)
{
    const std::string room = "-g " + kData + "room.xml -n " + kData + "persons_three.xml -R 1 -t 1 ";
    const std::string notice = "the recommended set is validation/calibrated.xml";
    struct Case {
        std::string args;
        int notices; // lines naming the recommended set
    };
    const Case cases[] = {
        {room, 1},                                       // every built-in value
        {room + "-x 0.3 -e 3", 1},                       // other force strength and exit strategy only
        {room + "-v 1.34", 0},                           // another desired speed
        {room + "-a 0.25", 0},                           // another speed factor of the body
        {room + "-y 0.19", 0},                           // another minimal body width
        {room + "-c 0.4", 0},                            // another reaction time
        {"-q " + kExamples + "bottleneck/ini.xml -t 1 -T " + ScratchFile("t.xml"), 0}, // the recommended set
        {"-q " + kExamples + "defaults/ini.xml -t 1 -T " + ScratchFile("t.xml"), 1},   // the built-in defaults
    };
    for (const Case& c : cases) {
        const ZensimRun run = RunZensim(c.args);
        ASSERT_EQ(run.status, 0) << c.args << "\n" << run.output;
        int count = 0;
        // Counts every occurrence in the output, so a notice printed twice fails just as a missing
        // one does.
        for (size_t at = run.output.find(notice); at != std::string::npos; at = run.output.find(notice, at + 1))
            count++;
        EXPECT_EQ(count, c.notices) << c.args;
    }
    std::remove(ScratchFile("t.xml").c_str());
}

TEST(WholeRun, UnavailableSetUpsEndWithStatusOne)
{
    const std::string room = "-g " + kData + "room.xml -n " + kData + "persons_three.xml ";
    struct Case {
        std::string args;
        std::string message;
    };
    // Building the table calls WriteIni twice, and both files must exist together until the loop
    // has run them.
    const Case cases[] = {
        {room + "-R 1 -L 7", "Wrong option for Logfile!\n"},
        {"-q " + WriteIni("persons_three.xml", 10, "xml-bin") + " -T " + ScratchFile("t"),
         "INFO: \tFormat xml-bin not yet supported\n"},
        {"-q " + WriteIni("persons_three.xml", 10, "xml-bin") + " --streaming-port=8989",
         "INFO: \tFormat xml-bin not yet supported\n"},
    };
    for (const Case& c : cases) {
        const ZensimRun run = RunZensim(c.args);
        EXPECT_EQ(run.status, 1) << c.args;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.args << "\n" << run.output;
        // The summary line must be absent, which shows that the run ended without reporting a
        // result, not merely with a different status.
        EXPECT_EQ(run.output.find("Pedestrians not evacuated"), std::string::npos) << c.args;
    }
}

TEST(WholeRun, PlainFormatWritesOneLinePerPedestrianAndFrame)
{
    const std::string trajectory = ScratchFile("plain.txt");
    const std::string ini = WriteIni("persons_three.xml", 10, "plain");
    const ZensimRun run = RunZensim("-q " + ini + " -T " + trajectory);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string text = ReadFile(trajectory);
    std::remove(trajectory.c_str());
    // "id<TAB>frame<TAB>x<TAB>y" in metres, each line followed by the sink's line break.
    std::istringstream lines(text);
    std::string line;
    int rows = 0;
    int lastFrame = -1;
    int frame0 = 0;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        int id = 0;
        int frame = 0;
        double x = 0;
        double y = 0;
        char rest = 0;
        // The extra %c catches anything after y. A row of exactly four numbers converts 4 items,
        // while a fifth column or a trailing character makes it 5 and fails.
        ASSERT_EQ(std::sscanf(line.c_str(), "%d\t%d\t%lf\t%lf%c", &id, &frame, &x, &y, &rest), 4) << line;
        // Equal numbers are allowed because the pedestrians of one frame each have their own row;
        // going back to an earlier frame is not.
        EXPECT_GE(frame, lastFrame);
        lastFrame = frame;
        frame0 += frame == 0;
        ++rows;
    }
    EXPECT_EQ(frame0, 3); // everybody in frame 0
    // More rows than the three of frame 0 means that later frames were written too.
    EXPECT_GT(rows, 3);
    // Without any "<", no XML header, geometry or footer has slipped into the plain format.
    EXPECT_EQ(text.find("<"), std::string::npos);
}
