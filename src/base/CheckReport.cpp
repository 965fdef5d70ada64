/*
 * Turns set-up problems into log text and either ends the run at the first or gathers them all.
 * Add formats and logs a problem, then keeps it when collecting. AddFatal only stores, since its
 * message has been logged by the catcher.
 */
#include "base/CheckReport.h"

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "base/RunContext.h"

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

std::string SetupProblem::Describe() const
{
    std::string text;
    // No element marks an entry from AddFatal, whose message may already carry an error prefix or
    // the file name.
    if (element.empty()) {
        text = what;
        for (const char* prefix : {"ERROR: \t", "ERROR:\t", "ERROR: "})
            if (text.rfind(prefix, 0) == 0)
                text = text.substr(std::string(prefix).size());
        if (!file.empty() && text.rfind(file + ":", 0) != 0)
            text = file + ": " + text;
    } else {
        text = Format().substr(std::string("ERROR: \t").size());
    }
    std::string line;
    for (const char c : text) {
        // Breaks and tabs collapse into one space, with none at the start: "a\n\tb" becomes "a b".
        if (c == '\n' || c == '\t') {
            if (!line.empty() && line.back() != ' ')
                line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

void CheckReport::Add(const SetupProblem& problem)
{
    if (!problem.written.empty())
        _context.Log().Write(problem.written);
    const std::string text = problem.Format();
    // Throws, so nothing is stored in a run; "%s" keeps percent signs in the text from being read
    // as formats.
    if (!_collect)
        Fatal("%s", text.c_str());
    _context.Log().Write(text);
    _problems.push_back(problem);
}

void CheckReport::AddFatal(const std::string& file, const std::string& message)
{
    SetupProblem problem;
    problem.file = file;
    problem.what = message;
    _problems.push_back(problem);
}
