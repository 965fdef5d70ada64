#include "base/OutputFailure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "base/RunContext.h"

namespace {

// The registry lives in the run context.
std::vector<std::string>& OpenList()
{
    return RunContext::Current().OpenOutputs();
}

// file empty: standard output.
std::string Report(const std::string& verb, const std::string& file, int error)
{
    const std::string what = file.empty() ? "standard output" : "the file <" + file + ">";
    std::string text = "ERROR: \t" + verb + " " + what + " failed: " + std::strerror(error);
    std::string incomplete;
    for (const std::string& name : OpenList())
        incomplete += (incomplete.empty() ? "<" : ", <") + name + ">";
    if (file.empty())
        incomplete += incomplete.empty() ? "standard output" : ", standard output";
    if (!incomplete.empty())
        text += "; incomplete outputs: " + incomplete;
    return text;
}

void Emit(const std::string& text, bool logBroken)
{
    RunContext& context = RunContext::Current();
    if (logBroken || context.IsReportingFailure() || Log == nullptr) {
        context.PrintError("%s\n", text.c_str());
        context.FlushError();
        return;
    }
    context.SetReportingFailure(true);
    Log->Write(text);
    context.SetReportingFailure(false);
}

} // namespace

namespace OutputFailure {

void RegisterOpen(const std::string& name)
{
    OpenList().push_back(name);
}

void UnregisterOpen(const std::string& name)
{
    std::vector<std::string>& open = OpenList();
    const auto it = std::find(open.begin(), open.end(), name);
    if (it != open.end())
        open.erase(it);
}

const std::vector<std::string>& OpenOutputs()
{
    return OpenList();
}

void WriteFailed(const std::string& file, int error, bool logBroken)
{
    RunContext::Current().SetOutputFailed();
    const std::string text = Report("writing", file, error);
    Emit(text, logBroken);
    throw FatalError(text);
}

void CloseFailed(const std::string& file, int error, bool logBroken)
{
    RunContext::Current().SetOutputFailed();
    Emit(Report("closing", file, error), logBroken);
}

bool Happened()
{
    return RunContext::Current().OutputFailed();
}

} // namespace OutputFailure
