#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/OutputFailure.h"
#include "base/OutputHandler.h"
#include "base/RunContext.h"
#include "base/StepLog.h"

namespace {

// A sink that keeps what it is given and notes its own destruction.
class KeepingSink : public OutputHandler {
public:
    explicit KeepingSink(bool* destroyed = nullptr) : _destroyed(destroyed) {}
    ~KeepingSink() override
    {
        if (_destroyed != nullptr)
            *_destroyed = true;
    }
    void Write(std::string text) override { lines += text + "\n"; }
    using OutputHandler::Write;
    std::string lines;

private:
    bool* _destroyed;
};

} // namespace

TEST(RunContext, AScopeInstallsItsContextForTheLogTheSwitchesAndTheOutputsAndRestoresTheOldOne)
{
    RunContext& outer = RunContext::Current();
    OutputHandler* outerLog = outer.GetLog();
    {
        RunContext context;
        const RunContext::Scope installed(context);
        EXPECT_EQ(&RunContext::Current(), &context);
        auto owned = std::make_unique<KeepingSink>();
        KeepingSink* sink = owned.get();
        SetLog(std::move(owned));
        Log->Write(std::string("to the run's log ") + std::to_string(7));
        EXPECT_EQ(sink->lines, "to the run's log 7\n");

        StepLog::SetEnabled(false);
        EXPECT_FALSE(context.IsStepLogEnabled());
        OutputFailure::RegisterOpen("a.xml");
        OutputFailure::RegisterOpen("b.xml");
        OutputFailure::UnregisterOpen("a.xml");
        EXPECT_EQ(OutputFailure::OpenOutputs(), std::vector<std::string>{"b.xml"});
        EXPECT_TRUE(outer.IsStepLogEnabled()); // the outer context kept its own
    }
    EXPECT_EQ(&RunContext::Current(), &outer);
    EXPECT_EQ(Log.get(), outerLog);
}

TEST(RunContext, SetLogOwnsTheSinkUntilTheNextOneAndUseLogOwnsNothing)
{
    RunContext context;
    bool firstGone = false;
    context.SetLog(std::make_unique<KeepingSink>(&firstGone));
    EXPECT_FALSE(firstGone);
    bool secondGone = false;
    context.SetLog(std::make_unique<KeepingSink>(&secondGone));
    EXPECT_TRUE(firstGone);
    KeepingSink borrowed;
    context.UseLog(&borrowed);
    EXPECT_TRUE(secondGone);
    EXPECT_EQ(context.GetLog(), &borrowed);
    context.SetLog(nullptr);
    EXPECT_EQ(context.GetLog(), nullptr);
}

TEST(RunContext, PrintWritesTheBytesOfPrintfToStandardOutput)
{
    RunContext context;
    testing::internal::CaptureStdout();
    const int written = context.Print("%d %s\n", 42, "x");
    context.FlushOutput();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "42 x\n");
    EXPECT_EQ(written, 5);
}
