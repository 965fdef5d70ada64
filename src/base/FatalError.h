#ifndef ZEN_BASE_FATALERROR_H
#define ZEN_BASE_FATALERROR_H

#include <stdexcept>
#include <string>

// A fatal error of a run: the message has already gone to the log when this is thrown.
// `main` catches it and ends the process with status 1.
class FatalError : public std::runtime_error {
public:
    explicit FatalError(const std::string& message) : std::runtime_error(message) {}
};

// Writes the printf-style message to the log (standard error when no log is installed)
// exactly as given, then throws FatalError with it. Library code ends a run only through this.
[[noreturn]] void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif
