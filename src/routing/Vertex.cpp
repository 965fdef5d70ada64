/*
 * Scans a vertex's exit records for the nearest, keeping the first of equals.
 */
#include "routing/Vertex.h"

ExitDistance Vertex::getShortestExit() const
{
    ExitDistance best;
    for (const auto& entry : distances) {
        if (entry.second.distance < best.distance)
            best = entry.second;
    }
    return best;
}
