/*
 * Reports failed writes and closes of the outputs, naming the files still registered as open. Both
 * failure calls first mark the run context as failed, then build the text and emit it to the log
 * or standard error. Only the write failure throws; the close failure returns, so a destructor can
 * use it.
 */
#include "base/OutputFailure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "base/RunContext.h"

namespace {

// file empty: standard output.
std::string Report(RunContext& context, const std::string& verb, const std::string& file, int error)
{
    const std::string what = file.empty() ? "standard output" : "the file <" + file + ">";
    std::string text = "ERROR: \t" + verb + " " + what + " failed: " + std::strerror(error);
    std::string incomplete;
    // With a.txt and b.txt open and standard output failing, the list becomes "<a.txt>, <b.txt>,
    // standard output".
    for (const std::string& name : context.OpenOutputs())
        incomplete += (incomplete.empty() ? "<" : ", <") + name + ">";
    if (file.empty())
        incomplete += incomplete.empty() ? "standard output" : ", standard output";
    if (!incomplete.empty())
        text += "; incomplete outputs: " + incomplete;
    return text;
}

void Emit(RunContext& context, const std::string& text, bool logBroken)
{
    // Writing the report to the log can itself fail and come back here; the flag then sends the
    // nested report to standard error, which ends the recursion.
    if (logBroken || context.IsReportingFailure() || context.GetLog() == nullptr) {
        context.PrintError("%s\n", text.c_str());
        context.FlushError();
        return;
    }
    context.SetReportingFailure(true);
    context.Log().Write(text);
    context.SetReportingFailure(false);
}

} // namespace

namespace OutputFailure {

void RegisterOpen(RunContext& context, const std::string& name)
{
    context.OpenOutputs().push_back(name);
}

void UnregisterOpen(RunContext& context, const std::string& name)
{
    std::vector<std::string>& open = context.OpenOutputs();
    // Removes one entry, so a name registered twice stays listed until its second removal; an
    // unknown name is ignored.
    const auto it = std::find(open.begin(), open.end(), name);
    if (it != open.end())
        open.erase(it);
}

void WriteFailed(RunContext& context, const std::string& file, int error, bool logBroken)
{
    context.SetOutputFailed();
    const std::string text = Report(context, "writing", file, error);
    Emit(context, text, logBroken);
    throw FatalError(text, true);
}

void CloseFailed(RunContext& context, const std::string& file, int error, bool logBroken)
{
    context.SetOutputFailed();
    Emit(context, Report(context, "closing", file, error), logBroken);
}

} // namespace OutputFailure
