#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "common/RunZensim.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include "common/TrajectoryAudit.h"

// Whole runs with the graph router (-R 4).
namespace {

const std::string kExamples = std::string(ZEN_EXAMPLES) + "/";

// Lines of the pathway file and how often each occurs.
std::map<std::string, int> CountLines(const std::string& text)
{
    std::map<std::string, int> counts;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        counts[line]++;
    return counts;
}

// Per agent of a trajectory file: whether it entered the corridor of exit A (x > 10 m) and its
// smallest distance to the exit A line (x = 16 m, y from 4 to 6 m), over all frames.
struct ClosedDoorTrack {
    std::set<int> enteredCorridorA;
    std::map<int, double> closestToExitA; // metres
};

ClosedDoorTrack Track(const std::string& trajectory)
{
    ClosedDoorTrack track;
    const std::regex agent("<agent ID=\"(\\d+)\"\\s+xPos=\"([-\\d.]+)\"\\s+yPos=\"([-\\d.]+)\"");
    std::istringstream in(ReadFile(trajectory));
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (!std::regex_search(line, m, agent))
            continue;
        const int id = std::stoi(m[1]);
        const double x = std::stod(m[2]) / 100.0;
        const double y = std::stod(m[3]) / 100.0;
        if (x > 10.0)
            track.enteredCorridorA.insert(id);
        const double dy = y < 4.0 ? 4.0 - y : (y > 6.0 ? y - 6.0 : 0.0);
        const double d = std::hypot(x - 16.0, dy);
        auto it = track.closestToExitA.find(id);
        if (it == track.closestToExitA.end() || d < it->second)
            track.closestToExitA[id] = d;
    }
    return track;
}

// The example's persons file with every pedestrian given router 4 (the graph router).
std::string PersonsForGraphRouter(const std::string& example)
{
    tinyxml2::XMLDocument doc;
    EXPECT_EQ(doc.LoadFile((kExamples + example + "/persons.xml").c_str()), tinyxml2::XML_SUCCESS);
    tinyxml2::XMLElement* root = doc.RootElement();
    const int number = root->FirstChildElement("header")->FirstChildElement("number")->IntText();
    tinyxml2::XMLElement* groups = root->FirstChildElement("groups");
    if (groups == nullptr)
        groups = root->InsertNewChildElement("groups");
    for (tinyxml2::XMLElement* g = groups->FirstChildElement("dist"); g; g = g->NextSiblingElement("dist"))
        g->FirstChildElement("router")->SetText("4");
    std::string members;
    for (int id = 1; id <= number; ++id)
        members += (id > 1 ? "," : "") + std::to_string(id);
    tinyxml2::XMLElement* all = groups->InsertNewChildElement("dist");
    all->InsertNewChildElement("trip")->SetText("-1");
    all->InsertNewChildElement("goal")->SetText("-1");
    all->InsertNewChildElement("router")->SetText("4");
    all->InsertNewChildElement("members")->SetText(members.c_str());
    const std::string path = ScratchFile("persons.xml");
    EXPECT_EQ(doc.SaveFile(path.c_str()), tinyxml2::XML_SUCCESS);
    return path;
}

std::set<std::string> ExampleFolders()
{
    std::set<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
        if (entry.is_directory())
            folders.insert(entry.path().filename().string());
    }
    return folders;
}

} // namespace

