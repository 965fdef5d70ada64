#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "common/RunZensim.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include "common/TrajectoryAudit.h"

// Whole-program test of the way from a CAD drawing to a run: the DXF office floor made with ezdxf
// (python/tests/drawing/office_dxf.py: two offices, a corridor, two exits, a cabinet, captions, drawn
// in millimetres) is imported by zengeo and run with 150 people to the end; every frame is audited.
namespace {

int Number(const std::string& log, const std::string& label)
{
    std::smatch m;
    if (!std::regex_search(log, m, std::regex(label + R"(\s*\[?:?\s*(\d+))")))
        return -1;
    return std::atoi(m[1].str().c_str());
}

} // namespace

TEST(DrawingImport, TheDxfOfficeFloorRunsWith150PeopleToTheEndWithinItsWalls)
{
    const std::string dir = ScratchFolder("dxf_office");
    const std::string source = ZEN_SOURCE_DIR;
    const ZensimRun drawn =
        RunCommand(std::string(ZEN_PYTHON) + " '" + source + "/python/tests/drawing/office_dxf.py' '" + dir + "office.dxf'");
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    const ZensimRun imported = RunCommand("'" ZENGEO_BIN "' import '" + dir + "office.dxf' -o '" + dir + "geo.xml'");
    ASSERT_EQ(imported.status, 0) << imported.output;
    const std::string geometry = ReadFile(dir + "geo.xml");
    // The file names its source and the source's hash.
    EXPECT_TRUE(std::regex_search(geometry, std::regex("<!-- imported by zengeo from office.dxf \\(sha256 [0-9a-f]{64}\\)")));
    for (const char* caption : {"office south", "office north", "corridor"})
        EXPECT_NE(geometry.find("caption=\"" + std::string(caption) + "\""), std::string::npos) << caption;

    std::ofstream(dir + "persons.xml") << "<?xml version=\"1.0\"?>\n<persons><header><number>150</number></header>"
                                          "<distribution><dist room_caption=\"office south\" number=\"70\"/>"
                                          "<dist room_caption=\"office north\" number=\"70\"/>"
                                          "<dist room_caption=\"corridor\" number=\"10\"/></distribution>"
                                          "<routers><router id=\"1\" method=\"local_shortest\"/></routers></persons>\n";
    std::ofstream(dir + "ini.xml") << "<?xml version=\"1.0\"?>\n<ZENgcfm><seed>27</seed><geometry>geo.xml</geometry>"
                                      "<person>persons.xml</person><trajectories format=\"xml-plain\" fps=\"8\">"
                                      "<file location=\"trajectories.xml\"/></trajectories><parameters>"
                                      "<tmax unit=\"s\">400</tmax><solver>euler</solver><stepsize>0.01</stepsize>"
                                      "<exitCrossingStrategy>3</exitCrossingStrategy>"
                                      "<linkedcells enabled=\"true\" cell_size=\"2.2\"/></parameters></ZENgcfm>\n";
    const ZensimRun check = RunZensim("--check -q ini.xml", dir);
    ASSERT_EQ(check.status, 0) << check.output;
    const ZensimRun run = RunZensim("-q ini.xml --progress", dir, true);
    const std::string& log = run.out;
    ASSERT_EQ(run.status, 0) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0) << run.err;

    // Everybody out before tmax, nobody removed elsewhere than at an exit.
    EXPECT_EQ(Number(log, "Pedestrians not evacuated"), 0);
    EXPECT_EQ(log.find("Pedestrians removed"), std::string::npos);
    const int evacTime = Number(log, "Evac Time \\[s\\]");
    EXPECT_GT(evacTime, 0);
    EXPECT_LT(evacTime, 400);

    // Every frame: within the walkable area, no move across a wall, nobody vanishing away from an
    // exit, the count never rising. Between two frames a pedestrian moves at most 2.5 m/s / 8 fps.
    const WalkableArea area(dir + "geo.xml");
    const AuditResult audit = AuditTrajectories(area, ReadFile(dir + "trajectories.xml"), 0.01, 2.5 / 8 + 0.03);
    EXPECT_GT(audit.frames, 100u);
    EXPECT_EQ(audit.WallCrossers().size(), 0u) << audit.Summary();
    EXPECT_EQ(audit.vanishedAway.size(), 0u) << audit.Summary();
    // Frames are written every 13th step: the last ones out may still stand in the last frame.
    EXPECT_EQ(audit.vanishedAtExit.size() + audit.lastFrame.size(), 150u) << audit.Summary();
    EXPECT_EQ(audit.countRises, 0);
    EXPECT_EQ(audit.newAgents, 0);
    EXPECT_EQ(audit.unreadable, 0);
}
