#ifndef ZEN_TESTS_TESTLOG_H
#define ZEN_TESTS_TESTLOG_H

#include <string>

#include "base/OutputHandler.h"

class RunContext;

// Log sink of the test binaries: writes to standard error, so fatal-error tests can match messages,
// and keeps a copy of everything written since the last Clear().
class TestLog : public OutputHandler {
public:
    using OutputHandler::Write;
    void Write(std::string text) override;
    const std::string& Text() const { return _text; }
    void Clear() { _text.clear(); }

private:
    std::string _text;
};

// The log of TestContext().
TestLog& TheTestLog();

// The run context the tests hand to the objects they build: its log is TheTestLog(), its
// streams are the process's.
RunContext& TestContext();

#endif
