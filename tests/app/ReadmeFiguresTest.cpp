#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "common/RunZensim.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"

// The figures the README quotes for the bundled examples (evacuation times, pedestrians per
// exit) are read from the README itself and compared with runs of the examples, so a change of
// the dynamics that moves them fails here until the README says the new figures.
namespace {

// The README with every run of white space made one blank, so a sentence may be wrapped anywhere.
std::string ReadmeText()
{
    const std::string text = ReadFile(std::string(ZEN_SOURCE_DIR) + "/README.md");
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

// The numbers a pattern of the README captures; none when it does not occur.
std::vector<int> Quoted(const std::string& pattern)
{
    std::smatch match;
    static const std::string readme = ReadmeText();
    std::vector<int> numbers;
    if (!std::regex_search(readme, match, std::regex(pattern)))
        return numbers;
    for (size_t i = 1; i < match.size(); ++i)
        numbers.push_back(std::stoi(match[i].str()));
    return numbers;
}

struct ExampleRun {
    int status = -1;
    int evacTime = -1;        // s, from the summary
    int far = 0, near = 0;    // lines "hall far exit" / "hall near exit" of the pathway file
    size_t lines = 0;         // lines of the log
};

// Runs the example in a copy of its folder (its outputs go there, not into examples/).
ExampleRun RunExample(const std::string& example, const std::string& options)
{
    const std::string folder = ScratchDir() + example + "/";
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ZEN_EXAMPLES) + "/" + example))
        if (entry.path().extension() == ".xml" && entry.path().filename() != "trajectories.xml")
            std::filesystem::copy_file(entry.path(), folder + entry.path().filename().string());
    const ZensimRun run = RunZensim("-q ini.xml " + options + " -Q path", folder);
    ExampleRun result;
    result.status = run.status;
    result.lines = static_cast<size_t>(std::count(run.output.begin(), run.output.end(), '\n'));
    std::smatch match;
    if (std::regex_search(run.output, match, std::regex("Evac Time \\[s\\] +: (\\d+)")))
        result.evacTime = std::stoi(match[1].str());
    const std::string pathway = ReadFile(folder + "path_p0");
    for (size_t at = pathway.find("far exit\n"); at != std::string::npos; at = pathway.find("far exit\n", at + 1))
        ++result.far;
    for (size_t at = pathway.find("near exit\n"); at != std::string::npos; at = pathway.find("near exit\n", at + 1))
        ++result.near;
    return result;
}

// A figure of the README: the pattern (with the numbers it quotes as groups) and the run.
struct Figure {
    const char* name;
    const char* example;
    const char* options;
    const char* pattern;
    // Which measure each captured number is: 'e' evacuation time, 'f' far exit, 'a' all
    // pedestrians (far + near), 'k' lines of the log in thousands (rounded).
    const char* measures;
};

void PrintTo(const Figure& f, std::ostream* os) { *os << f.name; }

class ReadmeFigure : public testing::TestWithParam<Figure> {};

} // namespace

TEST_P(ReadmeFigure, IsWhatTheRunGives)
{
    const Figure& f = GetParam();
    const std::vector<int> quoted = Quoted(f.pattern);
    ASSERT_EQ(quoted.size(), std::string(f.measures).size()) << "the README no longer says: " << f.pattern;
    const ExampleRun run = RunExample(f.example, f.options);
    ASSERT_EQ(run.status, 0);
    for (size_t i = 0; i < quoted.size(); ++i) {
        switch (f.measures[i]) {
        case 'e':
            EXPECT_EQ(run.evacTime, quoted[i]) << "evacuation time (s) quoted by the README";
            break;
        case 'f':
            EXPECT_EQ(run.far, quoted[i]) << "pedestrians at the far exit quoted by the README";
            break;
        case 'a':
            EXPECT_EQ(run.far + run.near, quoted[i]) << "pedestrians quoted by the README";
            break;
        case 'k':
            EXPECT_EQ(static_cast<int>((run.lines + 500) / 1000), quoted[i]) << "thousands of log lines quoted by the README";
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ReadmeFigure,
    testing::Values(
        Figure{"corridor", "corridor", "",
               "`corridor` \\| one pedestrian \\(1\\.33 m/s\\) walks a 2 m × 40 m corridor to its exit; about (\\d+) s",
               "e"},
        Figure{"twoExitsQuickest", "two-exits", "-R 3",
               "`-R 3` sends (\\d+) of the (\\d+) pedestrians to the far exit and evacuates the hall in (\\d+) s",
               "fae"},
        Figure{"twoExitsFallback", "two-exits", "-R 2",
               "with `-R 2` \\(every pedestrian then falls back to router 1, with a warning each\\) (\\d+) take "
               "the far exit and the evacuation takes (\\d+) s",
               "fe"},
        Figure{"closedDoorGraph", "closed-door", "-R 4",
               "so the later ones go straight to the open exit \\(about (\\d+) s\\)", "e"},
        Figure{"closedDoorShortest", "closed-door", "",
               "which knows the door is closed \\(about (\\d+) s\\)", "e"},
        // The example on the built-in defaults against the same scenario on the recommended set.
        Figure{"defaults", "defaults", "", "the crowd needs about (\\d+) s where `bottleneck` needs", "e"},
        Figure{"bottleneck", "bottleneck", "", "where `bottleneck` needs (\\d+) s", "e"},
        Figure{"buildingLogLines", "building", "", "make a long log: about (\\d+),000 lines for the building example",
               "k"},
        // The summary lines shown for the building example (the execution time is the machine's).
        Figure{"buildingSummary", "building", "",
               "Pedestrians not evacuated \\[0\\] threads \\[1\\] Exec Time \\[s\\] : [0-9.]+ Evac Time "
               "\\[s\\] : (\\d+)",
               "e"}),
    [](const testing::TestParamInfo<Figure>& info) { return std::string(info.param.name); });
