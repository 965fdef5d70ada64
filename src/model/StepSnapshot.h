#ifndef ZEN_MODEL_STEPSNAPSHOT_H
#define ZEN_MODEL_STEPSNAPSHOT_H

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geometry/JEllipse.h"

class LCGrid;
class NavLine;
class Pedestrian;
class SubRoomTable;

// What the force phase reads of every pedestrian, copied once per step into contiguous arrays
// ordered by grid cell, so that a neighbourhood scan walks memory in order instead of chasing
// pedestrians. The entries are the grid's (LCGrid::Update): the snapshot reuses its binning, so
// a scan meets the neighbours in the grid's order. The pedestrians stay the owners of the state;
// the snapshot is a view of the state at the start of the step.
class StepSnapshot {
public:
    // One pedestrian as the pair and wall forces read it.
    struct Body {
        JEllipse ellipse;      // position, velocity, orientation, desired speed
        JEllipse::Shape shape; // ellipse.GetShape() at the start of the step
        double mass;           // kg
        int id;                // pedestrian id
        int uniqueRoomID;      // Pedestrian::GetUniqueRoomID()
        int subroom;           // dense subroom index of the SubRoomTable, -1 when unknown
        const NavLine* exitLine; // the pedestrian's exit line (not owned), may be null
        double z = 0.0;          // metres, elevation of the floor under the pedestrian
    };

    // What the pair kernel reads of a neighbour, apart from the full body: 104 bytes instead of
    // 168, in cell order, so that a neighbourhood reads fewer cache lines.
    struct Hot {
        double cx, cy;         // centre (metres)
        double vx, vy;         // velocity (m/s)
        double cosPhi, sinPhi; // orientation
        double refx, refy;     // reference point (metres)
        double ea, eb;         // semi-axes (metres)
        double id;             // pedestrian id
        double z;              // floor elevation (metres)
        int uniqueRoomID;      // Pedestrian::GetUniqueRoomID()
        int subroom;           // dense subroom index, -1 when unknown
    };

    // The body of one pedestrian; subroom: its dense subroom index.
    static Body BodyOf(const Pedestrian& ped, int subroom);
    // The hot part of a body.
    static Hot HotOf(const Body& body);

    // The two parts of a rebuild. Sort: takes the entries of grid (not owned; updated last from
    // peds, the building's list, at the current positions; neither updated again nor destroyed
    // while the snapshot is used); is fatal (throws FatalError) when grid holds another number
    // of pedestrians than peds. Then Copy for every index i of peds (any order, also from
    // several threads at once for different i) fills the entry of peds[i] with the subroom
    // indices of table.
    void Sort(const std::vector<std::unique_ptr<Pedestrian>>& peds, const LCGrid& grid);
    void Copy(size_t i, const Pedestrian& ped, const SubRoomTable& table);

    // Rebuilds the snapshot from peds (the building's list, not owned) with the entries of grid
    // (as for Sort) and the subroom indices of table, copying on up to threads threads (>= 1; the result is
    // the same for any count). Reuses its arrays: no allocation once they are large enough.
    void Build(const std::vector<std::unique_ptr<Pedestrian>>& peds, const LCGrid& grid,
               const SubRoomTable& table, int threads = 1);

    size_t Size() const { return _bodies.size(); }
    const Body& GetBody(size_t k) const { return _bodies[k]; }
    const Hot& GetHot(size_t k) const { return _hot[k]; }
    // Position in the building's list of the pedestrian of entry k.
    size_t GetOwnerIndex(size_t k) const { return _owner[k]; }
    // Entry of the pedestrian at index i of the building's list.
    size_t GetEntryOf(size_t i) const { return _entryOf[i]; }
    // Dense subroom index of the pedestrian at index i of the building's list.
    int GetSubRoomOf(size_t i) const { return _subroomOf[i]; }

    // True when every ellipse has its reference point at its centre (Xp = 0); known once every
    // entry has been copied.
    bool AllCentred() const { return !_offCentre.value.load(std::memory_order_relaxed); }

    // Writes to out[0], out[1], ..., in the order of LCGrid::GetNeighbourhood (the 3 x 3 cells
    // column by column, row by row within a column, each cell in list order), every entry j
    // within one cell size of entry k, k excluded, for which keep(j, dx, dy) is true; dx, dy:
    // position of j minus position of k (metres). Returns how many it wrote; out only grows (it
    // is a buffer, its size is not the count). Branch-free in the test, as in a crowd its
    // outcome is unpredictable.
    template <typename Keep>
    size_t CollectNeighbours(size_t k, Keep keep, std::vector<unsigned>& out) const;
    // CollectNeighbours with keep(j, dx, dy) = dx * dx + dy * dy < 1e-6 or not (centred and
    // vx * dx + vy * dy <= 0): the neighbours a pedestrian moving at (vx, vy) m/s may be pushed
    // by. Two candidates at a time where the machine has SSE2; the same entries in the same order.
    size_t CollectApproached(size_t k, double vx, double vy, bool centred,
                             std::vector<unsigned>& out) const;

private:
    std::vector<Body> _bodies;        // by entry
    std::vector<Hot> _hot;            // by entry
    std::vector<int> _subroomOf;      // by index in the building's list: dense subroom index
    std::vector<double> _x;           // by entry: position (metres), read by the scan
    std::vector<double> _y;
    // The grid's arrays (LCGrid::CellStarts, CellOfEntries, Owners, Entries); not owned.
    const unsigned* _cellStart = nullptr;   // first entry of each cell, one more at the end
    const unsigned* _cellOfEntry = nullptr; // by entry: cell
    const unsigned* _owner = nullptr;       // by entry: index in the building's list
    const unsigned* _entryOf = nullptr;     // by index in the building's list: entry
    int _columns = 0;                 // grid columns
    int _rows = 0;                    // grid rows
    double _radius2 = 0.0;            // squared cell size (metres^2)
    // A flag that threads may set at once; copied with the snapshot.
    struct SharedFlag {
        std::atomic<bool> value{false};
        SharedFlag() = default;
        SharedFlag(const SharedFlag& other) : value(other.value.load()) {}
        SharedFlag& operator=(const SharedFlag& other)
        {
            value.store(other.value.load());
            return *this;
        }
    };
    SharedFlag _offCentre;            // some Xp is not 0
};

