#ifndef ZEN_TESTS_EXPECTFATAL_H
#define ZEN_TESTS_EXPECTFATAL_H

#include <gtest/gtest.h>

#include <string>

#include "base/FatalError.h"
#include "base/RunContext.h"
#include "common/TestLog.h"

// The statement must end with FatalError, which is then reported as a run reports it (to the test
// log, on standard error); what was written meanwhile to standard error and standard output must
// contain a match of the regular expression.
#define EXPECT_FATAL(statement, regex)                                                                   \
    do {                                                                                                 \
        ::testing::internal::CaptureStderr();                                                            \
        ::testing::internal::CaptureStdout();                                                            \
        bool fatal_ = false;                                                                             \
        try {                                                                                            \
            statement;                                                                                   \
        } catch (FatalError & error_) {                                                                  \
            fatal_ = true;                                                                               \
            TestContext().Report(error_);                                                                \
        }                                                                                                \
        const std::string out_ = ::testing::internal::GetCapturedStdout();                               \
        const std::string err_ = ::testing::internal::GetCapturedStderr();                               \
        EXPECT_TRUE(fatal_) << "no FatalError from: " #statement;                                        \
        EXPECT_TRUE(::testing::internal::RE::PartialMatch(err_ + out_, ::testing::internal::RE(regex)))   \
            << "output does not match " << (regex) << ":\n" << err_ << out_;                             \
    } while (false)

// The statement must end with FatalError, which is then reported as a run reports it (to the test
// log), so that the test can look at the log.
#define EXPECT_FATAL_REPORTED(statement)                                                                 \
    do {                                                                                                 \
        bool fatal_ = false;                                                                             \
        try {                                                                                            \
            statement;                                                                                   \
        } catch (FatalError & error_) {                                                                  \
            fatal_ = true;                                                                               \
            TestContext().Report(error_);                                                                \
        }                                                                                                \
        EXPECT_TRUE(fatal_) << "no FatalError from: " #statement;                                        \
    } while (false)

#endif
