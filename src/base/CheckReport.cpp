#include "base/CheckReport.h"

#include "base/FatalError.h"
#include "base/OutputHandler.h"

std::string SetupProblem::Format() const
{
    std::string text = "ERROR: \t" + file;
    if (line > 0)
        text += ":" + std::to_string(line);
    text += ": " + element;
    if (!caption.empty())
        text += " <" + caption + ">";
    text += ": " + what;
    if (!fix.empty())
        text += "; fix: " + fix;
    if (hasPosition)
        text += StringFormat(" at (%.2f, %.2f)", x, y);
    return text;
}

void CheckReport::Add(const SetupProblem& problem)
{
    if (!problem.written.empty())
        Log->Write(problem.written);
    const std::string text = problem.Format();
    if (!_collect)
        Fatal("%s", text.c_str());
    Log->Write(text);
    _problems.push_back(problem);
}

void CheckReport::AddFatal(const std::string& file, const std::string& message)
{
    SetupProblem problem;
    problem.file = file;
    problem.what = message;
    _problems.push_back(problem);
}
