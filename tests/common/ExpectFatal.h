#ifndef ZEN_TESTS_EXPECTFATAL_H
#define ZEN_TESTS_EXPECTFATAL_H

#include <gtest/gtest.h>

#include <string>

#include "base/FatalError.h"

// The statement must end with FatalError; what it wrote meanwhile to standard error (where the
// test log goes) and standard output must contain a match of the regular expression.
#define EXPECT_FATAL(statement, regex)                                                                   \
    do {                                                                                                 \
        ::testing::internal::CaptureStderr();                                                            \
        ::testing::internal::CaptureStdout();                                                            \
        bool fatal_ = false;                                                                             \
        try {                                                                                            \
            statement;                                                                                   \
        } catch (const FatalError&) {                                                                    \
            fatal_ = true;                                                                               \
        }                                                                                                \
        const std::string out_ = ::testing::internal::GetCapturedStdout();                               \
        const std::string err_ = ::testing::internal::GetCapturedStderr();                               \
        EXPECT_TRUE(fatal_) << "no FatalError from: " #statement;                                        \
        EXPECT_TRUE(::testing::internal::RE::PartialMatch(err_ + out_, ::testing::internal::RE(regex)))   \
            << "output does not match " << (regex) << ":\n" << err_ << out_;                             \
    } while (false)

#endif
