#ifndef ZEN_TESTS_RUNZENSIM_H
#define ZEN_TESTS_RUNZENSIM_H

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// One run of the zensim program of this build (or of another command of the build).
struct ZensimRun {
    bool exited = false; // ended normally rather than by a signal
    int status = -1;     // exit status, -1 when it did not exit normally
    std::string output;  // standard output and standard error, interleaved as written
    std::string out;     // standard output alone (only with separate streams)
    std::string err;     // standard error alone (only with separate streams)
};

// How a run is started. By default it runs in the current folder with standard input from
// /dev/null, and both output streams go to files of the test's scratch folder and are read back.
struct RunOptions {
    std::string cwd;       // folder it runs in; empty: the current one
    bool separate = false; // standard output and standard error into out and err, not output
    std::string input;     // file for standard input; empty: /dev/null
    // Standard output goes to this file (e.g. /dev/full) and is not read back; empty: captured.
    std::string stdoutFile;
    // Standard output is a pipe whose reading end is already closed; implies separate.
    bool closedStdout = false;
    // Standard error is a pseudo-terminal (the run goes through script(1)); its text, carriage
    // returns included, is err. Implies separate.
    bool terminal = false;
    std::vector<std::string> unset;                        // environment variables removed
    std::vector<std::pair<std::string, std::string>> env; // environment variables set
    // > 0: runs on the first cpus CPUs this process may run on (fewer allowed: not started,
    // status -1 and the reason in output and err).
    int cpus = 0;
};

// Runs zensim with args (shell words, quoted by the caller).
ZensimRun RunZensim(const std::string& args, const RunOptions& options);
// The same in folder cwd (empty: the current one); separate: standard output and standard error
// into out and err instead of output.
ZensimRun RunZensim(const std::string& args, const std::string& cwd = "", bool separate = false);

// Runs a shell command line (a script or Python tool beside zensim) the same way.
ZensimRun RunCommand(const std::string& command, const RunOptions& options = {});

// A run of zensim in the background, for what a test does while it runs (a signal, a viewer).
// The destructor kills a run that was not waited for.
class ZensimProcess {
public:
    ZensimProcess(const std::string& args, const RunOptions& options = {});
    ~ZensimProcess();
    ZensimProcess(const ZensimProcess&) = delete;
    ZensimProcess& operator=(const ZensimProcess&) = delete;

    // False when the process could not be started.
    bool Started() const { return _pid > 0; }
    // Sends the signal; false when the process is not running.
    bool Signal(int signal) const;
    // Waits for the end and reads the outputs back.
    ZensimRun Wait();

private:
    friend ZensimRun RunCommand(const std::string& command, const RunOptions& options);
    struct Shell {}; // tag: the text is a whole command line, not the arguments of zensim
    ZensimProcess(Shell, const std::string& command, const RunOptions& options);
    void Start(const std::string& command);

    RunOptions _options;
    std::string _outFile; // where standard output (or both streams) went
    std::string _errFile; // where standard error went, when separate
    std::string _failure; // why the process was not started
    pid_t _pid = -1;
    bool _waited = false;
};

#endif
