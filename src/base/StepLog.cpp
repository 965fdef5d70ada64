#include "base/StepLog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "base/FileHandler.h"
#include "base/OutputFailure.h"

bool StepLog::s_enabled = true;

void StepLog::SetEnabled(bool enabled)
{
    s_enabled = enabled;
}

bool StepLog::IsEnabled()
{
    return s_enabled;
}

void StepLog::Print(const char* format, ...)
{
    if (!s_enabled)
        return;
    va_list args;
    va_start(args, format);
    errno = 0;
    const int written = std::vprintf(format, args);
    va_end(args);
    // With the log in a file, the report of a failed standard output goes there.
    if (written < 0)
        OutputFailure::WriteFailed("", errno != 0 ? errno : EIO, dynamic_cast<FileHandler*>(Log) == nullptr);
}
