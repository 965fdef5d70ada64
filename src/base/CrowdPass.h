#ifndef ZEN_BASE_CROWDPASS_H
#define ZEN_BASE_CROWDPASS_H

#include <cstddef>

#ifdef _OPENMP
#include <omp.h>
// An OpenMP directive, left out of sources built without OpenMP (which include this header
// through others but run no pass).
#define ZEN_OMP(directive) _Pragma(directive)
#define ZEN_OMP_THREAD() omp_get_thread_num()
#else
#define ZEN_OMP(directive)
#define ZEN_OMP_THREAD() 0
#endif

#include "base/CrowdThreads.h"
#include "base/ThreadHandOver.h"

// A pass over the n pedestrians of a crowd on OpenMP threads: at most the given count, fewer for
// a small crowd (CrowdThreads). Each index is handled by one thread; the indices are cut into one
// block per thread, in thread order (a static schedule). The threads see every write made before
// the pass, and the caller sees every write of the threads after it. In a source built without
// OpenMP a pass runs on the calling thread. The functions given must not throw.
class CrowdPass {
public:
    CrowdPass(int threads, size_t n) : _threads(CrowdThreads(threads, n)), _n(static_cast<long>(n)) {}

    int Threads() const { return _threads; }

    // fn(i, thread) for every index i; thread: 0 .. Threads() - 1.
    template <class Fn>
    void ForEach(Fn&& fn)
    {
        HandOver(&_sync);
        ZEN_OMP("omp parallel num_threads(_threads)")
        {
            TakeOver(&_sync);
            const int thread = ZEN_OMP_THREAD();
            ZEN_OMP("omp for schedule(static) nowait")
            for (long i = 0; i < _n; ++i)
                fn(static_cast<size_t>(i), thread);
            HandOver(&_sync);
        }
        TakeOver(&_sync);
    }

    // first(i, thread) for every index, then, once all of them are done, second(k, thread) for
    // every index: two phases on the same threads, with one fork.
    template <class First, class Second>
    void TwoPhases(First&& first, Second&& second)
    {
        HandOver(&_sync);
        ZEN_OMP("omp parallel num_threads(_threads)")
        {
            TakeOver(&_sync);
            const int thread = ZEN_OMP_THREAD();
            ZEN_OMP("omp for schedule(static) nowait")
            for (long i = 0; i < _n; ++i)
                first(static_cast<size_t>(i), thread);
            HandOver(&_barrier);
            ZEN_OMP("omp barrier")
            TakeOver(&_barrier);
            ZEN_OMP("omp for schedule(static) nowait")
            for (long k = 0; k < _n; ++k)
                second(static_cast<size_t>(k), thread);
            HandOver(&_sync);
        }
        TakeOver(&_sync);
    }

private:
    int _threads;
    long _n;
    char _sync = 0;    // the address ThreadSanitizer orders the fork and the join by
    char _barrier = 0; // the same for the barrier between two phases
};

#endif
