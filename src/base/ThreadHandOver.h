#ifndef ZEN_BASE_THREADHANDOVER_H
#define ZEN_BASE_THREADHANDOVER_H

// Tells ThreadSanitizer that the OpenMP fork and join of a parallel region order the memory
// accesses around it. The OpenMP runtime of GCC is not instrumented, so without these marks the
// sanitizer cannot see that a region's threads read what the main thread wrote before the fork,
// and it reports the reuse of the shared variables by the next region as races. Races between
// the threads of one region are still reported. Without ThreadSanitizer both do nothing.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
inline void HandOver(void* address) { __tsan_release(address); }
inline void TakeOver(void* address) { __tsan_acquire(address); }
#else
inline void HandOver(void*) {}
inline void TakeOver(void*) {}
#endif

#endif
