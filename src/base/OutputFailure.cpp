#include "base/OutputFailure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/FatalError.h"
#include "base/OutputHandler.h"

namespace {

std::vector<std::string>& OpenList()
{
    static std::vector<std::string> open;
    return open;
}

bool s_happened = false;
bool s_reporting = false; // a report is being written: a second failure goes to standard error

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
    if (logBroken || s_reporting || Log == nullptr) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
        return;
    }
    s_reporting = true;
    Log->Write(text);
    s_reporting = false;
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
    s_happened = true;
    const std::string text = Report("writing", file, error);
    Emit(text, logBroken);
    throw FatalError(text);
}

void CloseFailed(const std::string& file, int error, bool logBroken)
{
    s_happened = true;
    Emit(Report("closing", file, error), logBroken);
}

bool Happened()
{
    return s_happened;
}

} // namespace OutputFailure
