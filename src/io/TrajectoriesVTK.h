#ifndef ZEN_IO_TRAJECTORIESVTK_H
#define ZEN_IO_TRAJECTORIESVTK_H

#include <string>

#include "io/IODispatcher.h"

class RunContext;

class NavMesh;

// The geometry as a legacy VTK unstructured grid (ASCII): the cells of the building's
// navigation mesh. No pedestrian data is written.
class TrajectoriesVTK : public IODispatcher {
public:
    // context: where the mesh of the geometry reports (not owned, must outlive this).
    explicit TrajectoriesVTK(RunContext& context) : _context(context) {}
    ~TrajectoriesVTK() override = default;

    // The VTK header with the building's caption as title.
    void WriteHeader(int agents, double fps, Building* building, int seed) override;
    // Builds the navigation mesh of the building and writes it.
    void WriteGeometry(Building* building) override;
    void WriteFrame(int frameNr, Building* building, const SubRoomIndex& members) override;
    void WriteFooter() override;

    // The dataset text of a mesh: points, cells and cell types, one block each.
    static std::string PointsBlock(const NavMesh& mesh);
    static std::string CellsBlock(const NavMesh& mesh);
    static std::string CellTypesBlock(const NavMesh& mesh);

private:
    RunContext& _context; // not owned
};

#endif
