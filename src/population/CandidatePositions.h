#ifndef ZEN_POPULATION_CANDIDATEPOSITIONS_H
#define ZEN_POPULATION_CANDIDATEPOSITIONS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/Point.h"

// The free start positions of a subroom, from which placements are taken one by one. Take(k)
// removes and returns the k-th position still free, counted in the original order, exactly as
// erasing entry k from a list of the free positions would. The free marks are bits, 64 to a
// block; a Fenwick tree over the blocks' free counts finds the block in O(log n) in a tree small
// enough for the cache, and the bit is found within its block.
class CandidatePositions {
public:
    CandidatePositions() = default;
    // positions: every candidate, in the order the draws count them.
    explicit CandidatePositions(std::vector<Point> positions);

    // Number of positions still free.
    size_t Size() const { return _free; }
    bool Empty() const { return _free == 0; }
    // Removes and returns the k-th free position (0 <= k < Size()).
    Point Take(size_t k);
    // The free positions in their original order.
    std::vector<Point> Remaining() const;

private:
    std::vector<Point> _positions; // every candidate, taken or not
    std::vector<uint64_t> _bits;   // per block of 64 candidates: bit j set while j is free
    std::vector<int> _tree;        // Fenwick tree (1-based) of the blocks' free counts
    size_t _free = 0;              // positions still free
    size_t _topBit = 0;            // highest power of two <= number of blocks (0 when none)
};

#endif
