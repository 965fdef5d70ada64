#ifndef ZEN_BASE_RUNCONTEXT_H
#define ZEN_BASE_RUNCONTEXT_H

#include <cstdio>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "base/OutputHandler.h"
#include "base/RandomSource.h"

class FatalError;
class ProgressLine;

// What one run shares with every part of the program: the log sink, the switches of the
// per-step lines and of the live progress line, the registry of the outputs open (for the report
// of a failed write), the random source, and the standard output and error streams that the
// libraries write their diagnostics to. main builds one and hands it down: every object that
// logs, prints or draws random numbers gets it (or the piece it needs) from its owner.
class RunContext {
public:
    RunContext();
    ~RunContext();
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    // The log sink, or null (Log() then writes to standard error).
    OutputHandler* GetLog() const { return _log; }
    // The log sink to write to: the one installed, else one that writes each line to standard
    // error. Ask for it at each write: the run may replace its sink (the log file option).
    OutputHandler& Log() { return _log != nullptr ? *_log : _errorLog; }
    // sink is the log installed now.
    bool IsLog(const OutputHandler* sink) const { return sink != nullptr && sink == _log; }
    // Takes the sink as its only owner and keeps it until the next call; the sink it replaces is
    // deleted if it was taken here. The new sink is in place before the old one goes, so no
    // writer ever sees a deleted log. Null leaves no log.
    void SetLog(std::unique_ptr<OutputHandler> sink);
    // Uses a sink that someone else owns (a test's log); it must outlive its use.
    void UseLog(OutputHandler* sink);

    // Writes the message of a fatal error to the log (standard error when there is none), once:
    // an error already reported is left alone. The error is marked reported.
    void Report(FatalError& error);

    // The per-step lines of the time loop and of the building update on standard output
    // ("t=…", ">> Frames : …", "update building", "deleting …"). Written by default; a run that
    // shows a live progress line instead (--progress) turns them off. Diagnostics of unusual
    // events and the log itself do not go through here.
    bool IsStepLogEnabled() const { return _stepLog; }
    void SetStepLogEnabled(bool enabled) { _stepLog = enabled; }
    // printf-style to standard output when enabled; buffered like printf. A failed write is
    // fatal (reported to the log when that is a file).
    void PrintStep(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The progress line on the terminal, which a log line erases first (not owned, or null).
    ProgressLine* GetLiveProgress() const { return _liveProgress; }
    void SetLiveProgress(ProgressLine* line) { _liveProgress = line; }

    // Writes text and a line break to standard output and flushes, after erasing the live
    // progress line when it shares the terminal; a failed write is fatal (reported on standard
    // error when isLog, the log being standard output).
    void WriteLine(const std::string& text, bool isLog);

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
    // The log when none is installed: each line to standard error.
    class ErrorLog : public OutputHandler {
    public:
        explicit ErrorLog(RunContext& context) : _context(context) {}
        using OutputHandler::Write;
        void Write(std::string text) override;

    private:
        RunContext& _context;
    };

    std::unique_ptr<OutputHandler> _ownedLog; // owned; the sink taken by SetLog
    OutputHandler* _log = nullptr;            // the sink in use: _ownedLog or one UseLog got
    ErrorLog _errorLog;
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
