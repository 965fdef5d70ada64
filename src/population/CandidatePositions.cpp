#include "population/CandidatePositions.h"

#include <utility>

#include "base/FatalError.h"

CandidatePositions::CandidatePositions(std::vector<Point> positions)
    : _positions(std::move(positions)),
      _tree(_positions.size() + 1, 0),
      _taken(_positions.size(), 0),
      _free(_positions.size())
{
    // Every mark is 1: node i covers the lowbit(i) entries ending at i.
    for (size_t i = 1; i < _tree.size(); ++i)
        _tree[i] = static_cast<int>(i & (~i + 1));
    _topBit = 1;
    while (_topBit * 2 <= _positions.size())
        _topBit *= 2;
    if (_positions.empty())
        _topBit = 0;
}

Point CandidatePositions::Take(size_t k)
{
    if (k >= _free)
        Fatal("ERROR: \tCandidatePositions: position %zu taken of %zu free", k, _free);
    // Descend to the largest prefix holding at most k free positions: the next one is the k-th.
    size_t pos = 0;
    size_t rest = k;
    for (size_t step = _topBit; step > 0; step /= 2) {
        const size_t next = pos + step;
        if (next < _tree.size() && static_cast<size_t>(_tree[next]) <= rest) {
            pos = next;
            rest -= static_cast<size_t>(_tree[next]);
        }
    }
    // pos is the 1-based prefix; the candidate found has the 0-based index pos.
    for (size_t i = pos + 1; i < _tree.size(); i += i & (~i + 1))
        --_tree[i];
    _taken[pos] = 1;
    --_free;
    return _positions[pos];
}

std::vector<Point> CandidatePositions::Remaining() const
{
    std::vector<Point> result;
    result.reserve(_free);
    for (size_t i = 0; i < _positions.size(); ++i)
        if (!_taken[i])
            result.push_back(_positions[i]);
    return result;
}
