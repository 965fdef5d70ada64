#include "base/RunContext.h"

#include <cstdarg>
#include <iostream>
#include <utility>

#include "base/OutputHandler.h"

namespace {

// The context installed by the innermost Scope; null: the default one.
RunContext*& Installed()
{
    static RunContext* installed = nullptr;
    return installed;
}

} // namespace

RunContext::RunContext() : _out(stdout), _err(stderr) {}

RunContext::~RunContext() = default;

RunContext& RunContext::Current()
{
    static RunContext fallback;
    RunContext* installed = Installed();
    return installed != nullptr ? *installed : fallback;
}

RunContext::Scope::Scope(RunContext& context) : _previous(Installed())
{
    Installed() = &context;
}

RunContext::Scope::~Scope()
{
    Installed() = _previous;
}

void RunContext::SetLog(std::unique_ptr<OutputHandler> sink)
{
    std::unique_ptr<OutputHandler> previous = std::move(_ownedLog);
    _ownedLog = std::move(sink);
    _log = _ownedLog.get();
}

void RunContext::UseLog(OutputHandler* sink)
{
    std::unique_ptr<OutputHandler> previous = std::move(_ownedLog);
    _log = sink;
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
