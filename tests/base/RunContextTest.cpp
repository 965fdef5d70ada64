/*
 * Exercises the run context as the owner of a run's output: its log sink, its step line switch,
 * its list of open output files, and the reporting of fatal errors. The tests put a small
 * recording sink behind the log, or capture the standard streams, and compare the exact bytes.
 * Several of them pin down who owns a sink and when it is destroyed, which callers rely on when
 * they swap logs.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/FatalError.h"
#include "base/OutputFailure.h"
#include "base/OutputHandler.h"
#include "base/RunContext.h"

namespace {

// A sink that keeps what it is given and notes its own destruction.
class KeepingSink : public OutputHandler {
public:
    explicit KeepingSink(bool* destroyed = nullptr) : _destroyed(destroyed) {}
    ~KeepingSink() override
    {
        // The flag belongs to the test and has to outlive the sink; null means nobody wants to
        // know.
        if (_destroyed != nullptr)
            *_destroyed = true;
    }
    // This override hides the other overloads of the base class, so the using declaration brings
    // the printf-like one back for calls on this type.
    void Write(std::string text) override { lines += text + "\n"; }
    using OutputHandler::Write;
    std::string lines;

private:
    bool* _destroyed;
};

} // namespace

TEST(RunContext, TwoContextsKeepTheirOwnLogSwitchesAndOutputs)
{
    RunContext first, second;
    KeepingSink firstLog, secondLog;
    first.UseLog(&firstLog);
    second.UseLog(&secondLog);
    first.Log().Write("to the first log %d", 7);
    second.Log().Write(std::string("to the second"));
    EXPECT_EQ(firstLog.lines, "to the first log 7\n");
    EXPECT_EQ(secondLog.lines, "to the second\n");
    EXPECT_TRUE(first.IsLog(&firstLog));
    EXPECT_FALSE(first.IsLog(&secondLog));

    first.SetStepLogEnabled(false);
    EXPECT_FALSE(first.IsStepLogEnabled());
    EXPECT_TRUE(second.IsStepLogEnabled());
    OutputFailure::RegisterOpen(first, "a.xml");
    OutputFailure::RegisterOpen(first, "b.xml");
    // Removing one name has to leave the other registered, and the second context must not see
    // either of them.
    OutputFailure::UnregisterOpen(first, "a.xml");
    EXPECT_EQ(first.OpenOutputs(), std::vector<std::string>{"b.xml"});
    EXPECT_TRUE(second.OpenOutputs().empty());
}

TEST(RunContext, SetLogOwnsTheSinkUntilTheNextOneAndUseLogOwnsNothing)
{
    RunContext context;
    bool firstGone = false;
    context.SetLog(std::make_unique<KeepingSink>(&firstGone));
    EXPECT_FALSE(firstGone);
    bool secondGone = false;
    context.SetLog(std::make_unique<KeepingSink>(&secondGone));
    // Setting a new log destroys the owned one at once, not when the context ends.
    EXPECT_TRUE(firstGone);
    KeepingSink borrowed;
    context.UseLog(&borrowed);
    // Borrowing a sink also gives up the one owned before.
    EXPECT_TRUE(secondGone);
    EXPECT_EQ(context.GetLog(), &borrowed);
    // A null sink is accepted and detaches the borrowed one, which the context does not delete: it
    // lives on the stack.
    context.SetLog(nullptr);
    EXPECT_EQ(context.GetLog(), nullptr);
}

TEST(RunContext, WithoutALogTheLinesGoToStandardError)
{
    RunContext context;
    testing::internal::CaptureStderr();
    // The text has no line end of its own; the captured output shows that one is added.
    context.Log().Write("ERROR: \t%s", "no log");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: \tno log\n");
}

TEST(RunContext, AFatalErrorIsReportedOnceAndOneReportedAlreadyNotAgain)
{
    RunContext context;
    KeepingSink log;
    context.UseLog(&log);
    FatalError error("ERROR: \tbroken");
    EXPECT_FALSE(error.Reported());
    context.Report(error);
    // The first report marks the error, so the repeated call writes nothing and the log holds the
    // line once.
    context.Report(error);
    EXPECT_TRUE(error.Reported());
    // With true as second argument the error starts out as reported, so its text never reaches
    // this log.
    FatalError written("ERROR: \twritten elsewhere", true);
    context.Report(written);
    EXPECT_EQ(log.lines, "ERROR: \tbroken\n");
}

TEST(RunContext, FatalThrowsItsMessageWithoutWritingIt)
{
    RunContext context;
    KeepingSink log;
    context.UseLog(&log);
    try {
        Fatal("ERROR: \tvalue %d of <%s>", 3, "x");
        FAIL() << "no FatalError";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "ERROR: \tvalue 3 of <x>");
        EXPECT_FALSE(error.Reported());
    }
    // Throwing and logging are separate steps: the message stays in the exception until something
    // reports it.
    EXPECT_EQ(log.lines, "");
}

TEST(RunContext, PrintWritesTheBytesOfPrintfToStandardOutput)
{
    RunContext context;
    testing::internal::CaptureStdout();
    const int written = context.Print("%d %s\n", 42, "x");
    context.FlushOutput();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "42 x\n");
    // The result is the byte count, as with printf: two digits, a blank, the x and the line end
    // make 5.
    EXPECT_EQ(written, 5);
}

TEST(RunContext, StepLinesArePrintedOnlyWhileEnabled)
{
    RunContext context;
    ASSERT_TRUE(context.IsStepLogEnabled()); // the default
    testing::internal::CaptureStdout();
    context.PrintStep("t=%f\n", 0.25);
    context.SetStepLogEnabled(false);
    context.PrintStep(">> Frames : %d\n", 1);
    context.SetStepLogEnabled(true);
    context.PrintStep("deleting %d\n", 7);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "t=0.250000\ndeleting 7\n");
}
