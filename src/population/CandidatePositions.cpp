#include "population/CandidatePositions.h"

#include <utility>

#include "base/FatalError.h"

namespace {
constexpr size_t kBlock = 64;

int FreeCount(uint64_t bits)
{
    return __builtin_popcountll(bits);
}

// Index of the (rank + 1)-th set bit of bits (rank < FreeCount(bits)): byte by byte, then
// within the byte.
size_t SelectBit(uint64_t bits, size_t rank)
{
    size_t base = 0;
    for (;;) {
        const size_t inByte = static_cast<size_t>(FreeCount(bits & 0xffu));
        if (rank < inByte)
            break;
        rank -= inByte;
        bits >>= 8;
        base += 8;
    }
    for (; rank > 0; --rank)
        bits &= bits - 1;
    return base + static_cast<size_t>(__builtin_ctzll(bits));
}
}

CandidatePositions::CandidatePositions(std::vector<Point> positions)
    : _positions(std::move(positions)), _free(_positions.size())
{
    const size_t n = _positions.size();
    const size_t blocks = (n + kBlock - 1) / kBlock;
    _bits.assign(blocks, ~uint64_t{0});
    if (n % kBlock != 0)
        _bits.back() = (uint64_t{1} << (n % kBlock)) - 1;
    // Linear build: each node adds its sum to its parent.
    _tree.assign(blocks + 1, 0);
    for (size_t i = 1; i <= blocks; ++i) {
        _tree[i] += FreeCount(_bits[i - 1]);
        const size_t parent = i + (i & (~i + 1));
        if (parent <= blocks)
            _tree[parent] += _tree[i];
    }
    _topBit = 0;
    if (blocks > 0) {
        _topBit = 1;
        while (_topBit * 2 <= blocks)
            _topBit *= 2;
    }
}

Point CandidatePositions::Take(size_t k)
{
    if (k >= _free)
        Fatal("ERROR: \tCandidatePositions: position %zu taken of %zu free", k, _free);
    // Descend to the largest run of blocks holding at most k free positions: the k-th free
    // position lies in the block after it.
    size_t block = 0;
    size_t rest = k;
    for (size_t step = _topBit; step > 0; step /= 2) {
        const size_t next = block + step;
        if (next < _tree.size() && static_cast<size_t>(_tree[next]) <= rest) {
            block = next;
            rest -= static_cast<size_t>(_tree[next]);
        }
    }
    // block is the 0-based index of the block found.
    const size_t bit = SelectBit(_bits[block], rest);
    _bits[block] &= ~(uint64_t{1} << bit);
    for (size_t i = block + 1; i < _tree.size(); i += i & (~i + 1))
        --_tree[i];
    --_free;
    return _positions[block * kBlock + bit];
}

std::vector<Point> CandidatePositions::Remaining() const
{
    std::vector<Point> result;
    result.reserve(_free);
    for (size_t i = 0; i < _positions.size(); ++i)
        if ((_bits[i / kBlock] >> (i % kBlock)) & 1u)
            result.push_back(_positions[i]);
    return result;
}
