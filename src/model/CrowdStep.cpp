#include "model/CrowdStep.h"

#include <sched.h>
#include <unistd.h>

#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "population/Population.h"

void CrowdStep::SetThreads(int threads)
{
    _requestedThreads = threads;
#ifdef _OPENMP
    // 0 or less: one thread per CPU this process may run on (its affinity mask, as taskset or a
    // container's cpuset leave it). The load of other processes is not subtracted: it changes
    // during a run, and a count taken from it at the start made a loaded machine run one thread.
    _threads = threads >= 1 ? threads : AllowedCpuCount();
#else
    _threads = 1;
#endif
    _neighbours.resize(static_cast<size_t>(_threads));
}

std::string CrowdStep::Given() const
{
    return _requestedThreads >= 1 ? StringFormat("-p %d", _requestedThreads)
                                  : std::string("-p 0: the CPUs this process may run on");
}

std::string CrowdStep::Binding()
{
#ifdef _OPENMP
    // The OpenMP runtime pins only when OMP_PROC_BIND or OMP_PLACES ask for it.
    switch (omp_get_proc_bind()) {
    case omp_proc_bind_false:
        break;
    case omp_proc_bind_close:
        return "pinned (close)";
    case omp_proc_bind_spread:
        return "pinned (spread)";
    default:
        return "pinned";
    }
#endif
    return "not pinned";
}

int CrowdStep::AllowedCpuCount()
{
#ifdef _OPENMP
    // With binding asked for, the OpenMP runtime has already pinned this thread to the first
    // place, so its mask names one CPU: the places, made from the mask at start, hold them all.
    if (omp_get_proc_bind() != omp_proc_bind_false && omp_get_num_places() > 0) {
        std::vector<int> ids;
        for (int place = 0; place < omp_get_num_places(); ++place) {
            std::vector<int> procs(static_cast<size_t>(std::max(0, omp_get_place_num_procs(place))));
            omp_get_place_proc_ids(place, procs.data());
            ids.insert(ids.end(), procs.begin(), procs.end());
        }
        std::sort(ids.begin(), ids.end());
        const long distinct = std::unique(ids.begin(), ids.end()) - ids.begin();
        if (distinct > 0)
            return static_cast<int>(distinct);
    }
#endif
    // The mask is sized for the CPUs the kernel may report, not a fixed 1024.
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    const int cpus = static_cast<int>(std::max(1024L, configured > 0 ? configured : 1L));
    cpu_set_t* mask = CPU_ALLOC(cpus);
    if (mask == nullptr)
        return 1;
    const size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, mask);
    int count = 0;
    if (sched_getaffinity(0, size, mask) == 0)
        count = CPU_COUNT_S(size, mask);
    CPU_FREE(mask);
    return std::max(1, count);
}

bool CrowdStep::Prepare(const Building& building, const Population& population, const DirectionStrategy* direction,
                        const char* model)
{
    const std::vector<std::unique_ptr<Pedestrian>>& peds = population.GetAll();
    if (peds.empty())
        return false;
    if (direction == nullptr)
        Fatal("ERROR: \t%s: no direction strategy", model);
    const LCGrid* grid = population.GetGrid();
    if (grid == nullptr)
        Fatal("ERROR: \t%s: the neighbourhood grid is not initialised", model);
    if (!_table.Matches(&building))
        _table.Build(&building);
    _snapshot.Sort(peds, *grid);
    if (_neighbours.size() < static_cast<size_t>(_threads))
        _neighbours.resize(static_cast<size_t>(_threads));
    return true;
}
