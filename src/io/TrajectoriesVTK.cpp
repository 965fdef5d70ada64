#include "io/TrajectoriesVTK.h"

#include <charconv>

#include "building/Building.h"
#include "routing/NavMesh.h"

namespace {

// Cell types of the legacy VTK format.
const int kVtkTriangle = 5;
const int kVtkPolygon = 7;
const int kVtkQuad = 9;

// Shortest text that reads back as the same double, in fixed notation: short coordinates stay
// as short as the default stream formatting, long ones keep every digit.
std::string Coordinate(double value)
{
    char buffer[1100];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
    return std::string(buffer, r.ptr);
}

} // namespace

void TrajectoriesVTK::WriteHeader(int, double, Building* building, int)
{
    // The title is one line of the format: line breaks in the caption become blanks.
    std::string title = building->GetCaption();
    for (char& c : title)
        if (c == '\n' || c == '\r')
            c = ' ';
    Write("# vtk DataFile Version 4.0");
    Write(title);
    Write("ASCII");
    Write("");
}

void TrajectoriesVTK::WriteGeometry(Building* building)
{
    NavMesh mesh(_context, building);
    mesh.BuildNavMesh();
    Write("DATASET UNSTRUCTURED_GRID");
    Write(PointsBlock(mesh));
    Write(CellsBlock(mesh));
    Write(CellTypesBlock(mesh));
}

void TrajectoriesVTK::WriteFrame(int, Building*, const SubRoomIndex&) {}

void TrajectoriesVTK::WriteFooter() {}

std::string TrajectoriesVTK::PointsBlock(const NavMesh& mesh)
{
    std::string text = "POINTS " + std::to_string(mesh.GetVertices().size()) + " FLOAT\n";
    for (const auto& v : mesh.GetVertices())
        text += Coordinate(v->pPos.GetX()) + " " + Coordinate(v->pPos.GetY()) + " 0.0\n";
    return text;
}

std::string TrajectoriesVTK::CellsBlock(const NavMesh& mesh)
{
    size_t total = 0;
    std::string cells;
    for (const auto& node : mesh.GetNodes()) {
        total += 1 + node->pHull.size();
        cells += std::to_string(node->pHull.size());
        for (const NavMesh::JVertex& v : node->pHull)
            cells += " " + std::to_string(v.id);
        cells += "\n";
    }
    return "CELLS " + std::to_string(mesh.GetNodes().size()) + " " + std::to_string(total) + "\n" +
           cells;
}

std::string TrajectoriesVTK::CellTypesBlock(const NavMesh& mesh)
{
    std::string text = "CELL_TYPES " + std::to_string(mesh.GetNodes().size()) + "\n";
    for (const auto& node : mesh.GetNodes()) {
        const size_t corners = node->pHull.size();
        const int type = corners == 3 ? kVtkTriangle : corners == 4 ? kVtkQuad : kVtkPolygon;
        text += std::to_string(type) + "\n";
    }
    return text;
}
