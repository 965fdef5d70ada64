#ifndef ZEN_BASE_OUTPUTHANDLER_H
#define ZEN_BASE_OUTPUTHANDLER_H

#include <cstdarg>
#include <memory>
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

// The process-wide log sink: one for the whole process, written by everything.
extern OutputHandler* Log;

// Installs sink as the log and keeps it until the next call, as its only owner: the sink it
// replaces is deleted if it was installed here (main's, then the one the set-up chooses).
// The new sink is in place before the old one goes, so no writer ever sees a deleted log.
// Null leaves no log (Fatal then writes to standard error).
void SetLog(std::unique_ptr<OutputHandler> sink);

// Writes text and a line break to standard output and flushes; a failed write is fatal
// (reported on standard error when isLog, the log being standard output).
void WriteLineToStandardOutput(const std::string& text, bool isLog);

// printf-style formatting into a string of any length.
std::string StringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StringFormatV(const char* format, va_list args);

#endif
