/*
 * Starts the whole zensim program on a small scenario and checks its exit status, its messages and
 * the bytes left on disk. The fixture writes fresh geometry, persons and initialisation files into
 * a scratch folder, and Run uses that folder as the working directory, so relative names on the
 * command line and inside the XML files meet there. The tests vary the command line or swap one
 * piece of a good input text, then look for a fragment of the expected message. Table rows share
 * one folder, so what a row writes stays for the next unless the loop rewrites or removes it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/RunZensim.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"

// Whole-program tests of the inputs and outputs: no output destroys an input or an earlier
// result, every failed write ends the run with status 1, and impossible values are refused.
namespace {

// The slash at the end lets a file name be appended directly.
const std::string kData = std::string(ZEN_TEST_DATA) + "/";

using RunResult = ZensimRun; // status (-1 when ended by a signal), out, err

// A scenario in a folder of its own: a 6 m x 4 m room with one exit, three pedestrians, and an
// initialisation file ini.xml naming geo.xml and persons.xml; runs take a few simulated seconds.
class InputsOutputs : public testing::Test {
protected:
    // Gives each test its own copies, so a run that overwrites an input damages the copy and not
    // the shared test data.
    void SetUp() override
    {
        // Has to come first: Write puts its files under _dir.
        _dir = ScratchFolder("scenario");
        Write("geo.xml", ReadFile(kData + "simulation/room.xml"));
        Write("persons.xml", ReadFile(kData + "simulation/persons_three.xml"));
        Write("ini.xml", Ini(""));
    }

    // An initialisation file; extra goes into the root element, params into <parameters>.
    static std::string Ini(const std::string& extra, const std::string& params = "")
    {
        // The default end time of 4 s is added only when params brings no tmax element of its own.
        // Ini("", params) with a tmax of -3 therefore holds that one alone, and the value under
        // test is not mixed with a good one.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZENgcfm>\n  <seed>5</seed>\n"
               "  <geometry>geo.xml</geometry>\n  <person>persons.xml</person>\n" +
               extra + "\n  <parameters>\n" + (params.find("<tmax") == std::string::npos ? "    <tmax unit=\"s\">4</tmax>\n" : "") +
               params + "\n  </parameters>\n</ZENgcfm>\n";
    }

    void Write(const std::string& name, const std::string& text) const
    {
        // Binary mode keeps the bytes as given, which the later byte comparisons build on. The
        // temporary stream is closed at the end of this statement, so the file is complete before
        // a run reads it. An existing file of that name is replaced.
        std::ofstream(_dir + name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const { return ReadFile(_dir + name); }
    // F_OK asks whether the name can be reached, not whether the file may be read or written.
    bool Exists(const std::string& name) const { return access((_dir + name).c_str(), F_OK) == 0; }

    // Where a run's standard output goes.
    enum class Stdout {
        Captured, // read back into out
        Full,     // /dev/full: every write fails
        Closed,   // a pipe nobody reads any more
    };

    // Runs zensim with args (shell words) in the scenario folder.
    RunResult Run(const std::string& args, Stdout to = Stdout::Captured) const
    {
        // The two streams are kept apart because some cases break standard output, and the message
        // then has to be found on standard error alone. Captured sets neither the device nor the
        // closed pipe, so the launcher's ordinary capture applies.
        RunOptions options;
        options.cwd = _dir;
        options.separate = true;
        options.stdoutFile = to == Stdout::Full ? "/dev/full" : "";
        options.closedStdout = to == Stdout::Closed;
        return RunZensim(args, options);
    }

    std::string _dir; // the scenario folder, ending in '/'
};

} // namespace

// Every command ends with status 1 and an ERROR; the input files and an earlier result
// (results.xml) keep their bytes.
TEST_F(InputsOutputs, OutputClashesAndWriteFailuresEndWith1AndKeepTheInputs)
{
    // Here the clash comes from the initialisation file instead of -T, so the check has to cover
    // names from both sources. The log of the second file lies in a folder that does not exist, so
    // opening it fails.
    Write("ini-geo.xml", Ini("<trajectories><file location=\"geo.xml\"/></trajectories>"));
    Write("ini-log.xml", Ini("<logfile>missing/log</logfile>"));
    // A pathway file on a full device.
    ASSERT_EQ(symlink("/dev/full", (_dir + "full_p0").c_str()), 0);
    // One run: its arguments, the state of its standard output and a fragment its error has to
    // contain.
    struct Case {
        const char* args;
        Stdout stdoutTo;
        const char* message; // on standard output, or standard error when it is the broken one
    };
    // The value of -Q is a stem to which _p0 is added: -Q results.xml collides with -T
    // results.xml_p0, and -Q full reaches the device through the link full_p0. Some rows spell the
    // same file in two ways, such as ./persons.xml and persons.xml, or Logfile.dat.P0.dat with and
    // without ./ in front, so comparing the names as plain text would miss those clashes.
    const Case cases[] = {
        {"-q ini.xml -T geo.xml", Stdout::Captured, "ERROR: \tthe trajectory file <geo.xml> is the geometry file <geo.xml>"},
        {"-q ini.xml -T ./persons.xml", Stdout::Captured, "is the persons file <persons.xml>"},
        {"-q ini.xml -T ini.xml", Stdout::Captured, "ERROR: \tthe trajectory file <ini.xml> is the initialisation file <ini.xml>"},
        {"-q ini-geo.xml", Stdout::Captured, "is the geometry file <"},
        {"-q ini.xml -L 2 -T Logfile.dat.P0.dat", Stdout::Captured,
         "ERROR: \tthe trajectory file <Logfile.dat.P0.dat> is the log file <./Logfile.dat.P0.dat>: two outputs"},
        {"-q ini.xml -T results.xml_p0 -Q results.xml", Stdout::Captured,
         "ERROR: \tthe pathway file <results.xml_p0> is the trajectory file <results.xml_p0>"},
        {"-q ini.xml -Q geo.xml -T geo.xml_p0", Stdout::Captured, "ERROR: \tthe pathway file <geo.xml_p0> is the trajectory file"},
        {"-q ini.xml -N geo.xml", Stdout::Captured, "ERROR: \tthe navigation mesh viewer file <geo.xml> is the geometry file"},
        {"-q ini.xml -T /dev/full", Stdout::Captured, "ERROR: \twriting the file </dev/full> failed: No space left on device; "
                                        "incomplete outputs: </dev/full>"},
        {"-q ini.xml -Q full", Stdout::Captured, "ERROR: \twriting the file <full_p0> failed: No space left on device"},
        {"-q ini.xml -T t.xml -Q /nonexistent/p", Stdout::Captured,
         "ERROR: \tcannot open the pathway file </nonexistent/p_p0> for writing: No such file or directory"},
        {"-q ini.xml -T /nonexistent/t.xml", Stdout::Captured, "ERROR: \tcannot open the trajectory file </nonexistent/t.xml>"},
        {"-q ini-log.xml", Stdout::Captured, "ERROR: \tcannot open the file <missing/log.P0.dat> for writing"},
        {"-q ini.xml", Stdout::Full, "ERROR: \twriting standard output failed: No space left on device"},
        // More than a pipe holds (about 350 kB), so the writer meets the closed end whatever the timing.
        {"-q ini.xml -d 0.001", Stdout::Closed, "ERROR: \twriting standard output failed: Broken pipe"},
        {"-q ini.xml -L 2", Stdout::Full, "ERROR: \twriting standard output failed: No space left on device"},
    };
    // Taken once before the loop, so damage done by an earlier row also shows in the later ones.
    const std::string geo = Read("geo.xml"), persons = Read("persons.xml"), ini = Read("ini.xml");
    for (const Case& c : cases) {
        // The destination is printed as its enum number: 0 for Captured, 1 for Full, 2 for Closed.
        // Rows with the same arguments stay distinguishable in a failure message.
        SCOPED_TRACE(std::string(c.args) + " stdout " + std::to_string(static_cast<int>(c.stdoutTo)));
        // Written again for each row, so every run starts with an earlier result in place, even if
        // the row before spoiled it.
        Write("results.xml", "earlier results");
        const RunResult r = Run(c.args, c.stdoutTo);
        // On a failure the last 2000 characters are shown, since the reason for the end tends to
        // stand there. With 5000 characters the text starts at 3000; shorter output is shown
        // whole.
        EXPECT_EQ(r.status, 1) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
        // A broken standard output cannot carry its own error message, so Full and Closed are
        // judged by standard error.
        const std::string& shown = c.stdoutTo != Stdout::Captured ? r.err : r.out;
        EXPECT_NE(shown.find(c.message), std::string::npos) << shown.substr(0, 3000);
        EXPECT_EQ(Read("geo.xml"), geo);
        EXPECT_EQ(Read("persons.xml"), persons);
        EXPECT_EQ(Read("ini.xml"), ini);
        // Holds for rows that name results.xml only as a stem, too: -Q results.xml must touch
        // results.xml_p0 at most.
        EXPECT_EQ(Read("results.xml"), "earlier results");
    }
}

// A good run first produces a trajectory and a pathway file; then runs that name the same two
// outputs fail during set-up. Unchanged bytes show that the outputs are not opened for writing
// until the set-up has succeeded, because opening them would already empty them.
TEST_F(InputsOutputs, AFailedSetUpLeavesAnEarlierTrajectoryFileByteIdentical)
{
    // The stem results gives the pathway file results_p0 that is read below. ASSERT stops the test
    // here on failure, since the comparisons need a real result to start from.
    const RunResult first = Run("-q ini.xml -T results.xml -Q results");
    ASSERT_EQ(first.status, 0) << first.out;
    const std::string trajectory = Read("results.xml");
    const std::string pathway = Read("results_p0");
    // Makes sure that the files have real content: two empty files would also compare as equal
    // later. The closing tag shows that the trajectory was written to its end.
    ASSERT_NE(trajectory.find("</trajectoriesDataset>"), std::string::npos);
    ASSERT_NE(pathway.find("##pedestrian ways"), std::string::npos);
    // Set-ups that fail late: a missing persons file, a broken geometry, a refused value.
    Write("broken.xml", "<geometry version=\"0.5\"><rooms>");
    // Each row spoils one thing on top of the good ini.xml: -n names another persons file, -g
    // another geometry and -v another desired speed.
    for (const char* args : {"-q ini.xml -n missing.xml -T results.xml -Q results",
                             "-q ini.xml -g broken.xml -T results.xml -Q results",
                             "-q ini.xml -v -1.24 -T results.xml -Q results"}) {
        SCOPED_TRACE(args);
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("ERROR:"), std::string::npos);
        // Compared with the first run in every pass, so a partial overwrite shows as well as a
        // lost file.
        EXPECT_EQ(Read("results.xml"), trajectory);
        EXPECT_EQ(Read("results_p0"), pathway);
    }
}

// Three readings of the same file: as a bare name followed by options, which is refused, as the
// only argument, which is accepted, and twice through -q. persons.xml holds a router with id 1, so
// routers kept from the first reading would make that id a duplicate in the second.
TEST_F(InputsOutputs, ABareFileNameIsTheIniFileAndASecondReadingReplacesTheFirst)
{
    const RunResult bare = Run("ini.xml --progress -T bare.xml");
    EXPECT_EQ(bare.status, 1) << "a file name with options is not the ini file";
    const RunResult alone = Run("ini.xml");
    EXPECT_EQ(alone.status, 0) << alone.out.substr(0, 2000);
    // Status 0 alone would not prove that the bare name was taken as the initialisation file; this
    // line names the file that was loaded.
    EXPECT_NE(alone.out.find("INFO: \t Loading initialization file <ini.xml>\n"), std::string::npos);
    const RunResult twice = Run("-q ini.xml -q ini.xml --progress");
    EXPECT_EQ(twice.status, 0) << twice.out.substr(0, 2000);
    // The progress text shows that the run got past both readings and into the simulation.
    EXPECT_NE(twice.out.find("Pedestrians not evacuated ["), std::string::npos);
}

namespace {

// text with the first occurrence of what replaced by with (which must be there).
std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    // Only the first match changes, so what has to be long enough to pick out the right place; its
    // white space has to match the fixture exactly.
    const size_t at = text.find(what);
    // ADD_FAILURE marks the test as failed but goes on, which a function returning a value needs:
    // the ASSERT macros return without one. The text then comes back unchanged.
    if (at == std::string::npos)
        ADD_FAILURE() << "no <" << what << "> in the fixture";
    else
        text.replace(at, what.size(), with);
    return text;
}

} // namespace

// Every impossible value ends the run with status 1 and an ERROR naming it, before any output
// is written.
TEST_F(InputsOutputs, ImpossibleValuesAreRefusedWithTheirRange)
{
    // Good texts from which the broken variants are made; the files themselves stay as they are.
    const std::string geo = Read("geo.xml");
    const std::string persons = Read("persons.xml");
    // A closed room: the exit does not take part in the outline.
    const std::string closed = Replaced(geo, "<vertex px=\"6\" py=\"1.5\"/>\n        </polygon>",
                                        "<vertex px=\"6\" py=\"1.5\"/>\n          <vertex px=\"6\" py=\"2.5\"/>\n"
                                        "        </polygon>");
    // A square room of 2 m by 2 m from x to x + 2, with the first vertex repeated to close it.
    // With x = 10 it spans 10 to 12, clear of the 6 m wide room 0, so only the caption can clash;
    // with x = 5 it spans 5 to 7 and overlaps room 0 by 1 m.
    const auto room = [](int id, const std::string& caption, double x) {
        return "<room id=\"" + std::to_string(id) + "\" caption=\"" + caption + "\"><subroom id=\"0\"><polygon>" +
               "<vertex px=\"" + std::to_string(x) + "\" py=\"0\"/><vertex px=\"" + std::to_string(x + 2) +
               "\" py=\"0\"/><vertex px=\"" + std::to_string(x + 2) + "\" py=\"2\"/><vertex px=\"" +
               std::to_string(x) + "\" py=\"2\"/><vertex px=\"" + std::to_string(x) + "\" py=\"0\"/>" +
               "</polygon></subroom></room>\n";
    };
    // The closed room with its exit moved to other vertices.
    const auto exitAt = [&closed](const std::string& vertices) {
        // The outline of closed holds the same two vertices, but the indentation and the closing
        // transition tag make this match the exit alone. Because the outline has no gap, moving
        // the exit does not open the room, and the run fails for the exit itself.
        return Replaced(closed, "<vertex px=\"6\" py=\"1.5\"/>\n      <vertex px=\"6\" py=\"2.5\"/>\n    </transition>",
                        vertices + "</transition>");
    };
    // Wraps one help line into a complete routing file.
    const auto routing = [](const std::string& hline) {
        return "<routing version=\"0.5\"><Hlines>" + hline + "</Hlines></routing>";
    };
    // The line is always assigned to subroom 0 of room 0, so the rows differ only in id and
    // vertices.
    const auto hline = [](int id, const std::string& vertices) {
        return "<Hline id=\"" + std::to_string(id) + "\" room_id=\"0\" subroom_id=\"0\">" + vertices + "</Hline>";
    };
    // A row may bring its own input file; the other files it refers to have to be in the folder
    // before the loop starts.
    struct Case {
        std::string args;
        std::string file; // written before the run (name), empty: none
        std::string text;
        const char* message;
    };
    const std::vector<Case> cases = {
        // Options.
        {"-q ini.xml -v -1.24", "", "", "the desired speed mu <-1.24> of option -v/--v0mu is out of range: it has to be above 0 and at most 10 [m/s]"},
        {"-q ini.xml -v 1e6", "", "", "the desired speed mu <1e6> of option -v/--v0mu is out of range"},
        {"-q ini.xml -v fast", "", "", "the desired speed mu <fast> of option -v/--v0mu is not a number"},
        {"-q ini.xml -V -1", "", "", "the desired speed sigma <-1> of option -V/--v0sigma is out of range: it has to be 0 or more"},
        {"-q ini.xml -V 2", "", "", "the desired speed sigma <2> has to be below its mu <1.24>"},
        {"-q ini.xml -x 1e6", "", "", "the pedestrian force strength nu <1e6> of option -x/--nuped is out of range: it has to be 0 or more and at most 1"},
        {"-q ini.xml -X -1", "", "", "the wall force strength nu <-1> of option -X/--nuwall is out of range"},
        {"-q ini.xml -d 5", "", "", "the time step dt <5> s has to be at most the shortest reaction time tau (mu - sigma = 0.499 s)"},
        {"-q ini.xml -y 0.5", "", "", "the minimal second axis b_min (mu + sigma = 0.501 m) has to be at most the maximal second axis b_max"},
        {"-q ini.xml -z 0", "", "", "the minimal first axis a_min mu <0> of option -z/--aminmu is out of range: it has to be above 0 [m]"},
        {"-q ini.xml -l -1", "", "", "the linked cell size <-1> of option -l/--linkedcells is out of range: it has to be above 0 [m]"},
        {"-q ini.xml -t inf", "", "", "ERROR: \tin ArgumentParser::ParseArgs() tmax <inf> is not a finite decimal number!!!"},
        {"-q ini.xml -D nan", "", "", "the frame rate <nan> of option -D/--fps is not a number: it has to be above 0 [frames per second]"},
        {"-q ini.xml -D -1", "", "", "the frame rate <-1> of option -D/--fps is out of range"},
        {"-q ini.xml -D 0", "", "", "the frame rate <0> of option -D/--fps is out of range"},
        {"-q ini.xml -f 0.15", "", "", "the pedestrian force cut-off distance <0.15> m has to be above twice its interpolation width <0.1> m"},
        {"-q ini.xml -L 3", "", "", "ERROR: \tthe log option <3> has to be 0, 1 (standard output) or 2 (file)"},
        {"-q ini.xml -s 2", "", "", "ERROR: \tthe solver verlet (2) is not available: only euler (1) can run"},
        {"-q ini.xml -s 3", "", "", "ERROR: \tthe solver leapfrog (3) is not available"},
        {"-q ini.xml -t 10 20", "", "", "ERROR: \tin ArgumentParser::ParseArgs() unexpected argument <20>!!!"},
        {"-q ini.xml bogus.xml", "", "", "unexpected argument <bogus.xml>"},
        {"-q ini.xml -R 1", "", "", "the router id <1> from option -R is already used by a router from file <"},
        // Initialisation file.
        {"-q bad.xml", "bad.xml", Ini("", "<tmax unit=\"s\">-3</tmax>"), "the maximal time <-3> of <tmax> in file <bad.xml> is out of range: it has to be above 0 [s]"},
        {"-q bad.xml", "bad.xml", Ini("", "<tmax unit=\"s\">ten</tmax>"), "the maximal time <ten> of <tmax> in file <bad.xml> is not a number"},
        {"-q bad.xml", "bad.xml", Ini("", "<tmax unit=\"d\">1</tmax>"), "<tmax> in file <bad.xml>: unknown unit <d>: it has to be s, min or h"},
        {"-q bad.xml", "bad.xml", Ini("<trajectories fps=\"eight\"/>"), "the frame rate <eight> of <trajectories fps> in file <bad.xml> is not a number"},
        {"-q bad.xml", "bad.xml", Ini("<trajectories format=\"json\"/>"), "<trajectories> in file <bad.xml>: unknown format <json>"},
        {"-q bad.xml", "bad.xml", Replaced(Ini(""), "<seed>5", "<seed>abc"), "the seed <abc> of <seed> in file <bad.xml> is not a whole number"},
        {"-q bad.xml", "bad.xml", Ini("", "<tau mu=\"0\" sigma=\"0\"/>"), "mu <0> of <tau> in file <bad.xml> is out of range: it has to be above 0 [s]"},
        {"-q bad.xml", "bad.xml", Ini("", "<solver>verlet</solver>"), "the solver verlet (2) is not available"},
        {"-q bad.xml", "bad.xml", Ini("", "<force_wall nu=\"2\" dist_max=\"3\" disteff_max=\"2\" interpolation_width=\"0.1\"/>"), "nu <2> of <force_wall> in file <bad.xml> is out of range"},
        {"-q bad.xml", "bad.xml", Ini("", "<linkedcells enabled=\"true\" cell_size=\"0\"/>"), "the linked cell size <0> of <linkedcells cell_size> in file <bad.xml> is out of range"},
        // Geometry file.
        {"-q ini.xml -g bad.xml", "bad.xml", exitAt("<vertex px=\"0\" py=\"2\"/><vertex px=\"0\" py=\"2\"/>"), "geometry file <bad.xml>: transition 0 has no length"},
        {"-q ini.xml -g bad.xml", "bad.xml", exitAt("<vertex px=\"3\" py=\"1\"/><vertex px=\"3\" py=\"2\"/>"), "geometry file <bad.xml>: transition 0 is not on the outline of subroom 0 of room 0"},
        {"-q ini.xml -g bad.xml", "bad.xml", Replaced(geo, "</rooms>", room(1, "room", 10) + "</rooms>"), "geometry file <bad.xml>: rooms 0 and 1 are both captioned <room>"},
        {"-q ini.xml -g bad.xml", "bad.xml", Replaced(geo, "</rooms>", room(1, "other", 5) + "</rooms>"), "geometry file <bad.xml>: subroom 0 of room 0 and subroom 0 of room 1 overlap"},
        {"-q ini.xml -g bad.xml", "bad.xml", Replaced(geo, "</subroom>", "<obstacle id=\"3\" caption=\"pillar\" closed=\"1\"><polygon><vertex px=\"20\" py=\"20\"/><vertex px=\"21\" py=\"20\"/><vertex px=\"21\" py=\"21\"/><vertex px=\"20\" py=\"20\"/></polygon></obstacle></subroom>"), "geometry file <bad.xml>: obstacle 3 <pillar> is not inside subroom 0 of room 0"},
        {"-q ini.xml -g bad.xml", "bad.xml", Replaced(geo, "px=\"0\" py=\"4\"", "px=\"ten\" py=\"4\""), "ERROR: \telement 'vertex' in line 10: px [ten] and py [4] must be finite numbers"},
        // Traffic file.
        {"-q ini-t.xml", "t.xml", "<traffic version=\"0.5\"><doors><door trans_id=\"abc\" state=\"close\"/></doors></traffic>", "ERROR: \t<door> in line 1: the attribute 'trans_id' <abc> is not a whole number"},
        {"-q ini-t.xml", "t.xml", "<traffic version=\"0.5\"><rooms><room room_id=\"x\" state=\"good\"/></rooms></traffic>", "ERROR: \t<room> in line 1: the attribute 'room_id' <x> is not a finite decimal number"},
        // Routing file: see helpLines below.
        // Persons file.
        {"-q bad.xml", "bad.xml", Replaced(Ini(""), "persons.xml", "p2.xml"), "the router id <1> from file <p2.xml> is already used by a router from file <p2.xml>"},
    };
    // The routing rows take their help line from this list, in order.
    const std::vector<std::pair<std::string, const char*>> helpLines = {
        {hline(9, "<vertex px=\"3\" py=\"1\"/><vertex px=\"3\" py=\"1\"/>"), "routing file <r.xml>: help line 9 has no length"},
        {hline(9, "<vertex px=\"3\" py=\"1\"/><vertex px=\"3\" py=\"9\"/>"), "routing file <r.xml>: help line 9 is not inside subroom 0 of room 0"},
        {hline(0, "<vertex px=\"3\" py=\"1\"/><vertex px=\"3\" py=\"3\"/>"), "routing file <r.xml>: help line 0 has the id of a door"},
    };
    // Needed by the traffic rows, which write only t.xml and reach it through this file.
    Write("ini-t.xml", Ini("<traffic>t.xml</traffic>"));
    // persons.xml already has a router with id 1; the added one makes the id occur twice within a
    // single file.
    Write("p2.xml", Replaced(persons, "</routers>", "<router id=\"1\" method=\"dummy\"/></routers>"));
    const std::string ini = Read("ini.xml");
    for (const Case& c : cases) {
        // The message is part of the trace because many rows share the same arguments, such as -q
        // bad.xml.
        SCOPED_TRACE(c.args + " (" + c.message + ")");
        // Without this, a file left by an earlier row would be blamed on the current one. On most
        // passes there is nothing to remove, and the result is ignored.
        std::remove((_dir + "results.xml").c_str());
        if (!c.file.empty())
            Write(c.file, c.text);
        // Each run asks for a trajectory file, so its absence afterwards shows that the refusal
        // came before the outputs were opened.
        const RunResult r = Run(c.args + " -T results.xml");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out.substr(0, 4000);
        // Checked separately since many of the fragments leave out the prefix.
        EXPECT_NE(r.out.find("ERROR: \t"), std::string::npos);
        EXPECT_FALSE(Exists("results.xml")) << "an output was opened";
    }
    // Replaces the bad.xml of the last table row with a good initialisation file, so only the help
    // line in r.xml can be refused.
    Write("bad.xml", Ini("<routing>r.xml</routing>"));
    // The first line runs from (3, 1) to the same point; the second ends at y = 9 in a room 4 m
    // deep; the third lies inside but carries id 0, which the exit already has.
    for (const auto& h : helpLines) {
        SCOPED_TRACE(h.first);
        Write("r.xml", routing(h.first));
        const RunResult r = Run("-q bad.xml -T results.xml");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(h.second), std::string::npos) << r.out.substr(0, 4000);
        EXPECT_FALSE(Exists("results.xml"));
    }
    // Persons files, each read through an initialisation file (which reads its routers).
    const std::string dist = "<dist room_caption=\"room\" number=\"3\"/>";
    // Each text is the good persons file with one change: either its dist element is swapped, or
    // person elements are put in right after the distribution. Goal 7 is refused because no exit
    // has that id, and a startX alone is refused because a position needs both coordinates.
    const std::vector<std::pair<std::string, const char*>> personsFiles = {
        {Replaced(persons, dist, "<dist room_caption=\"room\" number=\"-5\"/>"),
         "the number of pedestrians <-5> of <dist room_caption=\"room\"> in file <p3.xml> is out of range"},
        {Replaced(persons, dist, "<dist room_caption=\"hall\" number=\"3\"/>"),
         "ERROR: \tno room of the geometry is captioned <hall>"},
        {Replaced(persons, "</distribution>", "</distribution><person id=\"2\" wishVelo=\"-2\"/>"),
         "the desired speed wishVelo <-2> of <person id=\"2\"> in file <p3.xml> is out of range: it has to be "
         "above 0 and at most 10 [m/s]"},
        {Replaced(persons, "</distribution>", "</distribution><person id=\"2\" height=\"-5\"/>"),
         "the height <-5> of <person id=\"2\"> in file <p3.xml> is out of range: it has to be above 0"},
        {Replaced(persons, "</distribution>", "</distribution><person id=\"2\" startX=\"3\"/>"),
         "<person id=\"2\"> in file <p3.xml>: a start position needs both startX and startY, only startX"},
        {Replaced(persons, "</distribution>", "</distribution><person id=\"2\"/><person id=\"2\" age=\"30\"/>"),
         "<person> in file <p3.xml>: a second element for the person id <2>: person ids have to be unique"},
        {Replaced(persons, "</distribution>", "</distribution><person id=\"2\" goal=\"7\"/>"),
         "persons file <p3.xml>: the goal <7> of pedestrian 2 is not an exit"},
    };
    // Stays the same through the loop; only the p3.xml it names changes.
    Write("bad3.xml", Replaced(Ini(""), "persons.xml", "p3.xml"));
    for (const auto& p : personsFiles) {
        // The message identifies the row better than p.first, which is a whole file.
        SCOPED_TRACE(p.second);
        Write("p3.xml", p.first);
        const RunResult r = Run("-q bad3.xml -T results.xml");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(p.second), std::string::npos) << r.out.substr(0, 4000);
        EXPECT_FALSE(Exists("results.xml"));
    }
    // Closes the test over all its runs: none of them may have written to the initialisation file.
    EXPECT_EQ(Read("ini.xml"), ini);
}
