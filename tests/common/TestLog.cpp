#include "common/TestLog.h"

#include "base/RunContext.h"

#include <cstdio>

void TestLog::Write(std::string text)
{
    _text += text;
    _text += '\n';
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void TestLog::Write(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write(StringFormatV(format, args));
    va_end(args);
}

TestLog& TheTestLog()
{
    static TestLog* log = new TestLog();
    return *log;
}

namespace {
// Installs the test log before any test runs.
struct InstallTestLog {
    InstallTestLog() { RunContext::Current().UseLog(&TheTestLog()); }
} installTestLog;
}
