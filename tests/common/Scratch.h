#ifndef ZEN_TESTS_SCRATCH_H
#define ZEN_TESTS_SCRATCH_H

#include <string>

// The scratch folder of the test under way, ending in '/': <temporary folder>/zen_<pid>_<suite>_
// <test>/, created on first use and removed with everything in it when the test ends (outside a
// test: one folder of the test program, removed when the program ends). Every file a test writes
// goes there, so a test run leaves nothing behind in the temporary folder.
std::string ScratchDir();

// A file of that folder: ScratchDir() + name.
std::string ScratchFile(const std::string& name);

// A folder of that folder, created (with its parents) and empty, ending in '/': for a run that
// reads and writes its files in a folder of its own.
std::string ScratchFolder(const std::string& name);

#endif
