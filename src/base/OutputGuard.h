#ifndef ZEN_BASE_OUTPUTGUARD_H
#define ZEN_BASE_OUTPUTGUARD_H

#include <string>
#include <vector>

// Protects the inputs and earlier results of a run from its outputs. The set-up names every
// input and output file; before anything is opened for writing, Check() refuses an output that
// is one of the inputs or another output (the same file after resolving links, compared by
// device and inode, or by the resolved path for a file that does not exist yet). Probe() then
// makes sure every output can be opened, without emptying any of them, so that a run that cannot
// write one of its outputs stops before it has destroyed another one.
class OutputGuard {
public:
    // role names the file in the messages ("geometry file", "trajectory file"); an empty path
    // (no such file in this run) is ignored.
    void AddInput(const std::string& role, const std::string& path);
    void AddOutput(const std::string& role, const std::string& path);

    // The first clash is fatal: an ERROR naming both files, nothing is written.
    void Check() const;

    // Opens every output for writing without truncating it; one that cannot be opened is fatal
    // (ERROR naming the file and the reason), after the files created by the probe are removed.
    void Probe() const;

private:
    struct Entry {
        std::string role;
        std::string path;
    };
    std::vector<Entry> _inputs;
    std::vector<Entry> _outputs;
};

#endif