// Nobody is left behind and the run ends normally on every bundled example when the graph
// router serves every pedestrian, also those its pillar hides from every door at the start;
// none of the examples has the door captioned "200E Normal Exit E3".
TEST(GraphRouterRun, EveryExampleEvacuatesWithTheGraphRouter)
{
    for (const std::string& example : ExampleFolders()) {
        SCOPED_TRACE(example);
        const std::string persons = PersonsForGraphRouter(example);
        const std::string trajectory = ScratchFile("trajectory.xml");
        const ZensimRun run = RunZensim("-q " + kExamples + example + "/ini.xml -n " + persons + " -R 4 -T " + trajectory);
        EXPECT_EQ(run.status, 0) << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
        EXPECT_NE(run.output.find("\tRouting Strategy graph router added\n"), std::string::npos);
        EXPECT_NE(run.output.find("INFO: \tGraph router: no transition captioned \"200E Normal Exit E3\""),
                  std::string::npos);
        EXPECT_EQ(run.output.find("No router was set"), std::string::npos);
        EXPECT_EQ(run.output.find("DELETE"), std::string::npos);
        // Everybody leaves, the two pedestrians behind the building example's pillar included:
        // nobody is removed.
        EXPECT_NE(run.output.find("\nPedestrians not evacuated [0] threads [1]\n"), std::string::npos);
        EXPECT_EQ(run.output.find("Pedestrians removed"), std::string::npos);
        EXPECT_EQ(run.output.find("can't find a exit"), std::string::npos);
        EXPECT_EQ(run.output.find("not evacuated: pushed out"), std::string::npos);
        // Those sent round its pillar too: nobody through a wall, nobody gone away from an exit
        // (the last frame shows the last to leave, on its way out). The example writes 8 frames
        // per second; a pedestrian moves at most 2.5 m/s.
        if (example == "building") {
            const std::string folder = kExamples + example + "/";
            const AuditResult audit =
                AuditTrajectories(WalkableArea(folder + "geo.xml"), ReadFile(trajectory), 0.01, 2.5 / 8 + 0.03);
            EXPECT_GT(audit.frames, 1u);
            EXPECT_TRUE(audit.WallCrossers().empty()) << audit.Summary();
            EXPECT_TRUE(audit.vanishedAway.empty()) << audit.Summary();
        }
        std::remove(persons.c_str());
        std::remove(trajectory.c_str());
    }
}

// Exit A, the nearer one, is closed. The first pedestrians walk down its corridor and find it
// closed; the news spreads back up the corridor and into the hall, so the later ones never go
// there. Everybody leaves through exit B.
TEST(GraphRouterRun, ClosedDoorExampleSpreadsTheNewsAndEverybodyTakesTheOpenExit)
{
    const std::string trajectory = ScratchFile("trajectory.xml");
    const std::string pathway = ScratchFile("pathway");
    const std::string args = "-q " + kExamples + "closed-door/ini.xml -R 4 -T " + trajectory + " -Q " + pathway;
    const ZensimRun run = RunZensim(args);
    ASSERT_EQ(run.status, 0) << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
    EXPECT_NE(run.output.find("\nPedestrians not evacuated [0] threads [1]\n"), std::string::npos);
    EXPECT_EQ(run.output.find("DELETE"), std::string::npos);

    // One record per subroom a pedestrian routed in: the door it last chose there.
    const std::string paths = ReadFile(pathway + "_p0");
    std::map<std::string, int> records = CountLines(paths);
    EXPECT_EQ(records["corridor B exit B"], 40) << paths;
    EXPECT_EQ(records["hall door B"], 40);
    const int turnedInCorridorA = records["corridor A door A"];
    EXPECT_GT(turnedInCorridorA, 0);  // the first ones went to the closed exit
    EXPECT_LT(turnedInCorridorA, 40); // the later ones never went there
    EXPECT_EQ(paths.find("exit A"), std::string::npos);

    const ClosedDoorTrack track = Track(trajectory);
    EXPECT_EQ(static_cast<int>(track.enteredCorridorA.size()), turnedInCorridorA);
    int atTheDoor = 0;
    int turnedEarly = 0;
    for (const int id : track.enteredCorridorA) {
        atTheDoor += track.closestToExitA.at(id) < 0.6;
        turnedEarly += track.closestToExitA.at(id) > 1.0;
    }
    EXPECT_GE(atTheDoor, 1);   // found closed on site
    EXPECT_GE(turnedEarly, 1); // told by someone coming back

    // The same inputs give the same files.
    const std::string trajectory2 = ScratchFile("trajectory2.xml");
    const std::string pathway2 = ScratchFile("pathway2");
    ASSERT_EQ(RunZensim("-q " + kExamples + "closed-door/ini.xml -R 4 -T " + trajectory2 + " -Q " + pathway2).status, 0);
    EXPECT_EQ(ReadFile(trajectory), ReadFile(trajectory2));
    EXPECT_EQ(paths, ReadFile(pathway2 + "_p0"));
    for (const std::string& f : {trajectory, trajectory2, pathway + "_p0", pathway2 + "_p0"})
        std::remove(f.c_str());
}
