#ifndef ZEN_IO_TRAJECTORIESFLAT_H
#define ZEN_IO_TRAJECTORIESFLAT_H

#include "io/IODispatcher.h"

// Plain text trajectories: one tab-separated line "id frame x y" (metres) per pedestrian and
// frame; no header, geometry or footer.
class TrajectoriesFLAT : public IODispatcher {
public:
    TrajectoriesFLAT() = default;
    ~TrajectoriesFLAT() override = default;

    void WriteHeader(int agents, double fps, Building* building, int seed) override;
    void WriteGeometry(Building* building) override;
    void WriteFrame(int frameNr, Building* building, const SubRoomIndex& members) override;
    void WriteFooter() override;
};

#endif
