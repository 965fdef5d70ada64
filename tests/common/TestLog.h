#ifndef ZEN_TESTS_TESTLOG_H
#define ZEN_TESTS_TESTLOG_H

#include <string>

#include "base/OutputHandler.h"

// Log sink of the test binaries: writes to standard error, so fatal-error tests can match messages,
// and keeps a copy of everything written since the last Clear().
class TestLog : public OutputHandler {
public:
    void Write(std::string text) override;
    void Write(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    const std::string& Text() const { return _text; }
    void Clear() { _text.clear(); }

private:
    std::string _text;
};

// The handler installed as Log in every test binary.
TestLog& TheTestLog();

#endif
