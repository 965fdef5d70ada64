#ifndef ZEN_BASE_RUNCONTEXT_H
#define ZEN_BASE_RUNCONTEXT_H

#include <cstdio>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "base/RandomSource.h"

class OutputHandler;
class ProgressLine;

// What one run shares with every part of the program: the log sink, the switches of the
// per-step lines and of the live progress line, the registry of the outputs open (for the report
// of a failed write), the random source, and the standard output and error streams that the
// libraries write their diagnostics to. main builds one and installs it for the run
// (RunContext::Scope) and hands it to the simulation; before that a default context writes to
// the process's streams.
class RunContext {
public:
    RunContext();
    ~RunContext();
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    // The context installed now (the last Scope alive), else the process's default one.
    static RunContext& Current();
    // Installs a context for the lifetime of the scope, then puts the previous one back.
    class Scope {
    public:
        explicit Scope(RunContext& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        RunContext* _previous; // not owned
    };

    // The log sink, or null (Fatal then writes to standard error).
    OutputHandler* GetLog() const { return _log; }
    // Takes the sink as its only owner and keeps it until the next call; the sink it replaces is
    // deleted if it was taken here. The new sink is in place before the old one goes, so no
    // writer ever sees a deleted log. Null leaves no log.
    void SetLog(std::unique_ptr<OutputHandler> sink);
    // Uses a sink that someone else owns (a test's log); it must outlive its use.
    void UseLog(OutputHandler* sink);

    // The per-step lines of the time loop (StepLog), on by default.
    bool IsStepLogEnabled() const { return _stepLog; }
    void SetStepLogEnabled(bool enabled) { _stepLog = enabled; }
    // The progress line on the terminal, which a log line erases first (not owned, or null).
    ProgressLine* GetLiveProgress() const { return _liveProgress; }
    void SetLiveProgress(ProgressLine* line) { _liveProgress = line; }

    // The output files open now, in the order they were opened (OutputFailure).
    std::vector<std::string>& OpenOutputs() { return _openOutputs; }
    // A failed write or close has been reported: the run ends with status 1.
    bool OutputFailed() const { return _outputFailed; }
    void SetOutputFailed() { _outputFailed = true; }
    // A failure report is being written: a second failure goes to standard error.
    bool IsReportingFailure() const { return _reportingFailure; }
    void SetReportingFailure(bool reporting) { _reportingFailure = reporting; }

    // The run's random numbers (rand()/srand()).
    RandomSource& GetRandom() { return _random; }

    // The standard streams of the process. Print and PrintError are printf-style; Print returns
    // what vfprintf returns (negative on a failed write).
    std::FILE* StandardOutput() const { return _out; }
    std::FILE* StandardError() const { return _err; }
    int Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FlushOutput();
    void FlushError();
    // The same streams for stream insertion (synchronised with the C streams).
    std::ostream& Out();
    std::ostream& Err();

private:
    std::unique_ptr<OutputHandler> _ownedLog; // owned; the sink taken by SetLog
    OutputHandler* _log = nullptr;            // the sink in use: _ownedLog or one UseLog got
    bool _stepLog = true;
    ProgressLine* _liveProgress = nullptr;    // not owned
    std::vector<std::string> _openOutputs;
    bool _outputFailed = false;
    bool _reportingFailure = false;
    RandomSource _random;
    std::FILE* _out; // not owned: stdout
    std::FILE* _err; // not owned: stderr
};

#endif
