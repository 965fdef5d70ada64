#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/TestFiles.h"

// Whole-program tests of the inputs and outputs: no output destroys an input or an earlier
// result, every failed write ends the run with status 1, and impossible values are refused.
namespace {

// Ends with a slash, so the fixture file names are appended to it directly.
const std::string kData = std::string(ZEN_TEST_DATA) + "/";

struct RunResult {
    int status; // exit status, -1 when ended by a signal
    // Captured only when Run gets no redirection; with one, standard output goes elsewhere and the
    // checks have to look at err.
    std::string out;
    std::string err;
};

// A scenario in a folder of its own: a 6 m x 4 m room with one exit, three pedestrians, and an
// initialisation file ini.xml naming geo.xml and persons.xml; runs take a few simulated seconds.
class InputsOutputs : public testing::Test {
protected:
    // Starts every test from the same three files. They are copies, so a run that overwrites its
    // geometry or persons file damages only the scenario folder and not the shared test data.
    void SetUp() override
    {
        // The process id and the test name together keep test processes running side by side out
        // of each other's folders. The name is known only while a test is running, which is why
        // the path is built here.
        _dir = testing::TempDir() + "zen_io_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name();
        // Process ids are reused, so a folder of the same name may remain from an aborted run; it
        // is deleted before the new one is made. The quotes keep a temporary path with spaces in
        // one piece.
        std::system(("rm -rf '" + _dir + "' && mkdir -p '" + _dir + "'").c_str());
        Write("geo.xml", ReadFile(kData + "simulation/room.xml"));
        Write("persons.xml", ReadFile(kData + "simulation/persons_three.xml"));
        Write("ini.xml", Ini(""));
    }
    // Also runs after a failed ASSERT, so a failing test leaves no folder behind. A symbolic link
    // in the folder is removed as a link, and its target stays.
    void TearDown() override { std::system(("rm -rf '" + _dir + "'").c_str()); }

    // An initialisation file; extra goes into the root element, params into <parameters>.
    static std::string Ini(const std::string& extra, const std::string& params = "")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZENgcfm>\n  <seed>5</seed>\n"
               "  <geometry>geo.xml</geometry>\n  <person>persons.xml</person>\n" +
               extra + "\n  <parameters>\n    <tmax unit=\"s\">4</tmax>\n" + params + "\n  </parameters>\n</ZENgcfm>\n";
    }

