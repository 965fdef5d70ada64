#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/RunZensim.h"

// Whole runs of the scaling benchmark bench/run_scale.sh on tiny crowds: it times every size,
// build and thread count, compares with a previous build and with a reference command.
namespace {

const std::string kScript = std::string(ZEN_EXAMPLES) + "/../bench/run_scale.sh";

using ScriptRun = ZensimRun; // status, out, err

ScriptRun RunScript(const std::string& options)
{
    RunOptions separate;
    separate.separate = true;
    return RunCommand("bash '" + kScript + "' " + options, separate);
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

} // namespace

TEST(BenchScript, TimesEverySizeBuildAndThreadCountAgainstThePreviousBuildAndAReference)
{
    // The reference "library" is a loop whose work grows with agents times steps.
    const std::string reference = "awk \"BEGIN { for (i = 0; i < {n} * {steps} * 5; i++); }\"";
    const ScriptRun r = RunScript("-b '" ZENSIM_BIN "' -r '" ZENSIM_BIN "' -n '40 80' -p '1 2' "
                                  "-s 200 -w 10 -x '" + reference + "'");
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // One row per size, build (0: the previous one) and thread count, one per size and thread
    // count for the reference, each with a step cost (on crowds this small its value is noise:
    // only its form is checked); one trajectory hash per size.
    std::map<std::string, std::set<std::string>> hashes;
    std::set<std::string> cases;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line) && !line.empty();) {
        const std::vector<std::string> w = Words(line);
        if (w.empty() || w[0] == "N" || w[0] == "model:")
            continue;
        ASSERT_GE(w.size(), 7u) << line;
        cases.insert(w[0] + " " + w[1] + " " + w[2]);
        char* end = nullptr;
        std::strtod(w[4].c_str(), &end);
        EXPECT_TRUE(end != w[4].c_str() && *end == '\0') << line;
        if (w[1] != "ref")
            hashes[w[0]].insert(w[6]);
    }
    const std::set<std::string> expected = {"40 0 1", "40 0 2", "40 1 1", "40 1 2", "40 ref 1",
                                            "40 ref 2", "80 0 1", "80 0 2", "80 1 1", "80 1 2",
                                            "80 ref 1", "80 ref 2"};
    EXPECT_EQ(cases, expected) << r.out;
    ASSERT_EQ(hashes.size(), 2u);
    for (const auto& [n, set] : hashes)
        EXPECT_EQ(set.size(), 1u) << "N " << n << ": the trajectories differ\n" << r.out;

    for (const char* line : {"model: gcfm, router: local_shortest\n", "build 0, N 80: speed-up over -p 1: -p 2 ",
                             "build 0, N 80: sequential share at -p 2: ",
                             "build 1 vs previous, N 40, -p 1: step ",
                             "build 1 vs previous, N 80, -p 2: step ",
                             "build 1 / reference, N 80, -p 2: step "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST(BenchScript, TimesTheCrowdOnTheRouterAskedFor)
{
    // The quickest path router chooses in every step; the crowd still leaves the same bytes for
    // both thread counts.
    const ScriptRun r = RunScript("-b '" ZENSIM_BIN "' -n 300 -p '1 2' -s 200 -w 10 -R quickest");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("model: gcfm, router: quickest\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("build 0, N 300: sequential share at -p 2: "), std::string::npos) << r.out;
    std::set<std::string> hashes;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line) && !line.empty();) {
        const std::vector<std::string> w = Words(line);
        if (w.size() >= 7 && w[0] == "300")
            hashes.insert(w[6]);
    }
    EXPECT_EQ(hashes.size(), 1u) << r.out;

    const ScriptRun unknown = RunScript("-b '" ZENSIM_BIN "' -n 40 -R fastest");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("ERROR: unknown router 'fastest'"), std::string::npos) << unknown.err;
}

TEST(BenchScript, RefusesTooFewMeasuredStepsAndAMissingBuild)
{
    const ScriptRun few = RunScript("-b '" ZENSIM_BIN "' -n 40 -s 199");
    EXPECT_EQ(few.status, 1);
    EXPECT_NE(few.err.find("ERROR: at least 200 measured steps"), std::string::npos) << few.err;
    const ScriptRun missing = RunScript("-b '" ZENSIM_BIN "' -r /nonexistent/zensim -n 40");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("ERROR: /nonexistent/zensim is not an executable"), std::string::npos)
        << missing.err;
    const ScriptRun extra = RunScript("-b '" ZENSIM_BIN "' stray");
    EXPECT_EQ(extra.status, 2);
}
