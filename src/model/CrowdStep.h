#ifndef ZEN_MODEL_CROWDSTEP_H
#define ZEN_MODEL_CROWDSTEP_H

#include <algorithm>
#include <string>
#include <vector>

#include "base/CrowdPass.h"
#include "building/SubRoomTable.h"
#include "model/StepSnapshot.h"

class Building;
class DirectionStrategy;
class Population;

// What the operational models share of their step: its threads (-p) and its work space (the
// subroom table, built once per building, and the snapshot of the pedestrians, rebuilt each
// step), and the parallel phases over the crowd: the first per pedestrian in list order, the
// second per snapshot entry in cell order once every first one is done, and single passes in
// list order. Every phase writes only what belongs to its index (and the thread's scratch), so
// any thread count gives the same results.
class CrowdStep {
public:
    // Threads of the step (>= 1; 0 or less: one per CPU of this process's affinity mask).
    void SetThreads(int threads);
    int GetThreads() const { return _threads; }
    // The count as given (-p): "-p N", or "-p 0: the CPUs this process may run on".
    std::string Given() const;
    // Whether the OpenMP runtime pins the threads: "not pinned", "pinned (close)", ...
    static std::string Binding();
    // The most threads the two phases of a step ran on so far (at least 1).
    int GetThreadsUsed() const { return std::max(1, _threadsUsed); }
    // CPUs in this process's affinity mask (at least 1).
    static int AllowedCpuCount();

    // Before a step: false for an empty crowd (nothing to do); otherwise makes the subroom table
    // fit the building and sorts the snapshot. A missing direction strategy or grid ends the run
    // (model: the model's name for the message).
    bool Prepare(const Building& building, const Population& population, const DirectionStrategy* direction,
                 const char* model);
    const SubRoomTable& Table() const { return _table; }
    StepSnapshot& Snapshot() { return _snapshot; }
    const StepSnapshot& Snapshot() const { return _snapshot; }
    // The scratch neighbour list of a thread of the phases.
    std::vector<unsigned>& Neighbours(int thread) { return _neighbours[static_cast<size_t>(thread)]; }

    // first(i, thread) for every pedestrian index i of n, then second(k, thread) for every
    // snapshot entry k.
    template <class First, class Second>
    void TwoPhases(size_t n, First&& first, Second&& second)
    {
        CrowdPass pass(_threads, n);
        _threadsUsed = std::max(_threadsUsed, pass.Threads());
        pass.TwoPhases(first, second);
    }
    // fn(i, thread) for every index i of n.
    template <class Fn>
    void ForEach(size_t n, Fn&& fn)
    {
        CrowdPass(_threads, n).ForEach(fn);
    }

private:
    int _threads = 1;          // >= 1
    int _requestedThreads = 1; // as given, 0 or less for one per allowed CPU
    int _threadsUsed = 0;
    SubRoomTable _table;
    StepSnapshot _snapshot;
    std::vector<std::vector<unsigned>> _neighbours; // per thread
};

#endif
