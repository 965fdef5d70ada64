/*
 * Gives static access to the step-line switch and standard output of the current run context,
 * keeping no state of its own.
 */
#include "base/StepLog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "base/FileHandler.h"
#include "base/OutputFailure.h"
#include "base/RunContext.h"

void StepLog::SetEnabled(bool enabled)
{
    RunContext::Current().SetStepLogEnabled(enabled);
}

bool StepLog::IsEnabled()
{
    return RunContext::Current().IsStepLogEnabled();
}

void StepLog::Print(const char* format, ...)
{
    RunContext& context = RunContext::Current();
    // Returns before any formatting, so disabled step lines cost little.
    if (!context.IsStepLogEnabled())
        return;
    va_list args;
    va_start(args, format);
    // Cleared so that only an error from this write is reported.
    errno = 0;
    const int written = std::vfprintf(context.StandardOutput(), format, args);
    va_end(args);
    // With the log in a file, the report of a failed standard output goes there.
    if (written < 0)
        OutputFailure::WriteFailed("", errno != 0 ? errno : EIO, dynamic_cast<FileHandler*>(Log.get()) == nullptr);
}
