/*
 * Runs a command line through /bin/sh in a child process with chosen streams, environment, folder
 * and CPUs, and reads what it wrote back from scratch files. The constructors build the command
 * and hand it to Start, which forks; Wait reaps the child and only then loads the files, while the
 * destructor kills and reaps a child that was not waited for. When Start gives up before or at the
 * fork, the pid stays non-positive and _failure holds the reason, which Wait returns as output.
 */
#include "common/RunZensim.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "common/Scratch.h"
#include "common/TestFiles.h"

extern char** environ;

namespace {

// The text as one shell word.
std::string Quoted(const std::string& text)
{
    // Single quotes keep everything literal except a single quote, so each one closes the quoting,
    // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// This process's environment without the names to unset and with the settings, as NAME=value.
std::vector<std::string> Environment(const RunOptions& options)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // Names about to be set are dropped as well, so the inherited value does not stay beside
        // the new one. A name in both unset and env ends up set.
        bool dropped = false;
        for (const std::string& unset : options.unset)
            dropped = dropped || name == unset;
        for (const auto& set : options.env)
            dropped = dropped || name == set.first;
        if (!dropped)
            entries.push_back(text);
    }
    for (const auto& set : options.env)
        entries.push_back(set.first + "=" + set.second);
    return entries;
}

// Opens a file for the child's stream; -1 on failure.
int OpenFor(const std::string& path, bool write)
{
    // The close-on-exec flag keeps these descriptors out of the new program; the copies dup2 makes
    // on 0, 1 and 2 do not carry it.
    return open(path.c_str(), (write ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY) | O_CLOEXEC, 0644);
}

} // namespace

ZensimProcess::ZensimProcess(const std::string& args, const RunOptions& options) : _options(options)
{
    // With exec the shell is replaced by zensim, so without the terminal option _pid is zensim
    // itself and signals reach it directly. args stays unquoted for the shell to split.
    Start("exec " + Quoted(ZENSIM_BIN) + " " + args);
}

ZensimProcess::ZensimProcess(Shell, const std::string& command, const RunOptions& options) : _options(options)
{
    Start(command);
}

ZensimProcess::~ZensimProcess()
{
    if (Started() && !_waited) {
        // SIGKILL cannot be caught or ignored, so the wait that follows ends and leaves no zombie.
        kill(_pid, SIGKILL);
        int ignored = 0;
        waitpid(_pid, &ignored, 0);
    }
}

void ZensimProcess::Start(const std::string& command)
{
    // In these modes standard output leaves the shared file, so standard error needs a file of its
    // own.
    if (_options.closedStdout || _options.terminal || !_options.stdoutFile.empty())
        _options.separate = true;
    static int count = 0; // every run of a test gets its own files
    const std::string base = ScratchDir() + "run" + std::to_string(count++);
    _outFile = base + ".out";
    _errFile = base + ".err";

    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (_options.cpus > 0) {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
            _failure = "sched_getaffinity failed";
            return;
        }
        // Takes the lowest allowed CPUs: with 2, 3 and 5 allowed and two asked for, the set is 2
        // and 3.
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < _options.cpus; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &cpus);
                ++taken;
            }
        }
        if (CPU_COUNT(&cpus) < _options.cpus) {
            _failure = "fewer CPUs allowed than asked for";
            return;
        }
    }

    // Everything the child needs is made here: between fork and exec it only moves descriptors.
    std::string line = command;
    std::vector<std::string> words = {"/bin/sh", "-c"};
    if (_options.terminal) {
        // script(1) gives the command a pseudo-terminal as its streams and copies what appears
        // there to its own standard output (the error file); standard output goes to its file.
        line = "script -q -e -c " + Quoted(command + " > " + Quoted(_outFile)) + " /dev/null";
    }
    words.push_back(line);
    std::vector<char*> argv;
    // argv points into the strings of words, and envp into entries, so neither vector may change
    // before execve.
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = Environment(_options);
    std::vector<char*> envp;
    for (std::string& e : entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const int in = OpenFor(_options.input.empty() ? "/dev/null" : _options.input, false);
    int out = -1;
    if (_options.closedStdout) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) == 0) {
            // With no reader left, the child's writes to the pipe raise SIGPIPE or fail with
            // EPIPE.
            close(ends[0]);
            out = ends[1];
        }
    } else if (_options.terminal) {
        out = OpenFor(_errFile, true);
    } else {
        out = OpenFor(_options.stdoutFile.empty() ? _outFile : _options.stdoutFile, true);
    }
    const int err = _options.separate && !_options.terminal ? OpenFor(_errFile, true) : -1;
    if (in < 0 || out < 0 || (_options.separate && !_options.terminal && err < 0)) {
        _failure = std::string("cannot open the streams of the run: ") + std::strerror(errno);
    } else {
        const char* const cwd = _options.cwd.empty() ? nullptr : _options.cwd.c_str();
        const bool pin = _options.cpus > 0;
        _pid = fork();
        if (_pid == 0) {
            // A failure here shows up as exit status 127, as does a failed execve. _exit skips the
            // exit handlers and stdio buffers copied from the test process.
            if ((cwd != nullptr && chdir(cwd) != 0) || (pin && sched_setaffinity(0, sizeof(cpus), &cpus) != 0))
                _exit(127);
            dup2(in, 0);
            dup2(out, 1);
            // Without a separate file both streams share one open file and its offset, which keeps
            // the output in the order written.
            dup2(err >= 0 ? err : out, 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (_pid < 0)
            _failure = std::string("fork failed: ") + std::strerror(errno);
    }
    for (const int fd : {in, out, err})
        if (fd >= 0)
            close(fd);
}

bool ZensimProcess::Signal(int signal) const
{
    // Once reaped, the pid may be reused by another process, so nothing is sent after Wait.
    return Started() && !_waited && kill(_pid, signal) == 0;
}

ZensimRun ZensimProcess::Wait()
{
    ZensimRun run;
    if (!Started()) {
        run.output = run.err = _failure;
        return run;
    }
    if (!_waited) {
        int raw = 0;
        // A signal handled by the test process can interrupt the wait, which is then repeated.
        while (waitpid(_pid, &raw, 0) < 0 && errno == EINTR) {
        }
        _waited = true;
        run.exited = WIFEXITED(raw);
        run.status = run.exited ? WEXITSTATUS(raw) : -1;
    }
    if (_options.separate) {
        run.out = _options.stdoutFile.empty() && !_options.closedStdout ? ReadFile(_outFile) : "";
        run.err = ReadFile(_errFile);
    } else {
        run.output = ReadFile(_outFile);
    }
    return run;
}

ZensimRun RunZensim(const std::string& args, const RunOptions& options)
{
    return ZensimProcess(args, options).Wait();
}

ZensimRun RunZensim(const std::string& args, const std::string& cwd, bool separate)
{
    RunOptions options;
    options.cwd = cwd;
    options.separate = separate;
    return RunZensim(args, options);
}

ZensimRun RunCommand(const std::string& command, const RunOptions& options)
{
    // The tag picks the private constructor that takes the command as it is. The temporary lives
    // until the full expression ends, so its destructor runs after Wait.
    return ZensimProcess(ZensimProcess::Shell{}, command, options).Wait();
}
