#ifndef ZEN_BASE_OUTPUTFAILURE_H
#define ZEN_BASE_OUTPUTFAILURE_H

#include <string>
#include <vector>

class RunContext;

// Failed writes of the outputs (log, trajectory and pathway files, standard output). Every
// output file registers itself in the run context while it is open, so that the report of a
// failed write can say which outputs the stopped run leaves incomplete.
namespace OutputFailure {

void RegisterOpen(RunContext& context, const std::string& name);
void UnregisterOpen(RunContext& context, const std::string& name);

// Reports that writing `file` (empty: standard output) failed with errno `error`:
// "ERROR: \twriting the file <name> failed: <reason>; incomplete outputs: <name>, ..." goes to the log, or to
// standard error when the log itself is the output that failed (logBroken) or a report is
// already under way; then FatalError is thrown (reported already).
[[noreturn]] void WriteFailed(RunContext& context, const std::string& file, int error, bool logBroken);

// For failures found where nothing may be thrown (closing a file in a destructor): reports
// as above but returns; RunContext::OutputFailed() then tells main to end with status 1.
void CloseFailed(RunContext& context, const std::string& file, int error, bool logBroken);

} // namespace OutputFailure

#endif
