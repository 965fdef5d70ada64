#ifndef ZEN_BASE_OUTPUTHANDLER_H
#define ZEN_BASE_OUTPUTHANDLER_H

#include <cstdarg>
#include <cstddef>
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
    // True for a sink that can take a long text in parts (WritePart), so that it need not be
    // held whole in memory. The base class and a sink that needs whole texts say false.
    virtual bool AcceptsParts() const { return false; }
    // Writes the leading part of a text that the next Write completes, without the line break
    // and the flush of Write. Only for a sink that AcceptsParts; the others are fatal.
    virtual void WritePart(const std::string& text);
};

// The log sink of the run under way (RunContext::GetLog): Log->Write(...) writes to it. A
// constant handle: the sink itself belongs to the run context.
class LogHandle {
public:
    OutputHandler* operator->() const { return get(); }
    OutputHandler* get() const;
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator!=(std::nullptr_t) const { return get() != nullptr; }
    bool operator==(const OutputHandler* sink) const { return get() == sink; }
};
extern const LogHandle Log;
inline bool operator==(const OutputHandler* sink, const LogHandle& log) { return log == sink; }

// Installs sink as the log of the run context (RunContext::SetLog), as its only owner until the
// next call. Null leaves no log (Fatal then writes to standard error).
void SetLog(std::unique_ptr<OutputHandler> sink);

// Writes text and a line break to standard output and flushes; a failed write is fatal
// (reported on standard error when isLog, the log being standard output).
void WriteLineToStandardOutput(const std::string& text, bool isLog);

// printf-style formatting into a string of any length.
std::string StringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StringFormatV(const char* format, va_list args);

#endif
