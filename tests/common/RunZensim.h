#ifndef ZEN_TESTS_RUNZENSIM_H
#define ZEN_TESTS_RUNZENSIM_H

#include <string>

// One run of the zensim program of this build.
struct ZensimRun {
    int status = -1;    // exit status, -1 when it did not exit normally
    std::string output; // standard output and standard error, interleaved as written
    std::string out;    // standard output alone (only with separate streams)
    std::string err;    // standard error alone (only with separate streams)
};

// Runs zensim with args (shell words, quoted by the caller) in folder cwd (empty: the current
// one); its streams go to files of the test's scratch folder (ScratchDir) and are read back.
// separate: standard output and standard error into out and err instead of output.
ZensimRun RunZensim(const std::string& args, const std::string& cwd = "", bool separate = false);

#endif
