/*
 * Checks the two text outputs of a navigation mesh, the .nav file and the viewer's XML. A cell put
 * together by hand pins both files down to the character, while a mesh built from a loaded
 * building is parsed back and its elements are counted against the mesh's own lists. Files go to
 * scratch paths, are read back and then removed. Paths that cannot be opened or written must end
 * in a fatal error with a logged message.
 */
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "common/ExpectFatal.h"
#include "base/FatalError.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include "common/TestLog.h"
#include "building/Building.h"
#include "routing/NavMesh.h"

namespace {

// One quadrilateral cell bounded by four walls, built by hand.
class OneCell : public testing::Test {
protected:
    void SetUp() override
    {
        // The last corner has three decimals so that the formats differ visibly: 1.234 becomes
        // 1.23 in the .nav text and 123.40 in the viewer's, which scales by 100.
        const Point corners[] = {{1.5, -2}, {2.5, -2}, {2.5, -1}, {1.234, -1}};
        auto node = std::make_unique<NavMesh::JNode>();
        node->pGroup = "room";
        node->pCentroid = Point(2, -1.5);
        node->pNormalVec[2] = 1.25;
        for (const Point& p : corners)
            node->pHull.push_back(mesh.GetVertex(p));
        // Wall k runs from corner k to the next one, and the modulo closes the ring: for k = 3 it
        // goes from corner 3 back to corner 0, the expected row "3 0 0 -1".
        for (int k = 0; k < 4; ++k) {
            auto o = std::make_unique<NavMesh::JObstacle>();
            o->pStart = node->pHull[k];
            o->pEnd = node->pHull[(k + 1) % 4];
            // Index 0 is the position the cell gets when it is added below as the first node. The
            // other side is left at its default, which the .nav text shows as -1.
            o->pNode0 = 0;
            node->pObstacles.push_back(mesh.AddObst(std::move(o)));
        }
        // Ownership moves to the mesh here, so the hull and the obstacle list must be complete
        // before this call.
        mesh.AddNode(std::move(node));
    }
    // Googletest builds a new fixture for each test, so vertex and obstacle ids start at 0 every
    // time, as the expected texts require.
    NavMesh mesh{TestContext(), nullptr};
};

TEST_F(OneCell, NavFileText)
{
    const std::string file = ScratchFile("cell.nav");
    mesh.WriteToFile(file);
    // The lone 0 after the vertices is the number of portals, as this cell has only walls.
    EXPECT_EQ(ReadFile(file), "4\n"
                              "\t1.50 -2.00\n"
                              "\t2.50 -2.00\n"
                              "\t2.50 -1.00\n"
                              "\t1.23 -1.00\n"
                              "0\n"
                              "4\n"
                              "\t0 1 0 -1\n"
                              "\t1 2 0 -1\n"
                              "\t2 3 0 -1\n"
                              "\t3 0 0 -1\n"
                              "\n"
                              "room\n"
                              "1\n"
                              "\t2.00 -1.50\n"
                              "\t4 0 1 2 3 \n"
                              "\t0.00 0.00 1.25\n"
                              "\t0 \n"
                              "\t4 0 1 2 3 \n");
    std::remove(file.c_str());
}

TEST_F(OneCell, ViewerFileText)
{
    const std::string file = ScratchFile("cell.xml");
    mesh.WriteToFileGlance(file);
    std::string walls;
    const char* points[] = {"150.00\" yPos=\"-200.00", "250.00\" yPos=\"-200.00", "250.00\" yPos=\"-100.00",
                            "123.40\" yPos=\"-100.00"};
    // Each wall repeats the end point of the one before it, and the fourth returns to points[0].
    for (int k = 0; k < 4; ++k)
        walls += "\t\t<wall id = \"" + std::to_string(k) + "\">\n\t\t\t<point xPos=\"" + points[k] +
                 "\"/>\n\t\t\t<point xPos=\"" + points[(k + 1) % 4] + "\"/>\n\t\t</wall>\n";
    EXPECT_EQ(ReadFile(file), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<trajectoriesDataset>\n"
                              "\t<header formatVersion = \"1.0\">\n"
                              "\t\t<agents>3</agents>\n"
                              "\t\t<seed>0</seed>\n"
                              "\t\t<frameRate>10</frameRate>\n"
                              "\t</header>\n"
                              "\n"
                              "\t<geometry>\n"
                              "\n" +
                                  walls +
                                  "\n"
                                  "\n"
                                  "\t</geometry>\n"
                                  "</trajectoriesDataset>\n");
    std::remove(file.c_str());
}

TEST_F(OneCell, UnwritableFileIsAFatalError)
{
    for (const bool glance : {false, true}) {
        const std::string file = "/nonexistent-folder/mesh" + std::string(glance ? "" : ".nav");
        TheTestLog().Clear();
        EXPECT_FATAL_REPORTED(glance ? mesh.WriteToFileGlance(file) : mesh.WriteToFile(file));
        EXPECT_NE(TheTestLog().Text().find("ERROR: \tcould not open the file: " + file + "\n"), std::string::npos);
    }
    // A full device: the write itself fails.
    TheTestLog().Clear();
    // On Linux this device opens normally but refuses the data with "no space left", so the
    // failure arises after the open check has passed.
    EXPECT_FATAL_REPORTED(mesh.WriteToFile("/dev/full"));
    EXPECT_NE(TheTestLog().Text().find("ERROR: \tcould not write the file: /dev/full\n"), std::string::npos);
}

TEST(NavMeshFiles, ViewerFileOfABuildingIsXmlWithEachPortalUnderBothCells)
{
    Building building{TestContext()};
    building.LoadBuilding(std::string(ZEN_TEST_DATA) + "/navmesh/two_rectangles.xml");
    building.AddSurroundingRoom();
    building.InitGeometry();
    NavMesh mesh(TestContext(), &building);
    mesh.BuildNavMesh();
    const std::string file = ScratchFile("mesh.xml");
    mesh.WriteToFileGlance(file);

    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(file.c_str()), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
    const tinyxml2::XMLElement* geometry = doc.RootElement()->FirstChildElement("geometry");
    ASSERT_NE(geometry, nullptr);
    // Counts the door elements per id; a missing key starts at 0.
    std::map<int, int> doors;
    size_t walls = 0;
    for (const tinyxml2::XMLElement* e = geometry->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        if (std::string(e->Name()) == "door")
            doors[e->IntAttribute("id")]++;
        else
            walls += std::string(e->Name()) == "wall";
    }
    EXPECT_EQ(walls, mesh.GetObst().size());
    // Compares distinct ids, not elements, because a portal is written once under each of its two
    // cells.
    EXPECT_EQ(doors.size(), mesh.GetEdges().size());
    for (const auto& door : doors)
        EXPECT_EQ(door.second, 2) << "door " << door.first;
    std::remove(file.c_str());
}

} // namespace
