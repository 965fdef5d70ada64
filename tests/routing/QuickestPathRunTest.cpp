#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "common/RunZensim.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"

// Whole runs of zensim with the quickest path router.
namespace {

struct ZenRun {
    int status = -1;                  // exit status, -1 when killed
    std::string log;                  // standard output and error
    std::map<std::string, int> exits; // pathway records per door caption
    int pathwayRecords = 0;
    int evacTime = -1;                // "Evac Time [s]" of the summary
    bool allEvacuated = false;        // "Pedestrians not evacuated [0]"
};

// Runs zensim on an initialisation file with extra options; trajectories and the pathway file go
// to temporary files.
ZenRun RunZen(const std::string& ini, const std::string& options)
{
    const std::string pathway = ScratchFile("path");
    const ZensimRun launched =
        RunZensim("-q '" + ini + "' " + options + " -T '" + ScratchFile("traj.xml") + "' -Q '" + pathway + "'");
    ZenRun run;
    run.status = launched.status;
    run.log = launched.output;
    std::istringstream records(ReadFile(pathway + "_p0"));
    for (std::string line; std::getline(records, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // "<room caption> <door caption>"; the room of these examples is one word.
        const size_t blank = line.find(' ');
        run.exits[line.substr(blank + 1)]++;
        run.pathwayRecords++;
    }
    const size_t evac = run.log.find("Evac Time [s]     : ");
    if (evac != std::string::npos)
        run.evacTime = std::atoi(run.log.c_str() + evac + 20);
    run.allEvacuated = run.log.find("Pedestrians not evacuated [0]") != std::string::npos;
    // The next run of the test writes the same files.
    std::remove((pathway + "_p0").c_str());
    std::remove(ScratchFile("traj.xml").c_str());
    return run;
}

// Copies an example folder to a folder of the test's scratch folder and appends a group that gives every pedestrian
// router 3; returns the copy's initialisation file.
std::string ExampleServedByRouter3(const std::string& example)
{
    const std::string from = std::string(ZEN_EXAMPLES) + "/" + example + "/";
    const std::string to = ScratchFolder(example);
    for (const char* file : {"ini.xml", "geo.xml"})
        std::ofstream(to + file) << ReadFile(from + file);

    std::string persons = ReadFile(from + "persons.xml");
    const size_t numberAt = persons.find("<number>");
    const int number = std::atoi(persons.c_str() + numberAt + 8);
    std::string members;
    for (int id = 1; id <= number; id++)
        members += (id > 1 ? "," : "") + std::to_string(id);
    const std::string group = "<dist id=\"99\"><trip>-1</trip><goal>-1</goal><router>3</router><members>" +
                              members + "</members></dist>\n";
    const size_t groupsEnd = persons.find("</groups>");
    if (groupsEnd != std::string::npos)
        persons.insert(groupsEnd, group);
    else
        persons.insert(persons.find("<routers>"), "<groups>\n" + group + "</groups>\n");
    std::ofstream(to + "persons.xml") << persons;
    return to + "ini.xml";
}

} // namespace

// Most of the hall is nearer to the narrow exit: the shortest path router sends most people there,
// the quickest path router moves those stuck in its jam to the wide far exit.
TEST(QuickestPathRun, TwoExitsSpreadsTheCrowdAndEvacuatesSooner)
{
    const std::string ini = std::string(ZEN_EXAMPLES) + "/two-exits/ini.xml";
    const ZenRun shortest = RunZen(ini, "-R 2");
    const ZenRun quickest = RunZen(ini, "-R 3");
    for (const ZenRun* run : {&shortest, &quickest}) {
        ASSERT_EQ(run->status, 0) << run->log.substr(run->log.size() > 2000 ? run->log.size() - 2000 : 0);
        EXPECT_TRUE(run->allEvacuated);
        EXPECT_EQ(run->pathwayRecords, 80);
        EXPECT_EQ(run->exits.size(), 2u);
    }
    EXPECT_NE(quickest.log.find("INFO:\tDone with Quickest Path Router Engine!"), std::string::npos);
    EXPECT_EQ(quickest.log.find("Default router will be used"), std::string::npos);

    std::cout << "two-exits  -R 2: near " << shortest.exits.at("near exit") << ", far "
              << shortest.exits.at("far exit") << ", evacuation " << shortest.evacTime << " s\n"
              << "two-exits  -R 3: near " << quickest.exits.at("near exit") << ", far "
              << quickest.exits.at("far exit") << ", evacuation " << quickest.evacTime << " s\n";
    EXPECT_GE(quickest.exits.at("far exit"), shortest.exits.at("far exit") + 10);
    EXPECT_LT(quickest.evacTime, shortest.evacTime);
}

TEST(QuickestPathRun, EveryBundledExampleEvacuatesUnderTheQuickestRouter)
{
    for (const char* example : {"corridor", "bottleneck", "building", "two-exits"}) {
        const std::string ini = ExampleServedByRouter3(example);
        const ZenRun run = RunZen(ini, "-R 3");
        ASSERT_EQ(run.status, 0) << example << "\n"
                                 << run.log.substr(run.log.size() > 2000 ? run.log.size() - 2000 : 0);
        EXPECT_TRUE(run.allEvacuated) << example;
        EXPECT_EQ(run.log.find("Default router will be used"), std::string::npos) << example;
        // Redirections keep to exits of the pedestrian's subroom and goal: nobody leaves a subroom
        // away from its exit line.
        EXPECT_EQ(run.log.find("via unknown exit"), std::string::npos) << example;
        EXPECT_GT(run.pathwayRecords, 0) << example;
    }
}

TEST(QuickestPathRun, MethodQuickestInThePersonsFileCreatesTheRouter)
{
    const std::string ini = ExampleServedByRouter3("two-exits");
    const std::string folder = ini.substr(0, ini.rfind('/') + 1);
    std::string persons = ReadFile(folder + "persons.xml");
    const std::string local = "<router id=\"1\" method=\"local_shortest\"/>";
    const size_t at = persons.find(local);
    ASSERT_NE(at, std::string::npos);
    persons.insert(at + local.size(), "\n    <router id=\"3\" method=\"quickest\"/>");
    std::ofstream(folder + "persons.xml") << persons;

    const ZenRun run = RunZen(ini, "");
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.log.find("\tRouting Strategy quickest path added\n"), std::string::npos);
    EXPECT_NE(run.log.find("INFO:\tDone with Quickest Path Router Engine!"), std::string::npos);
    EXPECT_TRUE(run.allEvacuated);
    EXPECT_EQ(run.pathwayRecords, 80);
}
