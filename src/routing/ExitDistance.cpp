/*
 * Reads through the optional edge; without one, only the destination has a fallback.
 */
#include "routing/ExitDistance.h"

Vertex* ExitDistance::GetDest() const
{
    return edge ? edge->dest : exit;
}

Vertex* ExitDistance::GetSrc() const
{
    return edge ? edge->src : nullptr;
}

SubRoom* ExitDistance::GetSubRoom() const
{
    return edge ? edge->subroom : nullptr;
}