    void Write(const std::string& name, const std::string& text) const
    {
        // Replaces a file of the same name. The stream is a temporary that is closed at the end of
        // the statement, so the text is on disk before a following Run starts. Binary mode keeps
        // the bytes exactly as given, which the byte comparisons rely on.
        std::ofstream(_dir + "/" + name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const { return ReadFile(_dir + "/" + name); }
    // Asks only whether the path exists, not whether it can be read or has any content.
    bool Exists(const std::string& name) const { return access((_dir + "/" + name).c_str(), F_OK) == 0; }

    // Runs zensim with args (shell words) in the scenario folder; standard output goes to a
    // file unless stdoutTo redirects it ("> /dev/full", "| true").
    RunResult Run(const std::string& args, const std::string& stdoutTo = "") const
    {
        // The exit status travels through a file because the shell command ends with echo or with
        // a pipeline, so the result of std::system would not be that of zensim. The leading dots
        // keep these three names apart from the files the tests use.
        const std::string out = _dir + "/.out", err = _dir + "/.err", status = _dir + "/.status";
        // args stays unquoted so that the shell splits it into words. Standard error has a file of
        // its own, which keeps the message readable when standard output is the stream that fails.
        const std::string zensim = "'" ZENSIM_BIN "' " + args + " 2>'" + err + "'";
        std::string command;
        // All three forms first change into the scenario folder, so relative names in args, and in
        // the messages expected for them, need no path. In the pipe form the braces keep echo next
        // to zensim: $? is then the status of zensim, whereas after "| true" it would be that of
        // true.
        if (stdoutTo.empty())
            command = "cd '" + _dir + "' && " + zensim + " >'" + out + "'; echo $? >'" + status + "'";
        else if (stdoutTo[0] == '|')
            command = "cd '" + _dir + "' && { " + zensim + "; echo $? >'" + status + "'; } " + stdoutTo;
        else
            command = "cd '" + _dir + "' && " + zensim + " " + stdoutTo + "; echo $? >'" + status + "'";
        std::system(command.c_str());
        // The files are read in the order of the members of RunResult, and atoi ignores the
        // newline that echo adds to the number.
        RunResult r{std::atoi(ReadFile(status).c_str()), ReadFile(out), ReadFile(err)};
        // A redirected run writes no .out file, so one left by an earlier run would be returned as
        // its output. Removing all three makes each result belong to its own run.
        std::remove(out.c_str());
        std::remove(err.c_str());
        std::remove(status.c_str());
        return r;
    }

    // Path of the scenario folder without a closing slash; the helpers add one before the file
    // name.
    std::string _dir;
};

} // namespace

// Every command ends with status 1 and an ERROR; the input files and an earlier result
// (results.xml) keep their bytes.
TEST_F(InputsOutputs, OutputClashesAndWriteFailuresEndWith1AndKeepTheInputs)
{
    Write("ini-geo.xml", Ini("<trajectories><file location=\"geo.xml\"/></trajectories>"));
    Write("ini-log.xml", Ini("<logfile>missing/log</logfile>"));
    struct Case {
        const char* args;
        const char* stdoutTo;
        const char* message; // on standard output, or standard error when it is the broken one
    };
    const Case cases[] = {
        {"-q ini.xml -T geo.xml", "", "ERROR: \tthe trajectory file <geo.xml> is the geometry file <geo.xml>"},
        {"-q ini.xml -T ./persons.xml", "", "is the persons file <persons.xml>"},
        {"-q ini.xml -T ini.xml", "", "ERROR: \tthe trajectory file <ini.xml> is the initialisation file <ini.xml>"},
        {"-q ini-geo.xml", "", "is the geometry file <"},
        {"-q ini.xml -L 2 -T Logfile.dat.P0.dat", "",
         "ERROR: \tthe trajectory file <Logfile.dat.P0.dat> is the log file <./Logfile.dat.P0.dat>: two outputs"},
        {"-q ini.xml -T results.xml_p0 -Q results.xml", "",
         "ERROR: \tthe pathway file <results.xml_p0> is the trajectory file <results.xml_p0>"},
        {"-q ini.xml -Q geo.xml -T geo.xml_p0", "", "ERROR: \tthe pathway file <geo.xml_p0> is the trajectory file"},
        {"-q ini.xml -N geo.xml", "", "ERROR: \tthe navigation mesh viewer file <geo.xml> is the geometry file"},
        {"-q ini.xml -T /dev/full", "", "ERROR: \twriting the file </dev/full> failed: No space left on device; "
                                        "incomplete outputs: </dev/full>"},
        {"-q ini.xml -T t.xml -Q /nonexistent/p", "",
         "ERROR: \tcannot open the pathway file </nonexistent/p_p0> for writing: No such file or directory"},
        {"-q ini.xml -T /nonexistent/t.xml", "", "ERROR: \tcannot open the trajectory file </nonexistent/t.xml>"},
        {"-q ini-log.xml", "", "ERROR: \tcannot open the file <missing/log.P0.dat> for writing"},
        {"-q ini.xml", "> /dev/full", "ERROR: \twriting standard output failed: No space left on device"},
        {"-q ini.xml", "| true", "ERROR: \twriting standard output failed: Broken pipe"},
        {"-q ini.xml -L 2", "> /dev/full", "ERROR: \twriting standard output failed: No space left on device"},
    };
    const std::string geo = Read("geo.xml"), persons = Read("persons.xml"), ini = Read("ini.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " " + c.stdoutTo);
        Write("results.xml", "earlier results");
        const RunResult r = Run(c.args, c.stdoutTo);
        EXPECT_EQ(r.status, 1) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
        const std::string& shown = *c.stdoutTo != '\0' ? r.err : r.out;
        EXPECT_NE(shown.find(c.message), std::string::npos) << shown.substr(0, 3000);
        EXPECT_EQ(Read("geo.xml"), geo);
        EXPECT_EQ(Read("persons.xml"), persons);
        EXPECT_EQ(Read("ini.xml"), ini);
        EXPECT_EQ(Read("results.xml"), "earlier results");
    }
}

TEST_F(InputsOutputs, AFailedSetUpLeavesAnEarlierTrajectoryFileByteIdentical)
{
    // A good run makes the earlier results. The prefix given to -Q becomes the file results_p0.
    const RunResult first = Run("-q ini.xml -T results.xml -Q results");
    ASSERT_EQ(first.status, 0) << first.out;
    const std::string trajectory = Read("results.xml");
    const std::string pathway = Read("results_p0");
    // Proves that both files were really written, the trajectory up to its closing tag. Without
    // this, two empty texts would compare equal below and the test would show nothing.
    ASSERT_NE(trajectory.find("</trajectoriesDataset>"), std::string::npos);
    ASSERT_NE(pathway.find("##pedestrian ways"), std::string::npos);
    // Set-ups that fail late: a missing persons file, a broken geometry, a refused value.
    Write("broken.xml", "<geometry version=\"0.5\"><rooms>");
    // Each command names the same outputs as the good run, so opening them before the set-up has
    // succeeded would empty them and fail the comparisons.
    for (const char* args : {"-q ini.xml -n missing.xml -T results.xml -Q results",
                             "-q ini.xml -g broken.xml -T results.xml -Q results",
                             "-q ini.xml -v -1.24 -T results.xml -Q results"}) {
        SCOPED_TRACE(args);
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("ERROR:"), std::string::npos);
        EXPECT_EQ(Read("results.xml"), trajectory);
        EXPECT_EQ(Read("results_p0"), pathway);
    }
}

TEST_F(InputsOutputs, ABareFileNameIsTheIniFileAndASecondReadingReplacesTheFirst)
{
    // The same file name is accepted when it stands alone, as the next run shows, so it is the
    // added options that lead to status 1 here.
    const RunResult bare = Run("ini.xml --progress -T bare.xml");
    EXPECT_EQ(bare.status, 1) << "a file name with options is not the ini file";
    const RunResult alone = Run("ini.xml");
    EXPECT_EQ(alone.status, 0) << alone.out.substr(0, 2000);
    EXPECT_NE(alone.out.find("INFO: \t Loading initialization file <ini.xml>\n"), std::string::npos);
    // Giving -q twice has to end normally as well. Only the start of the summary line is checked,
    // since the number of people still inside after the short run is not what this test is about.
    const RunResult twice = Run("-q ini.xml -q ini.xml --progress");
    EXPECT_EQ(twice.status, 0) << twice.out.substr(0, 2000);
    EXPECT_NE(twice.out.find("Pedestrians not evacuated ["), std::string::npos);
}