template <typename Keep>
size_t StepSnapshot::CollectNeighbours(size_t k, Keep keep, std::vector<unsigned>& out) const
{
    const double x = _x[k];
    const double y = _y[k];
    const int column = static_cast<int>(_cellOfEntry[k] % static_cast<unsigned>(_columns));
    const int row = static_cast<int>(_cellOfEntry[k] / static_cast<unsigned>(_columns));
    size_t n = 0;
    for (int c = column - 1; c <= column + 1; ++c) {
        if (c < 0 || c >= _columns)
            continue;
        for (int r = row - 1; r <= row + 1; ++r) {
            if (r < 0 || r >= _rows)
                continue;
            const size_t cell = static_cast<size_t>(r) * static_cast<size_t>(_columns)
                                + static_cast<size_t>(c);
            const size_t begin = _cellStart[cell];
            const size_t end = _cellStart[cell + 1];
            if (out.size() < n + (end - begin))
                out.resize(n + (end - begin));
            unsigned* slot = out.data();
            for (size_t j = begin; j < end; ++j) {
                const double dx = _x[j] - x;
                const double dy = _y[j] - y;
                slot[n] = static_cast<unsigned>(j);
                n += static_cast<size_t>((_radius2 > dx * dx + dy * dy) & (j != k)
                                         & keep(j, dx, dy));
            }
        }
    }
    return n;
}

inline size_t StepSnapshot::CollectApproached(size_t k, double vx, double vy, bool centred,
                                             std::vector<unsigned>& out) const
{
    const auto keep = [=](size_t, double dx, double dy) {
        const bool near = dx * dx + dy * dy < 1e-6;
        const bool away = centred & (vx * dx + vy * dy <= 0.0);
        return near | !away;
    };
#if defined(__SSE2__)
    const double x = _x[k];
    const double y = _y[k];
    const int column = static_cast<int>(_cellOfEntry[k] % static_cast<unsigned>(_columns));
    const int row = static_cast<int>(_cellOfEntry[k] / static_cast<unsigned>(_columns));
    const __m128d X = _mm_set1_pd(x);
    const __m128d Y = _mm_set1_pd(y);
    const __m128d VX = _mm_set1_pd(vx);
    const __m128d VY = _mm_set1_pd(vy);
    const __m128d R2 = _mm_set1_pd(_radius2);
    const __m128d tiny = _mm_set1_pd(1e-6);
    const __m128d zero = _mm_setzero_pd();
    const int centredBits = centred ? 3 : 0;
    size_t n = 0;
    for (int c = column - 1; c <= column + 1; ++c) {
        if (c < 0 || c >= _columns)
            continue;
        for (int r = row - 1; r <= row + 1; ++r) {
            if (r < 0 || r >= _rows)
                continue;
            const size_t cell = static_cast<size_t>(r) * static_cast<size_t>(_columns)
                                + static_cast<size_t>(c);
            const size_t begin = _cellStart[cell];
            const size_t end = _cellStart[cell + 1];
            if (out.size() < n + (end - begin))
                out.resize(n + (end - begin));
            unsigned* slot = out.data();
            size_t j = begin;
            for (; j + 1 < end; j += 2) {
                // The same products and sums as the scalar test, two lanes at once.
                const __m128d dx = _mm_sub_pd(_mm_loadu_pd(&_x[j]), X);
                const __m128d dy = _mm_sub_pd(_mm_loadu_pd(&_y[j]), Y);
                const __m128d d2 = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
                const __m128d along = _mm_add_pd(_mm_mul_pd(VX, dx), _mm_mul_pd(VY, dy));
                const int within = _mm_movemask_pd(_mm_cmplt_pd(d2, R2));
                const int near = _mm_movemask_pd(_mm_cmplt_pd(d2, tiny));
                const int away = _mm_movemask_pd(_mm_cmple_pd(along, zero)) & centredBits;
                const int kept = within & (near | ~away);
                slot[n] = static_cast<unsigned>(j);
                n += static_cast<size_t>(kept & 1) & static_cast<size_t>(j != k);
                slot[n] = static_cast<unsigned>(j + 1);
                n += static_cast<size_t>((kept >> 1) & 1) & static_cast<size_t>(j + 1 != k);
            }
            if (j < end) {
                const double dx = _x[j] - x;
                const double dy = _y[j] - y;
                slot[n] = static_cast<unsigned>(j);
                n += static_cast<size_t>((_radius2 > dx * dx + dy * dy) & (j != k)
                                         & keep(j, dx, dy));
            }
        }
    }
    return n;
#else
    return CollectNeighbours(k, keep, out);
#endif
}

#endif
