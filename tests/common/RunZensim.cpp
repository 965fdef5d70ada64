#include "common/RunZensim.h"

#include <sys/wait.h>

#include <cstdlib>

#include "common/Scratch.h"
#include "common/TestFiles.h"

ZensimRun RunZensim(const std::string& args, const std::string& cwd, bool separate)
{
    static int count = 0; // every run of a test gets its own files
    const std::string base = ScratchDir() + "zensim" + std::to_string(count++);
    const std::string outFile = base + ".out";
    const std::string errFile = base + ".err";
    std::string command = "'" ZENSIM_BIN "' " + args + " < /dev/null";
    command += separate ? " > '" + outFile + "' 2> '" + errFile + "'" : " > '" + outFile + "' 2>&1";
    if (!cwd.empty())
        command = "cd '" + cwd + "' && " + command;
    const int rc = std::system(command.c_str());
    ZensimRun run;
    run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    if (separate) {
        run.out = ReadFile(outFile);
        run.err = ReadFile(errFile);
    } else {
        run.output = ReadFile(outFile);
    }
    return run;
}
