/*
 * Runs zensim with -N, which exports a navigation mesh, and with the vtk trajectory format, then
 * checks status, messages and files. An export gives a viewer file under the name passed and a
 * text file with .nav added, and the tests expect no simulation after it. The vtk tests go through
 * RunVtkFormat, which builds a short-lived initialisation file; RunVtk adds the checks of a good
 * run and hands back the written text. Messages are searched in the combined output, so it does
 * not matter which stream carries them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/RunZensim.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"

// Whole-program tests of the mesh export and the VTK trajectory format.
namespace {

// Each example is a folder below this one with its own ini.xml.
const std::string kExamples = std::string(ZEN_EXAMPLES) + "/";
// Complete paths into the shared test data; the test that risks overwriting them works on copies.
const std::string kPersons = std::string(ZEN_TEST_DATA) + "/simulation/persons_three.xml";
const std::string kRoom = std::string(ZEN_TEST_DATA) + "/simulation/room.xml";

using RunResult = ZensimRun; // status, output (standard output and standard error)

// True for a folder as well as for a file.
bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// First number after the word at the start of a line, -1 when there is none.
long CountAfter(const std::string& text, const std::string& word)
{
    // The newline before and the space after keep the word from matching inside a line or as part
    // of a longer word; a word on the very first line is not found. The 2 skips those two
    // characters: for a newline and "CELLS 12 48" found at 0, reading starts at 0 + 5 + 2 = 7 and
    // gives 12.
    const size_t at = text.find("\n" + word + " ");
    return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + word.size() + 2, nullptr, 10);
}

// The parameter is the folder name of an example.
class MeshOfExample : public testing::TestWithParam<const char*> {};

// A trajectory file is requested on purpose: its absence, together with the missing evacuation
// message, shows that the run ends after the export.
TEST_P(MeshOfExample, WritesBothFilesNoTrajectoryAndEndsWith0)
{
    const std::string mesh = ScratchFile("mesh");
    const std::string trajectory = ScratchFile("trajectory.xml");
    const RunResult run =
        RunZensim("-q " + kExamples + GetParam() + "/ini.xml -T " + trajectory + " -N " + mesh);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("INFO: \tWriting the navigation mesh to: " + mesh + "\n"), std::string::npos);
    EXPECT_NE(run.output.find("Test passed !"), std::string::npos);
    EXPECT_EQ(run.output.find("Pedestrians not evacuated"), std::string::npos);
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos);
    EXPECT_FALSE(Exists(trajectory));

    const std::string nav = ReadFile(mesh + ".nav");
    const std::string viewer = ReadFile(mesh);
    // The text file has to start with a positive number; strtol gives 0 when there is none, so an
    // empty file fails too.
    EXPECT_GT(std::strtol(nav.c_str(), nullptr, 10), 0);
    EXPECT_NE(nav.find("\noutside\n"), std::string::npos);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins this way.
    EXPECT_EQ(viewer.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<trajectoriesDataset>\n", 0), 0u);
    EXPECT_NE(viewer.find("<door id = "), std::string::npos);
    std::remove(mesh.c_str());
    std::remove((mesh + ".nav").c_str());
}

// The folder name becomes the last part of the test name, so a new example needs a name of
// letters, digits and underscores only, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Examples, MeshOfExample, testing::Values("corridor", "bottleneck", "building"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Covers both files of an export, since either name may hit an input: first the viewer name
// itself, then the name with .nav added.
TEST(MeshExport, RefusesToOverwriteAnInputFile)
{
    // Copies, so a run that does overwrite its input spoils only scratch files.
    const std::string geometry = ScratchFile("geo.xml");
    const std::string persons = ScratchFile("persons.xml");
    const std::string ini = ScratchFile("ini.xml");
    std::ofstream(geometry) << ReadFile(kRoom);
    std::ofstream(persons) << ReadFile(kPersons);
    std::ofstream(ini) << "<?xml version=\"1.0\"?>\n<ZENgcfm>\n  <geometry>" << geometry << "</geometry>\n  <person>"
                       << persons << "</person>\n</ZENgcfm>\n";
    // In the order geometry, persons, initialisation file, which the comparisons after the loop
    // rely on.
    const std::string before[] = {ReadFile(geometry), ReadFile(persons), ReadFile(ini)};
    struct Case {
        std::string mesh;  // the -N value
        std::string input; // the file it would overwrite, by its role
    };
    // The viewer file takes the name itself.
    const Case cases[] = {{geometry, "geometry file"}, {persons, "persons file"}, {ini, "initialisation file"}};
    // The inputs are compared after the loop, since one unchanged set at the end covers the three
    // runs.
    for (const Case& c : cases) {
        const RunResult run = RunZensim("-q " + ini + " -R 1 -N " + c.mesh);
        EXPECT_EQ(run.status, 1) << c.mesh << "\n" << run.output;
        EXPECT_NE(run.output.find("ERROR: \tthe navigation mesh viewer file <" + c.mesh + "> is the " + c.input +
                                  " <"),
                  std::string::npos)
            << run.output;
        // The refusal has to come before either file is opened, so the text file must be missing
        // as well.
        EXPECT_FALSE(Exists(c.mesh + ".nav"));
    }
    EXPECT_EQ(ReadFile(geometry), before[0]);
    EXPECT_EQ(ReadFile(persons), before[1]);
    EXPECT_EQ(ReadFile(ini), before[2]);

    // The text file of the mesh (the name with ".nav") would replace the geometry.
    const std::string navGeometry = ScratchFile("plan.nav");
    std::ofstream(navGeometry) << ReadFile(kRoom);
    // The stem plan is free, but plan with .nav added is the geometry just written. A check of the
    // -N value alone would let this through.
    const std::string stem = ScratchFile("plan");
    const RunResult run = RunZensim("-g " + navGeometry + " -n " + persons + " -R 1 -N " + stem);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("ERROR: \tthe navigation mesh file <" + navGeometry + "> is the geometry file <" +
                              navGeometry + ">"),
              std::string::npos);
    EXPECT_EQ(ReadFile(navGeometry), ReadFile(kRoom));
    // The viewer name is harmless here, yet it must not be written once the other file is refused.
    EXPECT_FALSE(Exists(stem));
    for (const std::string& f : {geometry, persons, ini, navGeometry})
        std::remove(f.c_str());
}

TEST(MeshExport, UnwritableFileEndsWith1)
{
    const RunResult run = RunZensim("-g " + kRoom + " -n " + kPersons + " -R 1 -N /nonexistent-folder/mesh");
    EXPECT_EQ(run.status, 1) << run.output;
    // The error names the text file, not the bare -N value.
    EXPECT_NE(run.output.find("ERROR: \tcould not open the file: /nonexistent-folder/mesh.nav\n"), std::string::npos);
}

TEST(MeshExport, BoundaryThatDoesNotCloseEndsWith1)
{
    const RunResult run = RunZensim("-g " + std::string(ZEN_TEST_DATA) + "/navmesh/open_boundary.xml -n " + kPersons +
                                 " -R 1 -N " + ScratchFile("mesh"));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("ERROR: \tNavMesh::Finalize(): the outer boundary of the building is not closed"),
              std::string::npos);
    // The mesh is refused while it is being built, and no text file may be left behind. This
    // relies on ScratchFile giving the same path for the same name within a test.
    EXPECT_FALSE(Exists(ScratchFile("mesh.nav")));
}

// A run with the vtk format and the trajectories named out.
RunResult RunVtkFormat(const std::string& geometry, const std::string& persons, const std::string& out)
{
    // The run is limited to 2 s of simulated time. The file can go as soon as RunZensim returns,
    // because the program has ended by then.
    const std::string ini = ScratchFile("ini.xml");
    std::ofstream(ini) << "<?xml version=\"1.0\"?>\n<ZENgcfm>\n  <geometry>" << geometry << "</geometry>\n  <person>"
                       << persons << "</person>\n  <trajectories format=\"vtk\" fps=\"8\"/>\n"
                       << "  <parameters>\n    <tmax unit=\"s\">2</tmax>\n  </parameters>\n</ZENgcfm>\n";
    const RunResult run = RunZensim("-q " + ini + " -T " + out);
    std::remove(ini.c_str());
    return run;
}

// The building example with the vtk format: the text of out.vtk.
std::string RunVtk(const std::string& out)
{
    // A failed check here does not stop the caller, which still gets whatever text was read.
    const RunResult run = RunVtkFormat(kExamples + "building/geo.xml", kExamples + "building/persons.xml", out);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Pedestrians not evacuated"), std::string::npos);
    return ReadFile(out + ".vtk");
}

TEST(VtkFormat, MeshFailureEndsWith1)
{
    // The persons file is the one with nobody in it, so the failure has to come from the mesh.
    const std::string out = ScratchFile("out");
    const RunResult run = RunVtkFormat(std::string(ZEN_TEST_DATA) + "/navmesh/upper_only.xml",
                                       std::string(ZEN_TEST_DATA) + "/simulation/persons_nobody.xml", out);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("ERROR: \tNavMesh::Finalize(): the building has no outer walls"), std::string::npos);
    // The mesh error must end the run before the simulation starts.
    EXPECT_EQ(run.output.find("Pedestrians not evacuated"), std::string::npos);
    // The header is there, the mesh is not.
    EXPECT_EQ(ReadFile(out + ".vtk").find("DATASET"), std::string::npos);
    std::remove((out + ".vtk").c_str());
}

TEST(VtkFormat, WholeRunWritesHeaderAndMeshWithoutFrames)
{
    const std::string out = ScratchFile("out");
    const std::string vtk = RunVtk(out);
    // The program adds .vtk to the -T value, so nothing may appear under the bare name.
    EXPECT_FALSE(Exists(out));
    EXPECT_EQ(vtk.rfind("# vtk DataFile Version 4.0\ntwo rooms\nASCII\n\nDATASET UNSTRUCTURED_GRID\nPOINTS ", 0), 0u);
    EXPECT_EQ(vtk.find("frame"), std::string::npos);
    // The example's four subrooms and the triangles of the open area.
    const long cells = CountAfter(vtk, "CELLS");
    // More than 4 means at least one triangle besides the four subrooms.
    EXPECT_GT(cells, 4);
    // The legacy VTK format needs one type for each cell, so the two counts have to agree.
    EXPECT_EQ(CountAfter(vtk, "CELL_TYPES"), cells);
    std::remove((out + ".vtk").c_str());
}

// Reads the same file in two ways, through VTK's own reader and by a small parser here, and
// compares the results. A file that only looks right to this code fails in the reader.
TEST(VtkFormat, FileOpensInTheVtkReader)
{
    const std::string out = ScratchFile("out");
    const std::string vtk = RunVtk(out);
    // The reader's counts and cell types, one line each.
    const std::string script = ScratchFile("read.py");
    // Prints four lines: the title, the numbers of points and cells, the type of each cell, and
    // the number of points of each cell. The expected text below has to keep this order and
    // spacing.
    std::ofstream(script) << "import sys\n"
                             "from vtkmodules.vtkIOLegacy import vtkUnstructuredGridReader\n"
                             "r = vtkUnstructuredGridReader()\n"
                             "r.SetFileName(sys.argv[1])\n"
                             "r.Update()\n"
                             "g = r.GetOutput()\n"
                             "print(r.GetHeader())\n"
                             "print(g.GetNumberOfPoints(), g.GetNumberOfCells())\n"
                             "print(' '.join(str(g.GetCellType(i)) for i in range(g.GetNumberOfCells())))\n"
                             "print(' '.join(str(g.GetCell(i).GetNumberOfPoints()) for i in range(g.GetNumberOfCells())))\n";
    // Standard error is part of the output compared below, so a warning from Python also fails the
    // test.
    const RunResult read = RunCommand(std::string(ZEN_PYTHON) + " '" + script + "' '" + out + ".vtk'");
    ASSERT_EQ(read.status, 0) << read.output;

    // What the file itself says, cell by cell.
    std::istringstream cellsText(vtk.substr(vtk.find("\nCELLS ") + 1));
    std::string word;
    long cells = 0, total = 0;
    // The total is read only to move past it to the first cell.
    cellsText >> word >> cells >> total;
    std::string types, sizes;
    for (long i = 0; i < cells; ++i) {
        long n = 0;
        // A cell is its number of points followed by that many point indices; the indices are read
        // and dropped to reach the next cell.
        cellsText >> n;
        for (long k = 0; k < n; ++k)
            cellsText >> word;
        // VTK's type numbers: 5 is a triangle, 9 a quadrilateral and 7 a polygon. Cells of 3, 4
        // and 6 points give "5 9 7" here and "3 4 6" in sizes, with a space before each entry but
        // the first.
        types += std::string(i ? " " : "") + (n == 3 ? "5" : n == 4 ? "9" : "7");
        sizes += std::string(i ? " " : "") + std::to_string(n);
    }
    const std::string expected = "two rooms\n" + std::to_string(CountAfter(vtk, "POINTS")) + " " + std::to_string(cells) +
                                 "\n" + types + "\n" + sizes + "\n";
    EXPECT_EQ(read.output, expected);
    // Makes sure that the comparison covered both triangles and polygons; it would also hold for a
    // file with one kind of cell.
    EXPECT_NE(types.find('5'), std::string::npos);
    EXPECT_NE(types.find('7'), std::string::npos);
    std::remove(script.c_str());
    std::remove((out + ".vtk").c_str());
}

} // namespace
