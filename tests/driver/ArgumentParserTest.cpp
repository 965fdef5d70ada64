/*
 * Pins down what ArgumentParser takes from command-line words and from initialisation files: the
 * field values, the log lines and the messages for refused input. Parsed makes a parser on
 * TestContext() and feeds it through ParseWords, which lays the words out as argc and argv; the
 * tests then compare getters. The tests on generated files share a fixture that writes them into a
 * scratch folder and clears the common log first, because Logged searches everything kept there.
 * Messages given to EXPECT_FATAL are regular expressions, while texts looked up in TheTestLog()
 * are compared literally.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/FatalError.h"
#include "common/Scratch.h"
#include "common/ExpectFatal.h"
#include "common/TestFiles.h"
#include "common/TestLog.h"
#include "base/FatalError.h"
#include "driver/ArgumentParser.h"

namespace {

using Routers = std::vector<std::pair<int, RoutingStrategy>>;

// Runs ParseArgs on the given words; the program name is put in front.
void ParseWords(ArgumentParser& parser, const std::vector<std::string>& words)
{
    // argv will point into these strings, so the vector has to be complete before the first
    // pointer is taken and must outlive the ParseArgs call.
    std::vector<std::string> storage{"zensim"};
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> argv;
    // By reference, since a copy would leave the pointer dangling after each round. &s[0] is
    // writable and null-terminated even for an empty word, which cases such as -p with "" need.
    for (std::string& s : storage)
        argv.push_back(&s[0]);
    // By C convention a null pointer follows the last argument; argc does not count it.
    argv.push_back(nullptr);
    parser.ParseArgs(static_cast<int>(storage.size()), argv.data());
}

ArgumentParser Parsed(const std::vector<std::string>& words)
{
    // A new parser for every call, so no option carries over from one expectation to the next.
    // Returning it by value lets a test parse and read a getter in one expression.
    ArgumentParser parser{TestContext()};
    ParseWords(parser, words);
    return parser;
}

// The tests below compare against the values written in this data file (seed 42, routers 7, 3 and
// 9 and so on), so the file and the expectations have to change together.
const std::string FULL_INI = std::string(ZEN_TEST_DATA) + "/ini/full/ini.xml";

} // namespace

TEST(ArgumentParser, DefaultsOfEveryField)
{
    // Constructed but not parsed: ParseArgs without words would read ini.xml from the current
    // folder and could change the fields.
    const ArgumentParser p{TestContext()};
    EXPECT_EQ(p.GetRoutingFile(), "");
    EXPECT_EQ(p.GetTrafficFile(), "");
    EXPECT_EQ(p.GetPersonsFilename(), "inputfiles/persons.xml");
    EXPECT_EQ(p.GetGeometryFilename(), "inputfiles/geo.xml");
    EXPECT_EQ(p.GetPathwayFile(), "");
    EXPECT_EQ(p.GetHostname(), "localhost");
    EXPECT_EQ(p.GetTrajectoriesFile(), "");
    EXPECT_EQ(p.GetErrorLogFile(), "./Logfile.dat");
    EXPECT_EQ(p.GetNavigationMesh(), "");
    // EXPECT_EQ compares doubles exactly, here and below, so a default has to be the very same
    // double as the literal.
    EXPECT_EQ(p.GetTmax(), 500.0);
    EXPECT_EQ(p.Getdt(), 0.01);
    EXPECT_EQ(p.Getfps(), 1.0);
    EXPECT_FALSE(p.GetLinkedCells());
    // The cell size is set although linked cells are off: a bare -linkedcells switches them on and
    // keeps this value.
    EXPECT_EQ(p.GetLinkedCellSize(), 2.2);
    EXPECT_EQ(p.GetV0Mu(), 1.24);
    EXPECT_EQ(p.GetV0Sigma(), 0.26);
    EXPECT_EQ(p.GetBmaxMu(), 0.25);
    EXPECT_EQ(p.GetBmaxSigma(), 0.001);
    EXPECT_EQ(p.GetBminMu(), 0.2);
    EXPECT_EQ(p.GetBminSigma(), 0.001);
    EXPECT_EQ(p.GetAtauMu(), 0.53);
    EXPECT_EQ(p.GetAtauSigma(), 0.001);
    EXPECT_EQ(p.GetAminMu(), 0.18);
    EXPECT_EQ(p.GetAminSigma(), 0.001);
    EXPECT_EQ(p.GetTauMu(), 0.5);
    EXPECT_EQ(p.GetTauSigma(), 0.001);
    EXPECT_EQ(p.GetNuPed(), 0.4);
    EXPECT_EQ(p.GetNuWall(), 0.2);
    EXPECT_EQ(p.GetIntPWidthPed(), 0.1);
    EXPECT_EQ(p.GetIntPWidthWall(), 0.1);
    EXPECT_EQ(p.GetMaxFPed(), 3.0);
    EXPECT_EQ(p.GetMaxFWall(), 3.0);
    EXPECT_EQ(p.GetDistEffMaxPed(), 2.0);
    EXPECT_EQ(p.GetDistEffMaxWall(), 2.0);
    EXPECT_EQ(p.GetSeed(), 0);
    EXPECT_EQ(p.GetSolver(), 1);
    EXPECT_EQ(p.GetExitStrategy(), 2);
    EXPECT_EQ(p.GetLog(), 0);
    // -1 lies outside the accepted ports 1 to 65535 and so can stand for no port given.
    EXPECT_EQ(p.GetPort(), -1);
    EXPECT_EQ(p.GetMaxOpenMPThreads(), 0);
    EXPECT_EQ(p.GetFileFormat(), FORMAT_XML_PLAIN);
    EXPECT_TRUE(p.GetRoutingStrategy().empty());
    EXPECT_FALSE(p.GetProgress());
}

// Every option in its short and its long form (one or two dashes) reaches its own field.
TEST(ArgumentParser, EveryOptionSetsItsField)
{
    using Getter = std::function<double(const ArgumentParser&)>;
    // One row per option. The getter returns double, so whole-number fields fit the same table;
    // the small numbers used convert exactly.
    struct Case {
        const char* shortName;
        const char* longName;
        Getter get;
        // Rows that leave it out use 1. With 0.25 the option gets 0.75, 0.5 and 0.25, all exact in
        // binary, so the comparison needs no tolerance.
        double unit = 1; // the values 3, 2 and 1 are given in this unit
    };
    const std::vector<Case> cases = {
        {"-t", "tmax", [](const ArgumentParser& p) { return p.GetTmax(); }},
        {"-d", "dt", [](const ArgumentParser& p) { return p.Getdt(); }},
        {"-D", "fps", [](const ArgumentParser& p) { return p.Getfps(); }},
        {"-v", "v0mu", [](const ArgumentParser& p) { return p.GetV0Mu(); }},
        {"-V", "v0sigma", [](const ArgumentParser& p) { return p.GetV0Sigma(); }},
        {"-a", "ataumu", [](const ArgumentParser& p) { return p.GetAtauMu(); }},
        {"-A", "atausigma", [](const ArgumentParser& p) { return p.GetAtauSigma(); }},
        {"-z", "aminmu", [](const ArgumentParser& p) { return p.GetAminMu(); }},
        {"-Z", "aminsigma", [](const ArgumentParser& p) { return p.GetAminSigma(); }},
        {"-b", "bmaxmu", [](const ArgumentParser& p) { return p.GetBmaxMu(); }},
        {"-B", "bmaxsigma", [](const ArgumentParser& p) { return p.GetBmaxSigma(); }},
        {"-y", "bminmu", [](const ArgumentParser& p) { return p.GetBminMu(); }},
        {"-Y", "bminsigma", [](const ArgumentParser& p) { return p.GetBminSigma(); }},
        {"-x", "nuped", [](const ArgumentParser& p) { return p.GetNuPed(); }, 0.25},
        {"-X", "nuwall", [](const ArgumentParser& p) { return p.GetNuWall(); }, 0.25},
        {"-i", "intpwidthped", [](const ArgumentParser& p) { return p.GetIntPWidthPed(); }},
        {"-I", "intpwidthwall", [](const ArgumentParser& p) { return p.GetIntPWidthWall(); }},
        {"-m", "maxfped", [](const ArgumentParser& p) { return p.GetMaxFPed(); }},
        {"-M", "maxfwall", [](const ArgumentParser& p) { return p.GetMaxFWall(); }},
        {"-f", "disteffmaxped", [](const ArgumentParser& p) { return p.GetDistEffMaxPed(); }},
        {"-F", "disteffmaxwall", [](const ArgumentParser& p) { return p.GetDistEffMaxWall(); }},
        {"-c", "taumu", [](const ArgumentParser& p) { return p.GetTauMu(); }},
        {"-C", "tausigma", [](const ArgumentParser& p) { return p.GetTauSigma(); }},
        {"-s", "solver", [](const ArgumentParser& p) { return p.GetSolver(); }},
        {"-e", "exitstrategy", [](const ArgumentParser& p) { return p.GetExitStrategy(); }},
        {"-L", "log", [](const ArgumentParser& p) { return p.GetLog(); }},
    };
    // A new option with a numeric value needs only a row in the table; the trace names the row
    // that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.longName);
        // Shortest form ("3", "0.75"): the whole-number options take no fraction.
        const auto value = [&c](int n) {
            // The stream prints 3 * 1 as 3 and 3 * 0.25 as 0.75, without trailing zeros.
            std::ostringstream text;
            text << n * c.unit;
            return text.str();
        };
        // Each spelling carries a different number, so a form that is ignored cannot pass on the
        // value of another. 3, 2 and 1 also fit the narrowest range in the table, that of the
        // solver, which refuses 0 and 4.
        EXPECT_EQ(c.get(Parsed({c.shortName, value(3)})), 3 * c.unit);
        EXPECT_EQ(c.get(Parsed({std::string("--") + c.longName, value(2)})), 2 * c.unit);
        EXPECT_EQ(c.get(Parsed({std::string("-") + c.longName + "=" + value(1)})), 1 * c.unit);
    }

    using TextGetter = std::function<std::string(const ArgumentParser&)>;
    // Options that take text. One and the same word serves them all, the host name included; it
    // equals none of the defaults, so a word that went astray shows up as a mismatch.
    const std::vector<std::pair<std::vector<std::string>, TextGetter>> texts = {
        {{"-n", "p.xml"}, [](const ArgumentParser& p) { return p.GetPersonsFilename(); }},
        {{"-number", "p.xml"}, [](const ArgumentParser& p) { return p.GetPersonsFilename(); }},
        {{"-g", "p.xml"}, [](const ArgumentParser& p) { return p.GetGeometryFilename(); }},
        {{"--geometry=p.xml"}, [](const ArgumentParser& p) { return p.GetGeometryFilename(); }},
        {{"-Q", "p.xml"}, [](const ArgumentParser& p) { return p.GetPathwayFile(); }},
        {{"-pathway", "p.xml"}, [](const ArgumentParser& p) { return p.GetPathwayFile(); }},
        {{"-T", "p.xml"}, [](const ArgumentParser& p) { return p.GetTrajectoriesFile(); }},
        {{"--output-file", "p.xml"}, [](const ArgumentParser& p) { return p.GetTrajectoriesFile(); }},
        {{"-O", "p.xml"}, [](const ArgumentParser& p) { return p.GetHostname(); }},
        {{"-streaming-ip", "p.xml"}, [](const ArgumentParser& p) { return p.GetHostname(); }},
        {{"-N", "p.xml"}, [](const ArgumentParser& p) { return p.GetNavigationMesh(); }},
        {{"--generate-mesh", "p.xml"}, [](const ArgumentParser& p) { return p.GetNavigationMesh(); }},
    };
    // The trace shows the first word, which carries the option name in every row.
    for (const auto& t : texts) {
        SCOPED_TRACE(t.first[0]);
        EXPECT_EQ(t.second(Parsed(t.first)), "p.xml");
    }
}

TEST(ArgumentParser, NumbersAreReadAsAWhole)
{
    // Accepted forms first: plain whole numbers, decimals and an exponent, detached or attached
    // with an equals sign.
    EXPECT_EQ(Parsed({"-p", "3"}).GetMaxOpenMPThreads(), 3);
    EXPECT_EQ(Parsed({"--maxompthreads=7"}).GetMaxOpenMPThreads(), 7);
    EXPECT_EQ(Parsed({"-v", "1.5"}).GetV0Mu(), 1.5);
    EXPECT_EQ(Parsed({"-s", "1"}).GetSolver(), 1);
    EXPECT_EQ(Parsed({"-d", "1e-3"}).Getdt(), 0.001);
    // A long option may be abbreviated to any unique prefix.
    EXPECT_EQ(Parsed({"-tm", "12"}).GetTmax(), 12.0);
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    // 99999999999 does not fit into a 32-bit int and is reported as no whole number, while 1025 is
    // read and then refused as one above the limit. 1e999 overflows a double and 1e-320 is
    // subnormal; both count as not finite decimal numbers. Since the messages are regular
    // expressions, literal parentheses are escaped.
    const std::vector<Case> cases = {
        {{"-p", "3.9"}, "the number of threads <3.9> of option -p/--maxompthreads is not a whole number"},
        {{"-p", "abc"}, "the number of threads <abc> of option -p/--maxompthreads is not a whole number"},
        {{"-p", ""}, "the number of threads <> of option -p/--maxompthreads is not a whole number"},
        {{"-p", "99999999999"}, "the number of threads <99999999999> of option -p/--maxompthreads is not a whole"},
        {{"-p", "1025"}, "the number of threads <1025> of option -p/--maxompthreads is out of range: it has to be "
                         "at most 1024"},
        {{"-v", "1.5m/s"}, "the desired speed mu <1.5m/s> of option -v/--v0mu is not a number"},
        {{"-v", "0x1"}, "the desired speed mu <0x1> of option -v/--v0mu is not a number"},
        {{"-t", "abc"}, "in ArgumentParser::ParseArgs\\(\\) tmax <abc> is not a finite decimal number"},
        {{"--tmax=nan"}, "tmax <nan> is not a finite decimal number"},
        {{"-t", "1e999"}, "tmax <1e999> is not a finite decimal number"},
        {{"-d", "inf"}, "dt <inf> is not a finite decimal number"},
        {{"-d", "1e-320"}, "dt <1e-320> is not a finite decimal number"},
        {{"-d", ""}, "dt <> is not a finite decimal number"},
        {{"-s", "2.9"}, "wrong value for solver type"},
        {{"-e", "3abc"}, "wrong value for exit strategy"},
        {{"-R", "0x1"}, "wrong value for routing strategy"},
        {{"-L", "1e0"}, "the log option <1e0> of option -L/--log is not a whole number"},
        {{"--streaming-port=8989x"}, "the streaming port <8989x> has to be between 1 and 65535"},
    };
    for (const Case& c : cases) {
        // Rows written as --name=value consist of a single word, hence the size check before the
        // second one is read.
        SCOPED_TRACE(c.words[0] + " " + (c.words.size() > 1 ? c.words[1] : ""));
        // The gap after the tab lets one prefix serve both kinds of message, those that name
        // ArgumentParser::ParseArgs() and those that start with the value.
        EXPECT_FATAL(Parsed(c.words), std::string("ERROR: \t.*") + c.message);
    }
}

TEST(ArgumentParser, RoutingPairsKeepTheirOrder)
{
    // The list holds pairs of router id and strategy. On the command line the number given is
    // both: 2 becomes id 2 with the global shortest path, 5 becomes id 5 with the dummy router.
    EXPECT_EQ(Parsed({"-R", "2", "-R", "5"}).GetRoutingStrategy(),
              (Routers{{2, ROUTING_GLOBAL_SHORTEST}, {5, ROUTING_DUMMY}}));
    // The short form and both long spellings append to the same list, so mixing them does not
    // disturb the order.
    EXPECT_EQ(Parsed({"-R", "1", "--routing=3", "-routing", "4"}).GetRoutingStrategy(),
              (Routers{{1, ROUTING_LOCAL_SHORTEST}, {3, ROUTING_QUICKEST}, {4, ROUTING_DYNAMIC}}));
}

TEST(ArgumentParser, LinkedCellForms)
{
    // Without a value the option only switches the cells on; the size stays at the default of 2.2.
    const ArgumentParser bare = Parsed({"-linkedcells"});
    EXPECT_TRUE(bare.GetLinkedCells());
    EXPECT_EQ(bare.GetLinkedCellSize(), 2.2);
    const ArgumentParser sized = Parsed({"-linkedcells=1.5"});
    EXPECT_TRUE(sized.GetLinkedCells());
    EXPECT_EQ(sized.GetLinkedCellSize(), 1.5);
    // The short form differs from the long one: it takes its value as a separate word, and -l
    // alone is refused as a wrong option.
    const ArgumentParser shortForm = Parsed({"-l", "0.8"});
    EXPECT_TRUE(shortForm.GetLinkedCells());
    EXPECT_EQ(shortForm.GetLinkedCellSize(), 0.8);
    // The optional value of the long form must be attached with "=": a detached one is a stray
    // word (see UnexpectedWordsAreRefusedWithTheHelpText).
}

TEST(ArgumentParser, StreamingPortHasOnlyALongForm)
{
    EXPECT_EQ(Parsed({"--streaming-port=8989"}).GetPort(), 8989);
    // With a single dash the long name still counts as a whole and not as a row of short options.
    EXPECT_EQ(Parsed({"-streaming-port", "8990"}).GetPort(), 8990);
}

TEST(ArgumentParser, ProgressHasOnlyALongFormWithoutValue)
{
    for (const char* word : {"--progress", "-progress", "--prog"}) {
        // The third word is an abbreviation, accepted because no other long option starts that
        // way.
        SCOPED_TRACE(word);
        EXPECT_TRUE(Parsed({word}).GetProgress());
    }
    // -p stays the short form of --maxompthreads.
    const ArgumentParser threads = Parsed({"-p", "2"});
    // Both fields are checked because the two option names share their first letter: -p has to
    // take the 2 as its value and must not be read as a shortened --progress.
    EXPECT_EQ(threads.GetMaxOpenMPThreads(), 2);
    EXPECT_FALSE(threads.GetProgress());
}

TEST(ArgumentParser, StreamingPortsOutsideTheTcpRangeAreFatal)
{
    // The two ends of the accepted range; 0 and 65536, the neighbours just outside, are among the
    // refused ports below.
    EXPECT_EQ(Parsed({"--streaming-port=1"}).GetPort(), 1);
    EXPECT_EQ(Parsed({"--streaming-port=65535"}).GetPort(), 65535);
    // Neither cut to 16 bits (70000 would stream to 4464) nor clamped.
    for (const char* port : {"0", "-1", "65536", "70000", "4294967297", "abc"}) {
        // 4294967297 is 2^32 + 1: cut to 32 bits it would turn into 1, an accepted port.
        SCOPED_TRACE(port);
        // The log is shared and keeps growing, so a message from an earlier round or test could
        // otherwise satisfy the search below.
        TheTestLog().Clear();
        // The port is a word of its own here, so -1 also shows that a value with a leading dash is
        // taken as the value and not as another option.
        EXPECT_FATAL_REPORTED(Parsed({"--streaming-port", port}));
        // A plain text search, not a regular expression, so the parentheses of ParseArgs() stand
        // unescaped. The port has to appear as it was typed.
        EXPECT_NE(TheTestLog().Text().find(std::string("ERROR: \tin ArgumentParser::ParseArgs() the streaming port <") +
                                           port + "> has to be between 1 and 65535!!!\n"),
                  std::string::npos)
            << TheTestLog().Text();
    }
}

TEST(ArgumentParser, AnyArgumentSkipsTheDefaultIniFile)
{
    TheTestLog().Clear();
    const ArgumentParser p = Parsed({"-t", "100"});
    EXPECT_EQ(p.GetTmax(), 100.0);
    EXPECT_TRUE(p.GetRoutingStrategy().empty());
    // The line that announces the default file contains its name, ini.xml, so the absence of these
    // letters shows that the file was not tried. This needs the log cleared at the start.
    EXPECT_EQ(TheTestLog().Text().find("ini"), std::string::npos);
}

TEST(ArgumentParserErrors, OptionErrorsEndWithStatus1)
{
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    // The large values are chosen to wrap into accepted ones in 32 bits: 4294967298 would become
    // 2, -4294967295 and 4294967297 would become 1. 1e-300 is tiny but still a normal double, so
    // it passes the number check and is stopped by the shortest time step; 1e-320 in
    // NumbersAreReadAsAWhole fails earlier.
    const std::vector<Case> cases = {
        {{"-t", "0"}, "tmax has to be positiv!!!"},
        {{"-t", "-5"}, "tmax has to be positiv!!!"},
        {{"-d", "0"}, "dt has to be positiv!!!"},
        {{"-dt", "-0.1"}, "dt has to be positiv!!!"},
        {{"-d", "1e-300"}, "dt <1e-300> is below the shortest time step 1e-06 s"},
        {{"-s", "0"}, "wrong value for solver type!!!"},
        {{"-s", "4"}, "wrong value for solver type!!!"},
        {{"-e", "0"}, "wrong value for exit strategy!!!"},
        {{"-e", "5"}, "wrong value for exit strategy!!!"},
        {{"-R", "0"}, "wrong value for routing strategy!!!"},
        {{"-R", "6"}, "wrong value for routing strategy!!!"},
        // Values beyond the range of int are not wrapped into an accepted one.
        {{"-e", "4294967298"}, "wrong value for exit strategy!!!"},
        {{"-s", "-4294967295"}, "wrong value for solver type!!!"},
        {{"-R", "4294967297"}, "wrong value for routing strategy!!!"},
    };
    // Every row gets its own parser through Parsed, so the order of the rows does not matter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + (c.words.size() > 1 ? c.words[1] : ""));
        // The two dots stand for the parentheses after ParseArgs, which a regular expression would
        // otherwise take as a group.
        EXPECT_FATAL(Parsed(c.words),
                    std::string("ERROR: \tin ArgumentParser::ParseArgs.. ") + c.message);
    }
}

TEST(ArgumentParserErrors, WrongOptionsPrintTheHelpTextAndEndWithStatus1)
{
    // The rows mix options that lack their value, such as -l and -t, options that take none but
    // get one, such as --help=yes, and names that are not accepted, such as --nosuchoption. The
    // outcome is the same for all: the message, then the help text.
    const std::vector<std::vector<std::string>> cases = {
        {"-P", "8989"}, {"-l"}, {"-q"}, {"-r", "1"}, {"--randomize=1"}, {"-w"}, {"--nosuchoption"},
        {"-t"}, {"--help=yes"}, {"--progress=yes"},
    };
    for (const auto& words : cases) {
        SCOPED_TRACE(words[0]);
        // The group with the explicit line end lets the match run over several lines, whatever a
        // plain dot does at a line end.
        EXPECT_FATAL(Parsed(words),
                    "wrong program options!!!\n(.|\n)*Usage: program options");
    }
}

TEST(ArgumentParserErrors, UnexpectedWordsAreRefusedWithTheHelpText)
{
    // The stray word comes after a complete option, before the first one, as a lone dash, as a
    // detached value for --linkedcells, after a router number and behind the -- that ends the
    // options.
    const std::vector<std::vector<std::string>> cases = {
        {"-t", "10", "20"}, {"bogus.xml", "-t", "10"}, {"-"}, {"--linkedcells", "0.8"},
        {"-R", "2", "global"}, {"-t", "10", "--", "x.xml"},
    };
    for (const auto& words : cases) {
        SCOPED_TRACE(words[0] + " " + words.back());
        // The pattern asks for some non-empty word in the brackets, not for a particular one, so
        // one pattern covers all rows.
        EXPECT_FATAL(Parsed(words), "ERROR: \tin ArgumentParser::ParseArgs.. unexpected argument <[^>]+>!!!\n(.|\n)*"
                                    "Usage: program options");
    }
}

TEST(ArgumentParserErrors, ARouterIdTakenTwiceIsRefused)
{
    // The message names the source of both routers, which are the same here; routers can also come
    // from a persons file.
    EXPECT_FATAL(Parsed({"-R", "2", "-R", "2"}),
                 "ERROR: \tthe router id <2> from option -R is already used by a router from option -R: "
                 "router ids have to be unique");
}

TEST(ArgumentParser, ASingleBareFileNameIsTheIniFile)
{
    ArgumentParser p{TestContext()};
    // One word without any option in front. The next checks show that it was recorded as an
    // initialisation file and also read, since seed 42 comes from its content.
    ParseWords(p, {FULL_INI});
    EXPECT_EQ(p.GetIniFiles(), std::vector<std::string>{FULL_INI});
    EXPECT_EQ(p.GetSeed(), 42);
}

TEST(ArgumentParser, AnIniFileReadAgainReplacesItsRouters)
{
    // -R routers stay; the routers of the first reading give way to those of the second.
    ArgumentParser p{TestContext()};
    // The first reading adds 7, 3 and 9, then -R adds 5. The second reading removes 7, 3 and 9
    // before adding them again, which leaves 5, 7, 3, 9. Without the removal the ids would clash.
    ParseWords(p, {"-q", FULL_INI, "-R", "5", "-q", FULL_INI});
    // Taken from a separate parser instead of being written out, so this test does not depend on
    // which routers the data file lists.
    const Routers once = Parsed({"-q", FULL_INI}).GetRoutingStrategy();
    Routers expected{{5, ROUTING_DUMMY}};
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(p.GetRoutingStrategy(), expected);
    // The list of files records each reading, so the same name stands in it twice.
    EXPECT_EQ(p.GetIniFiles(), (std::vector<std::string>{FULL_INI, FULL_INI}));
}

TEST(ArgumentParser, HelpPrintsTheHelpTextAndStopsTheParse)
{
    for (const char* word : {"-h", "--help", "-help"}) {
        SCOPED_TRACE(word);
        ArgumentParser parser{TestContext()};
        // Built by hand because ParseWords drops the result of ParseArgs, which is checked here.
        // The -t after the help word is valid and would set 7 if the parse went on.
        std::vector<std::string> words = {"zensim", word, "-t", "7"};
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        // The same layout as in ParseWords: the closing null is not part of the count passed to
        // ParseArgs.
        argv.push_back(nullptr);
        // The help text goes to standard error, so the capture has to span just this one call and
        // end before the checks.
        testing::internal::CaptureStderr();
        const bool run = parser.ParseArgs(static_cast<int>(words.size()), argv.data());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(run);
        // rfind with position 0 can match only at the very start, which makes this a test for how
        // the text begins.
        EXPECT_EQ(err.rfind("Usage: program options\n\nwith the following options", 0), 0u);
        EXPECT_EQ(parser.GetTmax(), 500.0) << "options after the help are not applied";
    }
}

TEST(ArgumentParser, HelpTextHas59LinesWithTheRealDefaults)
{
    testing::internal::CaptureStderr();
    // Called on a parser that has read nothing, so the numbers in the text are the built-in
    // defaults, such as 0.01 for the time step.
    ArgumentParser(TestContext()).Usage();
    const std::string text = testing::internal::GetCapturedStderr();
    // PartialMatch accepts the pattern anywhere in the text, but its pieces have to come in the
    // order given, with any lines between them. Both this and the capture belong to
    // testing::internal, which is not part of the public interface of googletest.
    EXPECT_TRUE(testing::internal::RE::PartialMatch(text,
        testing::internal::RE(
        "time step \\(0\\.01\\)(.|\n)*computed \\(2\\)(.|\n)*4: Perpendicular(.|\n)*5: dummy router"
        "(.|\n)*pedestrians, factor \\(0\\.4\\)(.|\n)*0, 1: log output to stdout\n"
        "(.|\n)*2: log output to the file <logfile>\\.P0\\.dat(.|\n)*\n  \\[--progress\\]  (.|\n)*"
        "\n  \\[--streaming-port <int>\\]")));

    std::istringstream in(text);
    std::vector<std::string> lines;
    // getline drops the line ends and gives no extra line after the last one. The empty line
    // expected at index 58 therefore means that the text ends with two line ends.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // An ASSERT, because the fixed indices below would reach beyond the vector if lines were
    // missing. Adding or removing a help line means adjusting the count and the indices after it.
    ASSERT_EQ(lines.size(), 59u);
    EXPECT_EQ(lines.front(), "Usage: program options");
    // The first 35 characters are the option column: two blanks, the option and padding up to
    // where the description starts. Comparing exactly that width checks the alignment as well.
    EXPECT_EQ(lines[4].substr(0, 35), "  [-q/--inifile <filepath>]        ");
    EXPECT_EQ(lines[5].substr(0, 35), "  [<filepath>]                     ");
    EXPECT_EQ(lines[45].substr(0, 35), "  [-p/--maxompthreads <int>]       ");
    EXPECT_EQ(lines[50].substr(0, 35), "  [--progress]                     ");
    EXPECT_EQ(lines[51].substr(0, 35), "  [--check]                        ");
    EXPECT_EQ(lines[56], "  [-h/--help]                      this manual output");
    EXPECT_EQ(lines[57], "  [--version]                      the version and the source commit");
    EXPECT_EQ(lines[58], "");
    // Words and options that must not turn up in any line: two misspellings and a short form -P,
    // which the parser refuses.
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("ouput"), std::string::npos);
        EXPECT_EQ(line.find("omited"), std::string::npos);
        EXPECT_EQ(line.find("-P/"), std::string::npos);
    }
}

// ---------------------------------------------------------------------------------------------
// Initialisation files

namespace {

// A fresh folder per test for generated initialisation and persons files.
class IniFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The name ends in '/', so file names can simply be appended to it. The folder is empty at
        // the start of each test.
        _dir = ScratchFolder("ini");
        // A valid persons file with one router. Files from Ini name it, so a test that cares about
        // other elements still has routers to read; tests about broken persons files overwrite it.
        Write("persons.xml", "<persons><routers><router id=\"1\" method=\"local_shortest\"/></routers></persons>");
        // All tests of the program write to the same log, so without this Logged could find a line
        // left by an earlier test.
        TheTestLog().Clear();
    }

    // Writes a file into the test folder and returns its path.
    std::string Write(const std::string& name, const std::string& content) const
    {
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before the path goes to a parser. A file of the same name is
        // replaced.
        std::ofstream(_dir + name) << content;
        return _dir + name;
    }

    // An initialisation file naming the folder's persons file, with the given further elements.
    std::string Ini(const std::string& body) const
    {
        // Each call overwrites the same ini.xml and returns the same path, so a file has to be
        // parsed before the next one is made. The body stands after <person> and directly under
        // the root; model values have to be wrapped with Params first.
        return Write("ini.xml", "<?xml version=\"1.0\"?>\n<ZENgcfm>\n<person>persons.xml</person>\n" + body +
                                    "\n</ZENgcfm>\n");
    }

    // An empty body is useful too: the element alone makes the parser go on to the routers of the
    // persons file.
    static std::string Params(const std::string& body) { return "<parameters>" + body + "</parameters>"; }

    static bool Logged(const std::string& line)
    {
        // The added line end pins the end of the log line, while its start is left open. A line
        // that continues after the given text does not match.
        return TheTestLog().Text().find(line + "\n") != std::string::npos;
    }

    std::string _dir;
};

using IniFileErrors = IniFileTest;

} // namespace

TEST_F(IniFileTest, FullFileSetsEveryFieldAndResolvesNamesAgainstItsFolder)
{
    ArgumentParser p{TestContext()};
    p.ParseIniFile(FULL_INI);
    // The parser is given the path of the file and puts this folder in front of the relative names
    // found in it; the file itself holds just geo.xml and the like.
    const std::string dir = std::string(ZEN_TEST_DATA) + "/ini/full/";
    EXPECT_EQ(p.GetSeed(), 42);
    EXPECT_EQ(p.GetGeometryFilename(), dir + "geo.xml");
    EXPECT_EQ(p.GetPersonsFilename(), dir + "persons.xml");
    EXPECT_EQ(p.GetRoutingFile(), dir + "routing.xml");
    EXPECT_EQ(p.GetTrafficFile(), dir + "traffic.xml");
    EXPECT_EQ(p.GetErrorLogFile(), dir + "out/log");
    // Log mode 2 goes with naming a log file: LogfileSwitchesTheLogUnlessALaterOptionOverrides
    // shows <logfile> alone switching to it.
    EXPECT_EQ(p.GetLog(), 2);
    EXPECT_EQ(p.Getfps(), 8.0);
    EXPECT_EQ(p.GetFileFormat(), FORMAT_VTK);
    EXPECT_EQ(p.GetTrajectoriesFile(), dir + "traj.xml");
    EXPECT_EQ(p.GetHostname(), "viewer.example");
    EXPECT_EQ(p.GetPort(), 8989);
    EXPECT_EQ(p.GetTmax(), 6000.0); // 100 min
    // Solvers are named in the file and numbered in the field: 1 is euler, 2 verlet and 3
    // leapfrog.
    EXPECT_EQ(p.GetSolver(), 3);
    EXPECT_EQ(p.Getdt(), 0.005);
    EXPECT_EQ(p.GetExitStrategy(), 4);
    EXPECT_TRUE(p.GetLinkedCells());
    EXPECT_EQ(p.GetLinkedCellSize(), 1.5);
    EXPECT_EQ(p.GetV0Mu(), 1.3);
    EXPECT_EQ(p.GetV0Sigma(), 0.2);
    EXPECT_EQ(p.GetBmaxMu(), 0.26);
    EXPECT_EQ(p.GetBmaxSigma(), 0.002);
    EXPECT_EQ(p.GetBminMu(), 0.21);
    EXPECT_EQ(p.GetBminSigma(), 0.003);
    EXPECT_EQ(p.GetAminMu(), 0.19);
    EXPECT_EQ(p.GetAminSigma(), 0.004);
    EXPECT_EQ(p.GetTauMu(), 0.6);
    EXPECT_EQ(p.GetTauSigma(), 0.005);
    EXPECT_EQ(p.GetAtauMu(), 0.54);
    EXPECT_EQ(p.GetAtauSigma(), 0.006);
    EXPECT_EQ(p.GetNuPed(), 0.35);
    EXPECT_EQ(p.GetMaxFPed(), 3.5);
    EXPECT_EQ(p.GetDistEffMaxPed(), 2.5);
    EXPECT_EQ(p.GetIntPWidthPed(), 0.15);
    EXPECT_EQ(p.GetNuWall(), 0.25);
    EXPECT_EQ(p.GetMaxFWall(), 3.6);
    EXPECT_EQ(p.GetDistEffMaxWall(), 2.6);
    EXPECT_EQ(p.GetIntPWidthWall(), 0.16);
    // Two routers with the same method and different ids are both kept, in document order.
    EXPECT_EQ(p.GetRoutingStrategy(),
              (Routers{{7, ROUTING_GLOBAL_SHORTEST}, {3, ROUTING_DUMMY}, {9, ROUTING_DUMMY}}));
}

TEST_F(IniFileTest, LogLinesShowTheValuesAsWritten)
{
    ArgumentParser p{TestContext()};
    p.ParseIniFile(FULL_INI);
    // The expected lines in the order they are logged. File names appear as written, without the
    // folder that the getters return. Some numbers come with six decimals, such as 8.000000 for
    // the frame rate, others as short as in the file, so a change of formatting shows here.
    const char* const lines[] = {
        "INFO: \tParsing the ini file",
        "INFO: \tseed < 42 >",
        "INFO: \tgeometry <geo.xml>",
        "INFO: \tperson <persons.xml>",
        "INFO: \trouting <routing.xml>",
        "INFO: \ttraffic <traffic.xml>",
        "INFO: \tlogfile <out/log>",
        "INFO: \toutput file  <traj.xml>",
        "INFO: \tin format <vtk> at <8.000000> frames per seconds",
        "INFO: \tStreaming results to output [viewer.example:8989] ",
        "INFO: \tpTmax <100 min = 6000 s>",
        "INFO: \tpSolver <leapfrog>",
        "INFO: \tstepsize <0.005000>",
        "INFO: \texitCrossingStrategy < 4 >",
        "INFO: \tlinked cells enabled with size  <1.5>",
        "INFO: \tdesired velocity mu=1.3 , sigma=0.2 ",
        "INFO: \tBmax mu=0.26 , sigma=0.002 ",
        "INFO: \tBmin mu=0.21 , sigma=0.003 ",
        "INFO: \tAmin mu=0.19 , sigma=0.004 ",
        "INFO: \tTau mu=0.6 , sigma=0.005 ",
        "INFO: \tAtau mu=0.54 , sigma=0.006 ",
        "INFO: \tfrep_ped mu=0.35, dist_max=3.5, disteff_max=2.5, interpolation_width=0.15",
        "INFO: \tfrep_wall mu=0.25, dist_max=3.6, disteff_max=2.6, interpolation_width=0.16",
        "INFO: \tdone parsing ini",
    };
    // Each search starts where the last line was found, so the lines have to come in this order;
    // other lines may stand between them.
    size_t from = 0;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const size_t at = TheTestLog().Text().find(std::string(line) + "\n", from);
        // Stops the test at the first missing line, because npos would make a useless starting
        // point for the next search.
        ASSERT_NE(at, std::string::npos) << "missing or out of order";
        from = at;
    }
}

TEST_F(IniFileTest, ReadsTheSeedWithoutDrawing)
{
    // The simulation seeds its random source with it; reading the file draws nothing.
    std::srand(99);
    // The first number after seeding with 99. The sequence is then restarted, and the same number
    // must come out after the parse; a call of rand() or srand() while reading would shift it.
    const int expected = std::rand();
    std::srand(99);
    ArgumentParser p{TestContext()};
    p.ParseIniFile(Ini("<seed>1234</seed>"));
    EXPECT_EQ(p.GetSeed(), 1234);
    EXPECT_EQ(std::rand(), expected);
}

TEST_F(IniFileTest, OptionOrderAgainstTheIniFile)
{
    // A time limit of 50 s in the file against 100 s on the command line makes it visible which of
    // the two was applied last.
    const std::string ini = Ini(Params("<tmax unit=\"s\">50</tmax>"));
    // Words take effect from left to right and the file counts at the place of its -q, so whatever
    // stands later wins: 100 here, 50 with the order reversed.
    EXPECT_EQ(Parsed({"-q", ini, "-t", "100"}).GetTmax(), 100.0);
    EXPECT_EQ(Parsed({"-t", "100", "-q", ini}).GetTmax(), 50.0);
    EXPECT_EQ(Parsed({"-t", "100", "--inifile=" + ini, "-dt", "0.1"}).Getdt(), 0.1);
    // Routers from -R and from the persons file join one list in the order met.
    EXPECT_EQ(Parsed({"-R", "5", "-q", ini, "-R", "3"}).GetRoutingStrategy(),
              (Routers{{5, ROUTING_DUMMY}, {1, ROUTING_LOCAL_SHORTEST}, {3, ROUTING_QUICKEST}}));
    // The path is logged as it was passed to the option, folder included.
    EXPECT_TRUE(Logged("INFO: \t Loading initialization file <" + ini + ">"));
}

TEST_F(IniFileTest, LogfileSwitchesTheLogUnlessALaterOptionOverrides)
{
    const std::string ini = Ini("<logfile>run.log</logfile>");
    // The file comes after -L 1 here and raises the log mode to 2; in the last check -L 1 comes
    // after the file and wins.
    const ArgumentParser before = Parsed({"-L", "1", "-q", ini});
    EXPECT_EQ(before.GetLog(), 2);
    EXPECT_EQ(before.GetErrorLogFile(), _dir + "run.log");
    EXPECT_EQ(Parsed({"-q", ini, "-L", "1"}).GetLog(), 1);
}

TEST_F(IniFileTest, NamesFromTheCommandLineStayAsGiven)
{
    // Absolute names in the file stay as they are; -n after -q is relative to the current folder.
    const std::string ini = Ini("<geometry>/abs/geo.xml</geometry><traffic>sub/t.xml</traffic>");
    // mine.xml is given on the command line after the file, so it replaces the geometry and gets
    // no folder in front. The traffic name still comes from the file and does.
    const ArgumentParser p = Parsed({"-q", ini, "-g", "mine.xml"});
    EXPECT_EQ(p.GetGeometryFilename(), "mine.xml");
    EXPECT_EQ(p.GetTrafficFile(), _dir + "sub/t.xml");
    // A second parser without -g shows what the file alone gives: the absolute name passes through
    // unchanged.
    ArgumentParser q{TestContext()};
    q.ParseIniFile(ini);
    EXPECT_EQ(q.GetGeometryFilename(), "/abs/geo.xml");
    EXPECT_TRUE(Logged("INFO: \ttraffic <sub/t.xml>"));
}

TEST_F(IniFileTest, TextAroundNamesIsTrimmed)
{
    ArgumentParser p{TestContext()};
    // The line ends and blanks have to go before the folder is put in front; otherwise they would
    // end up in the middle of the path.
    p.ParseIniFile(Ini("<geometry>\n    geo.xml\n  </geometry>"));
    EXPECT_EQ(p.GetGeometryFilename(), _dir + "geo.xml");
    EXPECT_TRUE(Logged("INFO: \tgeometry <geo.xml>"));
}

TEST_F(IniFileTest, ProgressElementIsTrueOrFalse)
{
    ArgumentParser on{TestContext()};
    on.ParseIniFile(Ini("<progress>true</progress>"));
    EXPECT_TRUE(on.GetProgress());
    EXPECT_TRUE(Logged("INFO: \tprogress <true>"));

    ArgumentParser off{TestContext()};
    // Progress is switched on first, so the false in the file has something to undo. The blanks
    // around the word are trimmed as they are for names.
    ParseWords(off, {"--progress", "-q", Ini("<progress> false </progress>")});
    EXPECT_FALSE(off.GetProgress());

    // The word has to match exactly: another case or a number is refused instead of being read as
    // false.
    for (const char* text : {"yes", "True", "1"}) {
        SCOPED_TRACE(text);
        TheTestLog().Clear();
        ArgumentParser bad{TestContext()};
        // Made outside the macro because the path is needed again for the expected message.
        const std::string ini = Ini(std::string("<progress>") + text + "</progress>");
        EXPECT_FATAL_REPORTED(bad.ParseIniFile(ini));
        EXPECT_TRUE(Logged("ERROR: \t<progress> in file <" + ini + ">: <" + text + "> is not true or false"));
    }
}

TEST_F(IniFileTest, WithoutParametersNothingMoreIsRead)
{
    // The persons file named here does not exist: it is not read without parameters.
    ArgumentParser p{TestContext()};
    // Written directly instead of through Ini, which would name the persons file that exists.
    p.ParseIniFile(Write("ini.xml", "<ZENgcfm><person>none.xml</person></ZENgcfm>"));
    EXPECT_TRUE(Logged("INFO: \tno gcfm parameter values found"));
    // Reading ends early without an error: this closing line is missing, and the fields keep their
    // defaults.
    EXPECT_FALSE(Logged("INFO: \tdone parsing ini"));
    EXPECT_TRUE(p.GetRoutingStrategy().empty());
    EXPECT_EQ(p.GetTmax(), 500.0);
}

TEST_F(IniFileTest, EmptyParametersStillReadTheRouters)
{
    ArgumentParser p{TestContext()};
    p.ParseIniFile(Ini("<parameters/>"));
    // The element may be empty; its presence is enough for the persons file to be read, and its
    // one router shows up.
    EXPECT_EQ(p.GetRoutingStrategy(), (Routers{{1, ROUTING_LOCAL_SHORTEST}}));
    EXPECT_TRUE(Logged("INFO: \tdone parsing ini"));
    EXPECT_EQ(p.Getdt(), 0.01);
}

TEST_F(IniFileTest, ModelAndItsParametersAndTheForceOptions)
{
    ArgumentParser defaults{TestContext()};
    // A file without a model element: the generalized centrifugal force model stays chosen and
    // none of the force options is on.
    defaults.ParseIniFile(Ini("<parameters/>"));
    EXPECT_EQ(defaults.GetModel(), ArgumentParser::Model::GeneralizedCentrifugalForce);
    EXPECT_FALSE(defaults.GetForceOptions().Any());

    ArgumentParser p{TestContext()};
    p.ParseIniFile(Ini(Params("<model>collision_free_speed</model>"
                              "<collision_free_speed diameter=\"0.4\" time_gap=\"0.8\" ped_strength=\"3\" "
                              "ped_range=\"0.2\" wall_strength=\"2\" wall_range=\"0.05\"/>"
                              "<force_options wall_ends=\"true\" contact=\"20\"/>")));
    EXPECT_EQ(p.GetModel(), ArgumentParser::Model::CollisionFreeSpeed);
    // A reference into p, so it is valid only as long as p is.
    const CollisionFreeSpeedModel::Parameters& c = p.GetCollisionFreeSpeed();
    EXPECT_EQ(c.diameter, 0.4);
    EXPECT_EQ(c.timeGap, 0.8);
    EXPECT_EQ(c.pedStrength, 3.0);
    EXPECT_EQ(c.pedRange, 0.2);
    EXPECT_EQ(c.wallStrength, 2.0);
    EXPECT_EQ(c.wallRange, 0.05);
    EXPECT_EQ(c.behindWeight, 1.0); // the options are off unless given
    EXPECT_EQ(c.directionTime, 0.0);
    EXPECT_FALSE(c.bodyGap);
    EXPECT_EQ(c.steerAngle, 0.0);
    EXPECT_FALSE(c.wallSlide);
    EXPECT_TRUE(p.GetForceOptions().wallEnds);
    EXPECT_EQ(p.GetForceOptions().contactStiffness, 20.0);

    // An attribute left out keeps its default.
    ArgumentParser q{TestContext()};
    q.ParseIniFile(Ini(Params("<collision_free_speed time_gap=\"2\"/><force_options contact=\"5\"/>")));
    // Giving values for the collision-free speed model does not choose it; that takes the <model>
    // element.
    EXPECT_EQ(q.GetModel(), ArgumentParser::Model::GeneralizedCentrifugalForce);
    EXPECT_EQ(q.GetCollisionFreeSpeed().diameter, 0.3);
    EXPECT_EQ(q.GetCollisionFreeSpeed().timeGap, 2.0);
    EXPECT_FALSE(q.GetForceOptions().wallEnds);

    ArgumentParser o{TestContext()};
    // The attributes that the first file left at their off values, each set to something else
    // here.
    o.ParseIniFile(Ini(Params("<collision_free_speed behind_weight=\"0.25\" direction_time=\"0.3\" "
                              "body_gap=\"true\" steer_angle=\"20\" wall_slide=\"true\"/>")));
    EXPECT_TRUE(o.GetCollisionFreeSpeed().wallSlide);
    EXPECT_EQ(o.GetCollisionFreeSpeed().behindWeight, 0.25);
    EXPECT_EQ(o.GetCollisionFreeSpeed().directionTime, 0.3);
    EXPECT_TRUE(o.GetCollisionFreeSpeed().bodyGap);
    EXPECT_EQ(o.GetCollisionFreeSpeed().steerAngle, 20.0);
}

TEST_F(IniFileTest, TrajectoryFormats)
{
    const std::vector<std::pair<std::string, FileFormat>> cases = {
        {"format=\"xml-plain\"", FORMAT_XML_PLAIN}, {"format=\"xml-bin\"", FORMAT_XML_BIN},
        {"format=\"plain\"", FORMAT_PLAIN},         {"format=\"vtk\"", FORMAT_VTK},
    };
    // A new parser for each row, so a format left over from the row before cannot hide one that
    // was not read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ArgumentParser p{TestContext()};
        p.ParseIniFile(Ini("<trajectories " + c.first + "/>"));
        EXPECT_EQ(p.GetFileFormat(), c.second);
    }
    // An unknown text is refused (see the bad-value table); a missing attribute means xml-plain.
    ArgumentParser p{TestContext()};
    p.ParseIniFile(Ini("<trajectories format=\"vtk\"/>"));
    // The same parser reads one file after the other from here on, which shows what a later file
    // resets and what it leaves alone.
    p.ParseIniFile(Ini("<trajectories format=\"vtk\" fps=\"4\"><file/></trajectories>"));
    EXPECT_EQ(p.GetFileFormat(), FORMAT_VTK);
    EXPECT_EQ(p.Getfps(), 4.0);
    EXPECT_TRUE(Logged("INFO: \tin format <vtk> at <4.000000> frames per seconds"));
    EXPECT_EQ(p.GetTrajectoriesFile(), "");
    p.ParseIniFile(Ini("<trajectories/>"));
    EXPECT_EQ(p.GetFileFormat(), FORMAT_XML_PLAIN);
    // The two attributes differ when missing: the format goes back to xml-plain, the frame rate
    // keeps the 4 of the reading before.
    EXPECT_EQ(p.Getfps(), 4.0);
}

TEST_F(IniFileTest, SocketAttributesAreOptional)
{
    ArgumentParser p{TestContext()};
    p.ParseIniFile(Ini("<trajectories><socket/></trajectories>"));
    // An empty <socket/> is no error: host and port keep their defaults, and the log shows the -1
    // as it is.
    EXPECT_EQ(p.GetHostname(), "localhost");
    EXPECT_EQ(p.GetPort(), -1);
    EXPECT_TRUE(Logged("INFO: \tStreaming results to output [localhost:-1] "));
}

TEST_F(IniFileTest, SocketPortMustBeATcpPort)
{
    ArgumentParser p{TestContext()};
    p.ParseIniFile(Ini("<trajectories><socket hostname=\"viewer\" port=\"65535\"/></trajectories>"));
    EXPECT_EQ(p.GetPort(), 65535);
    // The range of --streaming-port holds here too. An attribute that is present but empty is
    // refused, unlike one that is left out, and 89x shows that a number with a tail is not cut
    // short.
    for (const char* port : {"0", "-1", "70000", "4294967297", "", "89x", "abc"}) {
        SCOPED_TRACE(port);
        TheTestLog().Clear();
        ArgumentParser q{TestContext()};
        const std::string ini = Ini(std::string("<trajectories><socket port=\"") + port + "\"/></trajectories>");
        EXPECT_FATAL_REPORTED(q.ParseIniFile(ini));
        // Logged compares literally, so the path needs no escaping, and the port has to appear
        // just as it stands in the attribute.
        EXPECT_TRUE(Logged("ERROR: \t<socket> in file <" + ini + ">: the port <" + port +
                           "> has to be between 1 and 65535"));
    }
}

TEST_F(IniFileTest, LinkedCellsNeedEnabledTrueOrFalse)
{
    const ArgumentParser on = Parsed({"-q", Ini(Params("<linkedcells enabled=\"true\" cell_size=\"4\"/>"))});
    EXPECT_TRUE(on.GetLinkedCells());
    EXPECT_EQ(on.GetLinkedCellSize(), 4.0);
    // "false" switches off linked cells enabled earlier on the command line.
    const ArgumentParser off =
        Parsed({"-l", "3", "-q", Ini(Params("<linkedcells enabled=\"false\" cell_size=\"4\"/>"))});
    EXPECT_FALSE(off.GetLinkedCells());
    // Only the two lower-case words are taken, so a slip such as True ends the run instead of
    // quietly switching the cells off.
    for (const char* enabled : {"True", "", "no", "nan", "1"}) {
        SCOPED_TRACE(enabled);
        ArgumentParser p{TestContext()};
        EXPECT_FATAL(p.ParseIniFile(Ini(Params(std::string("<linkedcells enabled=\"") + enabled + "\" cell_size=\"4\"/>"))),
                     std::string("ERROR: \t<linkedcells> in file <.*>: enabled <") + enabled + "> is not true or false");
    }
}

TEST_F(IniFileTest, ValuesInTheirRanges)
{
    ArgumentParser p{TestContext()};
    // Half an hour becomes 0.5 * 3600 = 1800 s: the field holds seconds, whatever the unit in the
    // file.
    p.ParseIniFile(Ini(Params("<tmax unit=\"h\">0.5</tmax><solver>euler</solver>"
                              "<exitCrossingStrategy>1</exitCrossingStrategy><stepsize>1e-3</stepsize>")));
    EXPECT_EQ(p.GetTmax(), 1800.0);
    EXPECT_TRUE(Logged("INFO: \tpTmax <0.5 h = 1800 s>"));
    EXPECT_EQ(p.GetSolver(), 1);
    EXPECT_EQ(p.GetExitStrategy(), 1);
    EXPECT_EQ(p.Getdt(), 0.001);
    // A second file on the same parser replaces the solver, so 1 turns into 2.
    p.ParseIniFile(Ini(Params("<solver>verlet</solver>")));
    EXPECT_EQ(p.GetSolver(), 2);
}

TEST_F(IniFileTest, NoArgumentsReadIniXmlOfTheCurrentFolder)
{
    // The returned path is not needed: what matters is that a file named ini.xml lies in the
    // folder the test is about to enter.
    Ini(Params("<tmax unit=\"s\">77</tmax>"));
    // With a null buffer getcwd allocates the result itself, which is why it is released with free
    // below.
    char* const saved = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(_dir.c_str()), 0);
    const ArgumentParser p = Parsed({});
    // The current folder belongs to the whole process, so it is restored before the checks; tests
    // that run later would otherwise start in the scratch folder.
    ASSERT_EQ(chdir(saved), 0);
    std::free(saved);
    EXPECT_EQ(p.GetTmax(), 77.0);
    // The default file is named without a folder, so there is nothing to put in front of the names
    // in it.
    EXPECT_EQ(p.GetPersonsFilename(), "persons.xml");
    EXPECT_EQ(p.GetRoutingStrategy(), (Routers{{1, ROUTING_LOCAL_SHORTEST}}));
    EXPECT_TRUE(Logged("INFO: \tTrying to load the default configuration from the file <ini.xml>"));
}

TEST_F(IniFileErrors, BrokenIniFilesEndWithStatus1)
{
    struct Case {
        const char* what;
        std::string content;
        std::string message;
    };
    // Whole documents instead of bodies for Ini, since several rows break the root or the syntax
    // itself. For the time step, 1e-9 is a proper number below the limit and is refused as out of
    // range, while 1e-320 is refused as a number. The row with the router id writes its own
    // persons file while the table is built.
    const std::vector<Case> cases = {
        {"syntax", "<ZENgcfm><seed>1</ZENgcfm>", "ERROR: \tError=XML_ERROR_MISMATCHED_ELEMENT.*\n"
                                                  "ERROR: \t could not parse the ini file"},
        {"empty file", "", "ERROR: \t.*EMPTY_DOCUMENT.*\nERROR: \t could not parse the ini file"},
        {"no root", "<?xml version=\"1.0\"?><!-- nothing -->", "ERROR:\tRoot element does not exist"},
        {"wrong root", "<simulation/>", "ERROR:\tRoot element value is not 'ZENgcfm'\\."},
        {"no text", "<ZENgcfm><geometry/></ZENgcfm>", "ERROR: \t<geometry> in file <.*ini.xml>: missing text"},
        {"no seed text", "<ZENgcfm><seed> </seed></ZENgcfm>", "<seed> in file .*: missing text"},
        {"no unit", "<ZENgcfm>" + Params("<tmax>5</tmax>") + "</ZENgcfm>",
         "ERROR: \t<tmax> in file <.*ini.xml>: missing attribute 'unit'"},
        {"no sigma", "<ZENgcfm>" + Params("<atau mu=\"1\"/>") + "</ZENgcfm>",
         "<atau> in file .*: missing attribute 'sigma'"},
        {"no cell size", "<ZENgcfm>" + Params("<linkedcells enabled=\"true\"/>") + "</ZENgcfm>",
         "<linkedcells> in file .*: missing attribute 'cell_size'"},
        {"no enabled", "<ZENgcfm>" + Params("<linkedcells cell_size=\"1\"/>") + "</ZENgcfm>",
         "<linkedcells> in file .*: missing attribute 'enabled'"},
        {"force nu nan", "<ZENgcfm>" + Params("<force_wall nu=\"nan\"/>") + "</ZENgcfm>",
         "ERROR: \tnu <nan> of <force_wall> in file <.*> is not a number"},
        {"solver", "<ZENgcfm>" + Params("<solver>Euler</solver>") + "</ZENgcfm>",
         "ERROR: \twrong value for solver type!!!\n"},
        {"stepsize 0", "<ZENgcfm>" + Params("<stepsize>0</stepsize>") + "</ZENgcfm>",
         "ERROR: \t<stepsize> in file <.*ini.xml>: the time step <0> has to be above 0"},
        {"stepsize tiny", "<ZENgcfm>" + Params("<stepsize>1e-9</stepsize>") + "</ZENgcfm>",
         "ERROR: \t<stepsize> in file <.*ini.xml>: the time step <1e-9> is out of range: it has to be at least 1e-06"},
        {"stepsize text", "<ZENgcfm>" + Params("<stepsize>small</stepsize>") + "</ZENgcfm>",
         "<stepsize> .* is not a finite decimal number"},
        {"stepsize inf", "<ZENgcfm>" + Params("<stepsize>inf</stepsize>") + "</ZENgcfm>",
         "ERROR: \t<stepsize> in file <.*ini.xml>: the time step <inf> is not a finite decimal number"},
        {"stepsize subnormal", "<ZENgcfm>" + Params("<stepsize>1e-320</stepsize>") + "</ZENgcfm>",
         "ERROR: \t<stepsize> in file <.*ini.xml>: the time step <1e-320> is not a finite decimal number"},
        {"stepsize trailing", "<ZENgcfm>" + Params("<stepsize>0.01s</stepsize>") + "</ZENgcfm>",
         "the time step <0.01s> is not a finite decimal number"},
        {"seed huge", "<ZENgcfm><seed>1e999</seed></ZENgcfm>",
         "ERROR: \tthe seed <1e999> of <seed> in file <.*> is not a whole number"},
        {"seed hex", "<ZENgcfm><seed>0x1A</seed></ZENgcfm>", "the seed <0x1A> of <seed> in file <.*> is not a whole number"},
        {"tmax nan", "<ZENgcfm>" + Params("<tmax unit=\"s\">nan</tmax>") + "</ZENgcfm>",
         "the maximal time <nan> of <tmax> in file <.*> is not a number"},
        {"fps trailing", "<ZENgcfm><trajectories fps=\"8abc\"/></ZENgcfm>",
         "the frame rate <8abc> of <trajectories fps> in file <.*> is not a number"},
        {"strategy 2.5", "<ZENgcfm>" + Params("<exitCrossingStrategy>2.5</exitCrossingStrategy>") + "</ZENgcfm>",
         "<exitCrossingStrategy> .*<2.5> is not 1, 2, 3 or 4"},
        {"strategy 0", "<ZENgcfm>" + Params("<exitCrossingStrategy>0</exitCrossingStrategy>") + "</ZENgcfm>",
         "ERROR: \t<exitCrossingStrategy> in file <.*ini.xml>: <0> is not 1, 2, 3 or 4"},
        {"strategy 5", "<ZENgcfm>" + Params("<exitCrossingStrategy>5</exitCrossingStrategy>") + "</ZENgcfm>",
         "<exitCrossingStrategy> .*<5> is not 1, 2, 3 or 4"},
        {"strategy huge", "<ZENgcfm>" + Params("<exitCrossingStrategy>4294967298</exitCrossingStrategy>") + "</ZENgcfm>",
         "<exitCrossingStrategy> .* is not 1, 2, 3 or 4"},
        {"router id inf", "<ZENgcfm><person>" + Write("persons_inf.xml", "<persons><routers><router id=\"inf\" method=\"local_shortest\"/></routers></persons>") + "</person>" + Params("") + "</ZENgcfm>",
         "the router id <inf> of <router> in file <.*> is not a whole number"},
        {"model", "<ZENgcfm>" + Params("<model>GCFM</model>") + "</ZENgcfm>",
         "ERROR: \t<model> in file <.*ini.xml>: <GCFM> is not gcfm or collision_free_speed"},
        {"wall ends", "<ZENgcfm>" + Params("<force_options wall_ends=\"yes\"/>") + "</ZENgcfm>",
         "ERROR: \t<force_options> in file <.*ini.xml>: wall_ends <yes> is not true or false"},
        {"contact negative", "<ZENgcfm>" + Params("<force_options contact=\"-1\"/>") + "</ZENgcfm>",
         "the contact stiffness \\(contact\\) <-1> .* is out of range"},
        {"contact too stiff", "<ZENgcfm>" + Params("<force_options contact=\"20000\"/>") + "</ZENgcfm>",
         "the contact stiffness \\(contact\\) <20000> .* is out of range"},
        {"behind weight", "<ZENgcfm>" + Params("<collision_free_speed behind_weight=\"1.5\"/>") + "</ZENgcfm>",
         "the weight of a neighbour behind \\(behind_weight\\) <1.5> .* is out of range"},
        {"direction time", "<ZENgcfm>" + Params("<collision_free_speed direction_time=\"-1\"/>") + "</ZENgcfm>",
         "the direction relaxation time \\(direction_time\\) <-1> .* is out of range"},
        {"steer angle", "<ZENgcfm>" + Params("<collision_free_speed steer_angle=\"91\"/>") + "</ZENgcfm>",
         "the steering angle in degrees \\(steer_angle\\) <91> .* is out of range"},
        {"body gap", "<ZENgcfm>" + Params("<collision_free_speed body_gap=\"1\"/>") + "</ZENgcfm>",
         "ERROR: \t<collision_free_speed> in file <.*ini.xml>: body_gap <1> is not true or false"},
        {"unknown option", "<ZENgcfm>" + Params("<force_options door_spread=\"true\"/>") + "</ZENgcfm>",
         "ERROR: \t<force_options> in file <.*ini.xml>: unknown attribute 'door_spread'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row overwrites the file of the row before, so writing and parsing have to alternate
        // within the loop.
        const std::string ini = Write("ini.xml", c.content);
        EXPECT_FATAL(ArgumentParser(TestContext()).ParseIniFile(ini), c.message);
    }
    // Two cases that need no content: a path where nothing lies, and the folder itself in place of
    // a file. Both end with the same closing message.
    EXPECT_FATAL(ArgumentParser(TestContext()).ParseIniFile(_dir + "missing.xml"),
                "ERROR: \tError=XML_ERROR_FILE_NOT_FOUND.*missing.xml\nERROR: \t could not parse the ini file");
    EXPECT_FATAL(ArgumentParser(TestContext()).ParseIniFile(_dir),
                "could not parse the ini file");
}

TEST_F(IniFileErrors, BrokenPersonsFilesEndWithStatus1)
{
    struct Case {
        const char* what;
        std::string content;
        std::string message;
    };
    // In the row without routers a <router> is present but stands directly under the root: it
    // counts only inside <routers>.
    const std::vector<Case> cases = {
        {"syntax", "<persons><routers></persons>", "ERROR: \tError=.*\nERROR: \t could not parse the person file"},
        {"no root", "<!-- nothing -->", "ERROR:\tRoot element does not exist"},
        {"wrong root", "<people><routers/></people>", "ERROR:\tRoot element value is not 'persons'\\."},
        {"no routers", "<persons><router id=\"1\" method=\"dummy\"/></persons>", "ERROR:\tNo routers found\\."},
        {"method", "<persons><routers><router id=\"1\" method=\"fastest\"/></routers></persons>",
         "ERROR: \twrong value for routing strategy!!!\n"},
        {"no method", "<persons><routers><router id=\"1\"/></routers></persons>",
         "ERROR: \t<router> in file <.*persons.xml>: missing attribute 'method'"},
        {"no id", "<persons><routers><router method=\"dummy\"/></routers></persons>",
         "<router> in file .*: missing attribute 'id'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the valid persons file from SetUp under the name that Ini refers to.
        Write("persons.xml", c.content);
        // The empty parameters are needed, because the persons file is not read without that
        // element and its errors would go unnoticed.
        const std::string ini = Ini(Params(""));
        EXPECT_FATAL(ArgumentParser(TestContext()).ParseIniFile(ini), c.message);
    }
    // The message names the missing persons file and says person file, not ini file, so the two
    // kinds of failure can be told apart.
    const std::string ini = Write("ini.xml", "<ZENgcfm><person>nobody.xml</person><parameters/></ZENgcfm>");
    EXPECT_FATAL(ArgumentParser(TestContext()).ParseIniFile(ini),
                "FILE_NOT_FOUND.*nobody.xml\nERROR: \t could not parse the person file");
}

TEST_F(IniFileTest, UnknownMethodIsEchoedOnStandardOutput)
{
    Write("persons.xml", "<persons><routers><router id=\"1\" method=\"fastest\"/></routers></persons>");
    const std::string ini = Ini(Params(""));
    // Standard output is sent to a file first, so that what the parser prints there can be read
    // afterwards. If the redirection fails, the block exits with 2 before the parser runs, and the
    // expected message does not appear.
    EXPECT_FATAL(
        {
            if (std::freopen((_dir + "out.txt").c_str(), "w", stdout) == nullptr)
                std::exit(2);
            ArgumentParser(TestContext()).ParseIniFile(ini);
        }, "wrong value for routing strategy");
    // The method name as written and one line end, with nothing else printed. ReadFile gives an
    // empty text for a file that cannot be read, so a missing out.txt fails here too.
    EXPECT_EQ(ReadFile(_dir + "out.txt"), "fastest\n");
}
