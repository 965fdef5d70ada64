#ifndef ZEN_BASE_STEPLOG_H
#define ZEN_BASE_STEPLOG_H

// The per-step lines of the time loop and of the building update on standard output
// ("t=…", ">> Frames : …", "update building", "enter Building::update", "deleting …").
// Written by default; a run that shows a live progress line instead (--progress) turns them off.
// Diagnostics of unusual events and the log itself do not go through here.
// The switch lives in the run context (RunContext::IsStepLogEnabled).
class StepLog {
public:
    static void SetEnabled(bool enabled);
    static bool IsEnabled();
    // printf-style to standard output when enabled; buffered like printf.
    static void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

};

#endif
