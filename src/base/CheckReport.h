#ifndef ZEN_BASE_CHECKREPORT_H
#define ZEN_BASE_CHECKREPORT_H

#include <string>
#include <vector>

class RunContext;

// One problem of a scenario: where it is (file, line of the element, 0 when unknown), which
// element of the user's files (e.g. "transition 2" and its caption), what is wrong and how to
// fix it. hasPosition: x and y (metres) mark the spot on the plan.
struct SetupProblem {
    std::string file;
    int line = 0;
    std::string element;
    std::string caption;
    std::string what;
    std::string fix;
    // The established message of the check, logged before the line that names the element
    // ("" when there is none).
    std::string written;
    bool hasPosition = false;
    double x = 0;
    double y = 0;

    // "ERROR: \t<file>:<line>: <element> <caption>: <what>; fix: <fix> [at (x, y)]"
    std::string Format() const;
    // The same without the "ERROR: \t" prefix, on one line; for a fatal error caught by the
    // check (no element): "<file>: <its message>".
    std::string Describe() const;
};

// Where the checks of a scenario put their problems. In a run (Collect false) the first
// problem is fatal: it is logged and throws FatalError. In a check of the set-up (zensim --check)
// every problem is logged and kept, and the checks go on, so that all are reported at once.
class CheckReport {
public:
    // context: the run's log (not owned, must outlive this).
    explicit CheckReport(RunContext& context, bool collect = false) : _context(context), _collect(collect) {}

    bool Collects() const { return _collect; }
    // Logs the problem; fatal unless the report collects (the error then carries the problem's
    // line, which its catcher logs).
    void Add(const SetupProblem& problem);
    // A fatal error caught and logged by the check (its message is the problem).
    void AddFatal(const std::string& file, const std::string& message);

    size_t Count() const { return _problems.size(); }
    const std::vector<SetupProblem>& Problems() const { return _problems; }

private:
    RunContext& _context; // not owned
    bool _collect;
    std::vector<SetupProblem> _problems;
};

#endif
