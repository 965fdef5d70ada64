#include "base/StopRequest.h"

#include <cstring>
#include <initializer_list>

volatile std::sig_atomic_t StopRequest::s_signal = 0;

namespace {

extern "C" void OnStopSignal(int signal)
{
    StopRequest::Request(signal);
}

} // namespace

void StopRequest::InstallHandlers()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // One request ends the run in order; a second signal of the same kind ends it at once.
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int StopRequest::Signal()
{
    return s_signal;
}

void StopRequest::Request(int signal)
{
    s_signal = signal;
}

void StopRequest::Clear()
{
    s_signal = 0;
}

const char* StopRequest::Name(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}
