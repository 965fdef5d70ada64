#include <gtest/gtest.h>

#include <string>

#include "common/RunZensim.h"

// Whole-program tests: run the built zensim on small input files.
namespace {

using RunResult = ZensimRun; // exited, status, out (standard output), err (standard error)

// Runs zensim with the given arguments (shell words) from the folder cwd (by default the test data).
RunResult RunData(const std::string& args, const std::string& cwd = ZEN_TEST_DATA)
{
    return RunZensim(args, cwd, true);
}

size_t CountLines(const std::string& text)
{
    size_t n = 0;
    for (const char c : text)
        n += c == '\n';
    return n;
}

} // namespace

TEST(Zensim, HelpPrintsTheHelpTextAndEndsWith0)
{
    for (const char* option : {"-h", "--help"}) {
        SCOPED_TRACE(option);
        const RunResult r = RunData(option);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(CountLines(r.err), 59u);
        // Every option of the README's table, -p among them.
        EXPECT_NE(r.err.find("  [-p/--maxompthreads <int>]"), std::string::npos);
        EXPECT_NE(r.err.find("  [--version]"), std::string::npos);
        EXPECT_EQ(r.err.rfind("Usage: program options\n\nwith the following options", 0), 0u);
    }
}

TEST(Zensim, VersionPrintsTheVersionAndTheSourceCommitAndEndsWith0)
{
    for (const char* option : {"--version", "-version"}) {
        SCOPED_TRACE(option);
        const RunResult r = RunData(option);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(testing::internal::RE::FullMatch(r.out, "zensim [0-9]+\\.[0-9]+\\.[0-9]+ \\(source commit "
                                                             "([0-9a-f]{12}|unknown)\\)\n"))
            << r.out;
        EXPECT_EQ(r.err, "");
    }
}

TEST(Zensim, BadOptionsEndWith1AfterTheMessageAndTheHelpText)
{
    for (const char* args : {"-P 8989", "-l", "-r 1", "--nosuch"}) {
        SCOPED_TRACE(args);
        const RunResult r = RunData(args);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("ERROR: \tin ArgumentParser::ParseArgs() wrong program options!!!\n\n"),
                  std::string::npos);
        EXPECT_NE(r.err.find("Usage: program options"), std::string::npos);
    }
    const RunResult tmax = RunData("-t 0");
    EXPECT_EQ(tmax.status, 1);
    EXPECT_EQ(tmax.out, "ERROR: \tin ArgumentParser::ParseArgs() tmax has to be positiv!!!\n\n");
    EXPECT_EQ(tmax.err, "");
}

TEST(Zensim, GoodOptionsEndWith0)
{
    // Accepted options go on into a complete run of a small scenario.
    const RunResult r = RunData("-t 10 -R 1 -p 3 -linkedcells=1.5 -g simulation/room.xml "
                                  "-n simulation/persons_three.xml");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.out;
    // -p 3.9 asks for 3 threads; three pedestrians use one.
    EXPECT_NE(r.out.find("\tThreads of the force step: at most 3 (-p 3), "), std::string::npos);
    EXPECT_NE(r.out.find("\nPedestrians not evacuated [0] threads [1]\n"), std::string::npos);
    EXPECT_EQ(r.err, "");
}

TEST(Zensim, IniFileIsFoundFromAnyFolder)
{
    // The persons file named in the ini file is found next to it, not in the current folder.
    const RunResult r = RunData("-q ini/full/ini.xml");
    ASSERT_TRUE(r.exited);
    // Parsing succeeds; the set-up then refuses the file's solver.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("ERROR: \tthe solver leapfrog (3) is not available"), std::string::npos);
    EXPECT_NE(r.out.find("INFO: \t Loading initialization file <ini/full/ini.xml>\n"), std::string::npos);
    EXPECT_NE(r.out.find("INFO: \tperson <persons.xml>\n"), std::string::npos);
    EXPECT_NE(r.out.find("INFO: \tdone parsing ini\n"), std::string::npos);
}

TEST(Zensim, NoArgumentsReadIniXmlOfTheCurrentFolder)
{
    const RunResult found = RunData("", std::string(ZEN_TEST_DATA) + "/ini/full");
    // Parsing succeeds; the set-up then refuses the file's solver.
    EXPECT_EQ(found.status, 1) << found.out;
    EXPECT_NE(found.out.find("ERROR: \tthe solver leapfrog (3) is not available"), std::string::npos);
    EXPECT_EQ(found.out.rfind("INFO: \tTrying to load the default configuration from the file <ini.xml>\n", 0), 0u);
    EXPECT_NE(found.out.find("INFO: \tdone parsing ini\n"), std::string::npos);

    const RunResult missing = RunData("", std::string(ZEN_TEST_DATA) + "/ini");
    ASSERT_TRUE(missing.exited);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("XML_ERROR_FILE_NOT_FOUND"), std::string::npos);
    EXPECT_NE(missing.out.find("ERROR: \t could not parse the ini file\n"), std::string::npos);
}

TEST(Zensim, BadIniFilesEndWith1WithAClearMessage)
{
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"ini/none.xml", "ERROR: \t could not parse the ini file\n"},
        {"ini/bad_syntax.xml", "ERROR: \t could not parse the ini file\n"},
        {"ini/wrong_root.xml", "ERROR:\tRoot element value is not 'ZENgcfm'.\n"},
        {"ini/missing_attribute.xml", "ERROR: \t<v0> in file <ini/missing_attribute.xml>: missing attribute 'sigma'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const RunResult r = RunData(std::string("-q ") + c.file);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}
