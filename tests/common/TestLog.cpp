/*
 * Keeps one log and one run context for the whole test program, each made on first use and handed
 * out by reference afterwards, never destroyed.
 */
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

TestLog& TheTestLog()
{
    static TestLog* log = new TestLog();
    return *log;
}

RunContext& TestContext()
{
    static RunContext* context = [] {
        auto* made = new RunContext();
        made->UseLog(&TheTestLog());
        return made;
    }();
    return *context;
}
