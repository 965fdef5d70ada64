#include "base/OutputHandler.h"

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/FatalError.h"
#include "base/OutputFailure.h"
#include "base/ProgressLine.h"
#include "base/RunContext.h"

const LogHandle Log;

OutputHandler* LogHandle::get() const
{
    return RunContext::Current().GetLog();
}

void SetLog(std::unique_ptr<OutputHandler> sink)
{
    RunContext::Current().SetLog(std::move(sink));
}

std::string StringFormatV(const char* format, va_list args)
{
    // Most texts (a trajectory line, a log message) fit the local buffer and are formatted once;
    // a longer one is formatted again into a buffer of its exact size.
    char local[1024];
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(local, sizeof local, format, copy);
    va_end(copy);
    if (size <= 0)
        return std::string();
    if (static_cast<size_t>(size) < sizeof local)
        return std::string(local, static_cast<size_t>(size));
    std::vector<char> buffer(static_cast<size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<size_t>(size));
}

std::string StringFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = StringFormatV(format, args);
    va_end(args);
    return text;
}

void WriteLineToStandardOutput(const std::string& text, bool isLog)
{
    ProgressLine::ClearForLog();
    errno = 0;
    std::FILE* out = RunContext::Current().StandardOutput();
    const bool written = std::fputs(text.c_str(), out) != EOF && std::fputc('\n', out) != EOF;
    if (std::fflush(out) != 0 || !written || std::ferror(out))
        OutputFailure::WriteFailed("", errno != 0 ? errno : EIO, isLog);
}

void OutputHandler::Write(std::string text)
{
    WriteLineToStandardOutput(text, this == Log);
}

void OutputHandler::WritePart(const std::string&)
{
    Fatal("ERROR: \tOutputHandler: this output takes whole texts only");
}

void OutputHandler::Write(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = StringFormatV(format, args);
    va_end(args);
    // Not the virtual text write: a subclass that overrides only that one still logs its
    // printf-style texts to standard output.
    OutputHandler::Write(std::move(text));
}
