#ifndef ZEN_BASE_STOPREQUEST_H
#define ZEN_BASE_STOPREQUEST_H

#include <csignal>

// A request to end the run early, made by a signal handler (SIGINT, SIGTERM, SIGHUP): the time
// loop finishes its current step, writes the trajectory footer and the summary, and the
// process ends with status 128 + the signal. Safe to set from a handler.
class StopRequest {
public:
    // Installs the handler for SIGINT, SIGTERM and SIGHUP; a second such signal while the run
    // ends takes the default action (ends the process at once).
    static void InstallHandlers();
    // The signal asked for, 0 when none.
    static int Signal();
    // As the handler does; for tests.
    static void Request(int signal);
    static void Clear();
    // "SIGTERM" and so on.
    static const char* Name(int signal);

private:
    static volatile std::sig_atomic_t s_signal;
};

#endif
