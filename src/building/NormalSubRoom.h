#ifndef ZEN_BUILDING_NORMALSUBROOM_H
#define ZEN_BUILDING_NORMALSUBROOM_H

#include <string>
#include <vector>

#include "building/SubRoom.h"

// An ordinary floor area.
class NormalSubRoom : public SubRoom {
public:
    NormalSubRoom();
    ~NormalSubRoom() override;

    // Walls, a label with the subroom id at the centroid, then the obstacles.
    std::string WriteSubRoom() const override;
    void WriteToErrorLog(OutputHandler& log) const override;
    std::string WritePolyLine() const override;
    // Chains walls and goals end to end (tolerance 0.03) into the outline.
    void ConvertLineToPoly(OutputHandler& log, const std::vector<Line*>& goals) override;
    // Quadrant winding count; an empty outline contains nothing.
    bool IsInSubRoom(const Point& p) const override;
    using SubRoom::IsInSubRoom;
};

#endif
