/*
 * Holds the state one run shares and routes its text to the log, standard output or standard
 * error. Step lines are only buffered, while WriteLine clears the live progress line and flushes.
 * Both hand a failed write to OutputFailure, whereas Print leaves it to the caller.
 */
#include "base/RunContext.h"

#include <cerrno>
#include <cstdarg>
#include <iostream>
#include <utility>

#include "base/FatalError.h"
#include "base/FileHandler.h"
#include "base/OutputFailure.h"
#include "base/ProgressLine.h"

RunContext::RunContext() : _errorLog(*this), _out(stdout), _err(stderr) {}

RunContext::~RunContext() = default;

void RunContext::SetLog(std::unique_ptr<OutputHandler> sink)
{
    // Holds the old sink until the function returns, after _log has moved on to the new one.
    std::unique_ptr<OutputHandler> previous = std::move(_ownedLog);
    _ownedLog = std::move(sink);
    _log = _ownedLog.get();
}

void RunContext::UseLog(OutputHandler* sink)
{
    std::unique_ptr<OutputHandler> previous = std::move(_ownedLog);
    _log = sink;
}

void RunContext::Report(FatalError& error)
{
    if (error.Reported())
        return;
    // Marked before writing, so an error raised by the log write itself cannot cause this one to
    // be reported twice.
    error.SetReported();
    Log().Write(std::string(error.what()));
}

void RunContext::ErrorLog::Write(std::string text)
{
    _context.PrintError("%s\n", text.c_str());
}

void RunContext::PrintStep(const char* format, ...)
{
    if (!_stepLog)
        return;
    va_list args;
    va_start(args, format);
    // Cleared so that a stale value is not taken for the reason; EIO stands in when none is set.
    errno = 0;
    const int written = std::vfprintf(_out, format, args);
    va_end(args);
    // With the log in a file, the report of a failed standard output goes there.
    if (written < 0)
        OutputFailure::WriteFailed(*this, "", errno != 0 ? errno : EIO,
                                   dynamic_cast<FileHandler*>(_log) == nullptr);
}

void RunContext::WriteLine(const std::string& text, bool isLog)
{
    if (_liveProgress != nullptr)
        _liveProgress->ClearForLog();
    errno = 0;
    const bool written = std::fputs(text.c_str(), _out) != EOF && std::fputc('\n', _out) != EOF;
    // The flush comes first in the condition, so it runs even after a failed write. ferror also
    // catches an earlier failure on the stream, such as one from a buffered step line.
    if (std::fflush(_out) != 0 || !written || std::ferror(_out))
        OutputFailure::WriteFailed(*this, "", errno != 0 ? errno : EIO, isLog);
}

int RunContext::Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = std::vfprintf(_out, format, args);
    va_end(args);
    return written;
}

void RunContext::PrintError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(_err, format, args);
    va_end(args);
}

void RunContext::FlushOutput()
{
    std::fflush(_out);
}

void RunContext::FlushError()
{
    std::fflush(_err);
}

std::ostream& RunContext::Out()
{
    return std::cout;
}

std::ostream& RunContext::Err()
{
    return std::cerr;
}
