/*
 * Passes printf-style text to standard output while a process-wide switch, on by default, is set;
 * it adds no line break and no flush.
 */
#include "IO/StepLog.h"

#include <cstdarg>
#include <cstdio>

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
    std::vprintf(format, args);
    va_end(args);
}
