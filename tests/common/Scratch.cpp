/*
 * Gives each test a scratch folder named after the process id and the test, and removes it when
 * the test ends. ScratchDir creates the folder on demand and records it in Made; a listener,
 * registered by a static object before main, deletes it and finally sweeps up what is left.
 */
#include "common/Scratch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

// The folders made so far and not yet removed.
std::set<std::string>& Made()
{
    static std::set<std::string> made;
    return made;
}

std::string FolderFor(const testing::TestInfo* test)
{
    std::string name = test != nullptr
                           ? std::string(test->test_suite_name()) + "_" + test->name()
                           : std::string("program");
    // Parameterised names contain slashes, which would nest folders: Suite/Case_Runs/0 becomes
    // Suite_Case_Runs_0.
    for (char& c : name)
        if (c == '/' || c == ' ')
            c = '_';
    return testing::TempDir() + "zen_" + std::to_string(getpid()) + "_" + name + "/";
}

void Remove(const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    Made().erase(folder);
}

// Removes the test's folder when it ends, and whatever is left when the program ends.
class ScratchCleaner : public testing::EmptyTestEventListener {
public:
    void OnTestEnd(const testing::TestInfo& test) override { Remove(FolderFor(&test)); }
    void OnTestProgramEnd(const testing::UnitTest&) override
    {
        // A copy, because Remove erases from the set being walked.
        const std::set<std::string> left = Made();
        for (const std::string& folder : left)
            Remove(folder);
    }
};

struct InstallScratchCleaner {
    // The listener list takes ownership of the object.
    InstallScratchCleaner() { testing::UnitTest::GetInstance()->listeners().Append(new ScratchCleaner()); }
} installScratchCleaner;

} // namespace

std::string ScratchDir()
{
    const std::string folder = FolderFor(testing::UnitTest::GetInstance()->current_test_info());
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    Made().insert(folder);
    return folder;
}

std::string ScratchFile(const std::string& name)
{
    return ScratchDir() + name;
}

std::string ScratchFolder(const std::string& name)
{
    const std::string folder = ScratchDir() + name + "/";
    std::error_code ignored;
    // Emptied first, so asking again for the same name discards earlier contents.
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
    return folder;
}
