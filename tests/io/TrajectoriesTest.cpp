/*
 * Checks the text that the two trajectory writers produce, character for character. The VTK mesh
 * blocks are first compared with literal text for a small hand-made mesh. Both writers are then
 * driven through header, geometry, frames and footer into a scratch file, which is read back once
 * the writer is gone. Those two tests share a helper that writes a recaptioned copy of the fixture
 * and loads the building from it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "base/FileHandler.h"
#include "io/TrajectoriesFLAT.h"
#include "population/Population.h"
#include "io/TrajectoriesVTK.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include "building/Building.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "agent/Pedestrian.h"
#include "routing/NavMesh.h"
#include "common/TestLog.h"

namespace {

// Two quadrilaterals sharing a side and a triangle, the triangle reaching 1 km away.
TEST(TrajectoriesVTK, MeshBlocksText)
{
    NavMesh mesh(TestContext(), nullptr);
    const std::vector<std::vector<Point>> cells{{{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                                                {{1, 0}, {2, 0}, {2, 1}, {1, 1}},
                                                {{0, 1}, {1, 1}, {1000.001, 2.5}}};
    for (const auto& corners : cells) {
        auto node = std::make_unique<NavMesh::JNode>();
        node->pCentroid = corners[2];
        // Corners shared between cells must come back as the same vertex: the 11 corners listed
        // above make only 7 points.
        for (const Point& p : corners)
            node->pHull.push_back(mesh.GetVertex(p));
        mesh.AddNode(std::move(node));
    }
    // Points are numbered in order of first use. The last one needs seven significant digits; a
    // stream's default six would print 1000.
    EXPECT_EQ(TrajectoriesVTK::PointsBlock(mesh), "POINTS 7 FLOAT\n"
                                                  "0 0 0.0\n"
                                                  "1 0 0.0\n"
                                                  "1 1 0.0\n"
                                                  "0 1 0.0\n"
                                                  "2 0 0.0\n"
                                                  "2 1 0.0\n"
                                                  "1000.001 2.5 0.0\n");
    // 14 counts the integers that follow: each cell's corner count plus its indices, 5 + 5 + 4.
    // The second cell reuses points 1 and 2 of the first.
    EXPECT_EQ(TrajectoriesVTK::CellsBlock(mesh), "CELLS 3 14\n"
                                                 "4 0 1 2 3\n"
                                                 "4 1 4 5 2\n"
                                                 "3 3 2 6\n");
    // In VTK, cell type 9 is a quadrilateral and 5 a triangle.
    EXPECT_EQ(TrajectoriesVTK::CellTypesBlock(mesh), "CELL_TYPES 3\n"
                                                     "9\n"
                                                     "9\n"
                                                     "5\n");
}

// A building loaded from the rectangles fixture with another caption.
void LoadWithCaption(Building& building, const std::string& caption, const std::string& path)
{
    std::string text = ReadFile(std::string(ZEN_TEST_DATA) + "/navmesh/two_rectangles.xml");
    const std::string from = "caption=\"two rectangles\"";
    // The fixture must contain this exact caption: otherwise find gives npos and replace throws
    // std::out_of_range.
    text.replace(text.find(from), from.size(), "caption=\"" + caption + "\"");
    // The temporary stream closes at the end of this statement, so the copy is complete on disk
    // before LoadBuilding reads it.
    std::ofstream(path) << text;
    building.LoadBuilding(path);
    building.AddSurroundingRoom();
    building.InitGeometry();
}

TEST(TrajectoriesVTK, FileHoldsHeaderAndMeshOnly)
{
    const std::string geometry = ScratchFile("geo.xml");
    const std::string file = ScratchFile("out.vtk");
    Building building{TestContext()};
    // A line break in the caption would end the title line early.
    LoadWithCaption(building, "two&#10;rectangles", geometry);
    {
        TrajectoriesVTK vtk{TestContext()};
        vtk.AddIO(std::make_unique<FileHandler>(TestContext(), file.c_str()));
        vtk.WriteHeader(0, 8.0, &building, 5);
        vtk.WriteGeometry(&building);
        Population nobody{TestContext()};
        nobody.ListMembers(building);
        // With nobody in the building, neither frame may add anything to the expected text below.
        vtk.WriteFrame(0, &building, nobody.Members());
        vtk.WriteFrame(1, &building, nobody.Members());
        vtk.WriteFooter();
    }
    // A second mesh built from the same building supplies the expected blocks, so this test checks
    // layout and order, while the literal numbers are checked in MeshBlocksText.
    NavMesh mesh(TestContext(), &building);
    mesh.BuildNavMesh();
    // The caption's line break must come out as a space, keeping the title on one line.
    EXPECT_EQ(ReadFile(file), "# vtk DataFile Version 4.0\n"
                              "two rectangles\n"
                              "ASCII\n"
                              "\n"
                              "DATASET UNSTRUCTURED_GRID\n" +
                                  TrajectoriesVTK::PointsBlock(mesh) + "\n" + TrajectoriesVTK::CellsBlock(mesh) +
                                  "\n" + TrajectoriesVTK::CellTypesBlock(mesh) + "\n");
    std::remove(file.c_str());
    std::remove(geometry.c_str());
}

TEST(TrajectoriesFLAT, OneLinePerPedestrianAndNothingElse)
{
    const std::string geometry = ScratchFile("geo.xml");
    const std::string file = ScratchFile("out.txt");
    Building building{TestContext()};
    LoadWithCaption(building, "flat", geometry);
    Population population{TestContext()}; // destroyed before the building
    const Point positions[] = {{1.5, 0.25}, {6, 1.75}};
    for (int i = 0; i < 2; ++i) {
        auto ped = std::make_unique<Pedestrian>();
        ped->SetID(i + 1);
        ped->SetPos(positions[i]);
        ped->SetRoomID(0, "flat");
        ped->SetSubRoomID(i);
        // Enter needs the pedestrian while ped still owns it; the move in the next statement
        // leaves ped null.
        population.Enter(*ped);
        population.Add(std::move(ped));
    }
    population.ListMembers(building);
    {
        TrajectoriesFLAT flat;
        flat.AddIO(std::make_unique<FileHandler>(TestContext(), file.c_str()));
        flat.WriteHeader(2, 8.0, &building, 5);
        flat.WriteGeometry(&building);
        flat.WriteFrame(7, &building, population.Members());
        flat.WriteFooter();
    }
    // Tab-separated columns: ID, frame number 7, then x and y with six decimals. Header, geometry
    // and footer must leave no text.
    EXPECT_EQ(ReadFile(file), "1\t7\t1.500000\t0.250000\n2\t7\t6.000000\t1.750000\n");
    // EXPECT_EQ does not end the test on a mismatch, so the scratch files are still removed.
    std::remove(file.c_str());
    std::remove(geometry.c_str());
}

} // namespace
