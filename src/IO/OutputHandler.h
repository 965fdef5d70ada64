#ifndef ZEN_IO_OUTPUTHANDLER_H
#define ZEN_IO_OUTPUTHANDLER_H

#include <cstdarg>
#include <string>

// Line-oriented text sink: every write emits the text, then a line break, then flushes.
// The base class writes to standard output.
class OutputHandler {
public:
    virtual ~OutputHandler() = default;
    virtual void Write(std::string text);
    // printf-style; the formatted text is never cut, whatever its length.
    virtual void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// The process-wide log sink. Owned by whoever installs it (main, then the set-up).
extern OutputHandler* Log;

// Writes text and a line break to standard output and flushes; a failed write is fatal
// (reported on standard error when isLog, the log being standard output).
void WriteLineToStandardOutput(const std::string& text, bool isLog);

// printf-style formatting into a string of any length.
std::string StringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StringFormatV(const char* format, va_list args);

#endif
