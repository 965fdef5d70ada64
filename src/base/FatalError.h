#ifndef ZEN_BASE_FATALERROR_H
#define ZEN_BASE_FATALERROR_H

#include <stdexcept>
#include <string>

// A fatal error of a run. Whoever catches it reports its message to the run's log
// (RunContext::Report), once; `main` then ends the process with status 1.
class FatalError : public std::runtime_error {
public:
    // reported: the message has gone out already (a failed write reports itself).
    explicit FatalError(const std::string& message, bool reported = false)
        : std::runtime_error(message), _reported(reported)
    {
    }
    bool Reported() const { return _reported; }
    void SetReported() { _reported = true; }

private:
    bool _reported;
};

// Throws FatalError with the printf-style message, exactly as given. Library code ends a run
// only through this; the message reaches the log where the error is caught.
[[noreturn]] void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif
