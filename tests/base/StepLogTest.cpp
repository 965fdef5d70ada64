/*
 * Checks that step lines reach standard output only while the shared switch is on, and puts the
 * switch back on for later tests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/StepLog.h"

TEST(StepLog, PrintsOnlyWhileEnabled)
{
    ASSERT_TRUE(StepLog::IsEnabled()); // the default
    testing::internal::CaptureStdout();
    StepLog::Print("t=%f\n", 0.25);
    StepLog::SetEnabled(false);
    StepLog::Print(">> Frames : %d\n", 1);
    StepLog::SetEnabled(true);
    StepLog::Print("deleting %d\n", 7);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "t=0.250000\ndeleting 7\n");
}
