/*
 * Turns the command line and the XML initialisation file into the fields of one configuration
 * object. Defaults come from the constructor; ParseArgs then applies options from left to right,
 * and an initialisation file is read at the place where its option stands, so a later setting
 * overrides an earlier one. Routers are the exception: they accumulate, and a repeated id is
 * fatal. Both sources share the ranges defined here, so a model parameter meets the same limits
 * either way. Invalid values end in a FatalError, which leaves the fields set so far as they are.
 */
#include "driver/ArgumentParser.h"
#include "base/RunContext.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <tinyxml2.h>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "base/ValueRange.h"
#include "base/XmlInput.h"
#include "base/RoutingStrategies.h"

using tinyxml2::XMLAttribute;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

// Value of getopt for --streaming-port, which has no short form.
const int OPTION_STREAMING_PORT = 1000;
// Value of getopt for --progress, which has no short form either.
const int OPTION_PROGRESS = 1001;
// Value of getopt for --check (no short form).
const int OPTION_CHECK = 1002;
// --version neither.
const int OPTION_VERSION = 1003;

// The leading '-' returns every word that is not an option (as option 1) where it stands.
const char* const SHORT_OPTIONS = "-n:t:d:s:g:e:r:R:l:p:v:V:a:A:z:Z:b:B:y:Y:x:X:i:I:m:M:f:F:c:C:L:T:O:hq:D:Q:N:";

// The last column is what getopt returns. It needs a case in ParseArgs, or it ends as a wrong
// option, as 'r' does; OptionName also searches it to name an option in messages. Long-only
// options use values from 1000 up, outside the range of characters. An optional_argument is taken
// only when joined with an equals sign: --linkedcells=2.5 sets optarg, plain --linkedcells leaves
// it null. The row of nulls ends the table for getopt and for OptionName.
const struct option LONG_OPTIONS[] = {
    {"number", required_argument, nullptr, 'n'},
    {"tmax", required_argument, nullptr, 't'},
    {"dt", required_argument, nullptr, 'd'},
    {"fps", required_argument, nullptr, 'D'},
    {"solver", required_argument, nullptr, 's'},
    {"geometry", required_argument, nullptr, 'g'},
    {"exitstrategy", required_argument, nullptr, 'e'},
    {"randomize", required_argument, nullptr, 'r'},
    {"routing", required_argument, nullptr, 'R'},
    {"linkedcells", optional_argument, nullptr, 'l'},
    {"maxompthreads", required_argument, nullptr, 'p'},
    {"v0mu", required_argument, nullptr, 'v'},
    {"v0sigma", required_argument, nullptr, 'V'},
    {"ataumu", required_argument, nullptr, 'a'},
    {"atausigma", required_argument, nullptr, 'A'},
    {"aminmu", required_argument, nullptr, 'z'},
    {"aminsigma", required_argument, nullptr, 'Z'},
    {"bmaxmu", required_argument, nullptr, 'b'},
    {"bmaxsigma", required_argument, nullptr, 'B'},
    {"bminmu", required_argument, nullptr, 'y'},
    {"bminsigma", required_argument, nullptr, 'Y'},
    {"nuped", required_argument, nullptr, 'x'},
    {"nuwall", required_argument, nullptr, 'X'},
    {"intpwidthped", required_argument, nullptr, 'i'},
    {"intpwidthwall", required_argument, nullptr, 'I'},
    {"maxfped", required_argument, nullptr, 'm'},
    {"maxfwall", required_argument, nullptr, 'M'},
    {"disteffmaxped", required_argument, nullptr, 'f'},
    {"disteffmaxwall", required_argument, nullptr, 'F'},
    {"taumu", required_argument, nullptr, 'c'},
    {"tausigma", required_argument, nullptr, 'C'},
    {"log", required_argument, nullptr, 'L'},
    {"pathway", required_argument, nullptr, 'Q'},
    {"output-file", required_argument, nullptr, 'T'},
    {"streaming-port", required_argument, nullptr, OPTION_STREAMING_PORT},
    {"streaming-ip", required_argument, nullptr, 'O'},
    {"help", no_argument, nullptr, 'h'},
    {"inifile", optional_argument, nullptr, 'q'},
    {"generate-mesh", required_argument, nullptr, 'N'},
    {"progress", no_argument, nullptr, OPTION_PROGRESS},
    {"check", no_argument, nullptr, OPTION_CHECK},
    {"version", no_argument, nullptr, OPTION_VERSION},
    {nullptr, 0, nullptr, 0}};

// One entry per printed line, without its line break, which Usage adds. The defaults in
// parentheses are plain text that repeats the constructor's values, so a changed default has to be
// changed in both places.
const char* const HELP_TEXT[] = {
    "Usage: program options",
    "",
    "with the following options (default values in parentheses):",
    "",
    "  [-q/--inifile <filepath>]        initialisation file (ini.xml found in the current directory)",
    "  [<filepath>]                     a file name given alone is the initialisation file, as with -q",
    "  [-n/--number <filepath>]         file with the pedestrian distribution in room (inputfiles/persons.xml)",
    "  [-t/--tmax <double>]             maximal simulation time (500)",
    "  [-d/--dt <double>]               time step (0.01)",
    "  [-D/--fps <double>]              framerate (1.0 fps)",
    "  [-s/--solver <int>]              type of solver, if needed (euler)",
    "                                       1: euler (2: verlet and 3: leapfrog are not available)",
    "  [-g/--geometry <string>]         path to the geometry file (inputfiles/geo.xml)",
    "  [-e/--exitstrategy <int>]        strategy how the direction to the exit is computed (2).",
    "                                       1: Middle point of the exit line",
    "                                       2: Shortest distance point of the exit line",
    "                                       3: Shortest distance point of the exit line, but exit is 20 cm shorter",
    "                                       4: Perpendicular foot point on the exit line (5 cm shorter), else its middle point",
    "  [-l/--linkedcells [<double>]]    use of linked-cells with optional cell size (default cellsize = 2.2m)",
    "  [-R/--routing <int>]             routing strategy, one router per option (none):",
    "                                       1: local shortest path",
    "                                       2: global shortest path",
    "                                       3: quickest path",
    "                                       4: graph router (dynamic)",
    "                                       5: dummy router",
    "  [-v/--v0mu <double>]             mu for normal distribution of v0, desired velocity (1.24)",
    "  [-V/--v0sigma <double>]          sigma for normal distribution of v0, desired velocity (0.26)",
    "  [-a/--ataumu <double>]           mu for normal distribution of a_tau, factor for velocity 1st axis (0.53)",
    "  [-A/--atausigma <double>]        sigma for normal distribution of a_tau, factor for velocity 1st axis (0.001)",
    "  [-z/--aminmu <double>]           mu for normal distribution of a_min, minimal size 1st axis (0.18)",
    "  [-Z/--aminsigma <double>]        sigma for normal distribution of a_min, minimal size 1st axis (0.001)",
    "  [-b/--bmaxmu <double>]           mu for normal distribution of b_max, maximal size 2nd axis (0.25)",
    "  [-B/--bmaxsigma <double>]        sigma for normal distribution of b_max, maximal size 2nd axis (0.001)",
    "  [-y/--bminmu <double>]           mu for normal distribution of b_min, minimal size 2nd axis (0.2)",
    "  [-Y/--bminsigma <double>]        sigma for normal distribution of b_min, minimal size 2nd axis (0.001)",
    "  [-c/--taumu <double>]            mu for normal distribution of tau, reaction time (0.5)",
    "  [-C/--tausigma <double>]         sigma for normal distribution of tau, reaction time (0.001)",
    "  [-x/--nuped <double>]            strength of forces between pedestrians, factor (0.4)",
    "  [-X/--nuwall <double>]           strength of wall forces, factor (0.2)",
    "  [-i/--intpwidthped <double>]     interpolation width of pedestrian forces (0.1)",
    "  [-I/--intpwidthwall <double>]    interpolation width of wall forces (0.1)",
    "  [-m/--maxfped <double>]          interpolation parameter of pedestrian forces (3)",
    "  [-M/--maxfwall <double>]         interpolation parameter of wall forces (3)",
    "  [-f/--disteffmaxped <double>]    maximal effective distance to pedestrians (2)",
    "  [-F/--disteffmaxwall <double>]   maximal effective distance to walls (2)",
    "  [-p/--maxompthreads <int>]       threads of the force step, at most 1024 (0: every CPU this process may run on)",
    "  [-Q/--pathway <filepath>]        file for saving pedestrians path",
    "  [-L/--log <int>]                 log output (0):",
    "                                       0, 1: log output to stdout",
    "                                       2: log output to the file <logfile>.P0.dat (./Logfile.dat.P0.dat)",
    "  [--progress]                     one live progress line on standard error instead of the per-step lines",
    "  [--check]                        check the set-up only: read every file, report every problem, write nothing",
    "  [-T/--output-file <string>]      file to write the trajectories (no trajectories are written if omitted)",
    "  [--streaming-port <int>]         stream the output to the specified port",
    "  [-O/--streaming-ip <string>]     stream the output to the specified address (localhost)",
    "  [-N/--generate-mesh <string>]    write the navigation mesh to the given file",
    "  [-h/--help]                      this manual output",
    "  [--version]                      the version and the source commit",
    "",
};

// The shortest time step: below it the steps of a run (tmax / dt) are too many to ever end, and
// the clock's sums lose the step against the time.
constexpr double kMinTimeStep = 1e-6;

[[noreturn]] void ParseArgsError(const char* what)
{
    Fatal("ERROR: \tin ArgumentParser::ParseArgs() %s!!!\n", what);
}

// A TCP port a viewer can listen on.
bool IsPort(long port) { return port >= 1 && port <= 65535; }

// A whole number of an option whose invalid values have their own message: a text that is not
// a whole number reads as 0, which no such option accepts.
int OptionWhole(const char* text)
{
    // The text abc after -s becomes 0, fails the test for 1 to 3 and gets the solver message. An
    // option for which 0 is a valid value cannot use this function, because a typing error would
    // pass as 0; -p and -L use ReadWholeNumber instead.
    int value = 0;
    return ParseWholeDecimal(text, value) ? value : 0;
}

// Most threads of the force step (-p).
const int MAX_THREADS = 1024;

// Valid ranges of the model parameters, shared by the options and the initialisation file.
// Combinations (sigma against mu, b_min against b_max, dt against tau, the interpolation band
// against the cut-off distance) are checked once the whole configuration is known.
const ValueRange SPEED_MU = ValueRange::Above(0).AtMost(10).Unit("m/s"); // no pedestrian runs faster
const ValueRange SIGMA = ValueRange::AtLeast(0);
const ValueRange LENGTH = ValueRange::Above(0).Unit("m");
const ValueRange ATAU_MU = ValueRange::AtLeast(0).Unit("s");
const ValueRange TAU_MU = ValueRange::Above(0).Unit("s");
// The repulsion speed is nu times the desired speed: beyond the whole of it is outside the model.
const ValueRange NU = ValueRange::AtLeast(0).AtMost(1);
const ValueRange MAXF = ValueRange::Above(0);
const ValueRange FPS = ValueRange::Above(0).Unit("frames per second");
const ValueRange TMAX = ValueRange::Above(0).Unit("s");
// The collision-free speed model: a body of at most 1 m, a time gap of at most 10 s, repulsions
// of at most 100 times the desired direction and ranges of at most 1 m (the neighbours are read
// from the linked cells, so a longer range would be cut at the cell size).
// The contact stiffness of the force model: at dt 0.01 s the explicit step of a stiffness k
// stays stable for k dt^2 < 4 (k < 40,000); a quarter of that keeps it well damped.
const ValueRange CONTACT = ValueRange::AtLeast(0).AtMost(10000).Unit("1/s^2");
const ValueRange CFS_DIAMETER = ValueRange::Above(0).AtMost(1).Unit("m");
const ValueRange CFS_TIME_GAP = ValueRange::Above(0).AtMost(10).Unit("s");
const ValueRange CFS_STRENGTH = ValueRange::AtLeast(0).AtMost(100);
const ValueRange CFS_RANGE = ValueRange::Above(0).AtMost(1).Unit("m");
const ValueRange CFS_WEIGHT = ValueRange::AtLeast(0).AtMost(1);
const ValueRange CFS_STEER = ValueRange::AtLeast(0).AtMost(90);
const ValueRange CFS_RELAXATION = ValueRange::AtLeast(0).AtMost(10).Unit("s");

// Origin of a value given on the command line, e.g. "option -v/--v0mu".
std::string OptionName(int c)
{
    // Letters lie below 256 and print with both forms; 1001 prints as option --progress. The null
    // name of the last row stops the search, and a value found in no row gives the neutral text
    // below.
    for (const struct option* o = LONG_OPTIONS; o->name != nullptr; o++) {
        if (o->val == c)
            return c < 256 ? StringFormat("option -%c/--%s", c, o->name) : StringFormat("option --%s", o->name);
    }
    return "an option";
}

// A model parameter of an option: the value, checked against its range.
double OptionValue(int c, const char* what, const ValueRange& range)
{
    // optarg is getopt's global for the option just returned, so this must run before the next
    // getopt call. An option whose argument may be missing has to test optarg for null first, as
    // case 'l' does.
    return range.Read(optarg, what, OptionName(c));
}

// Folder part of a path including the final slash; empty for a bare file name.
std::string FolderOf(const std::string& path)
{
    // For conf/ini.xml the slash is at position 4, so the first 5 characters, conf/, are returned.
    // Keeping the slash lets Resolve join by plain concatenation.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A relative name from a file is taken relative to that file's folder.
std::string Resolve(const std::string& folder, const std::string& name)
{
    // With the folder conf/, geo.xml becomes conf/geo.xml, while /data/geo.xml stays as it is. An
    // empty name stays empty instead of turning into the folder's path. An initialisation file
    // given without a folder leaves names relative to the current directory.
    if (name.empty() || name[0] == '/')
        return name;
    return folder + name;
}

// Readers of XML elements: whatever they require but do not find is reported naming the element
// and the file, and is fatal (throws FatalError).

// Text of an element that must have some.
const char* RequiredText(const XMLElement* e, const std::string& file)
{
    // GetText gives null for an empty element and also when the first child is another element
    // instead of text. The returned pointer belongs to the XML document, so a caller that needs
    // the text longer must copy it.
    const char* text = e->GetText();
    if (text == nullptr) {
        Fatal("ERROR: \t<%s> in file <%s>: missing text", e->Name(), file.c_str());
    }
    return text;
}

// An attribute that must be present.
const char* RequiredAttribute(const XMLElement* e, const char* name, const std::string& file)
{
    return ReadAttribute(e, {name, true, nullptr, EmptyAttribute::Given}, file);
}

} // namespace

// These values hold for whatever neither the options nor a file set, and HELP_TEXT shows many of
// them to the user. The two input file names are not passed through Resolve, so they are relative
// to the current directory. The port starts at -1, which IsPort rejects, so it cannot be mistaken
// for a configured one.
ArgumentParser::ArgumentParser(RunContext& context)
    : _context(context),
      _personsFilename("inputfiles/persons.xml"),
      _geometryFilename("inputfiles/geo.xml"),
      _hostname("localhost"),
      _errorLogFile("./Logfile.dat"),
      _tmax(500.0),
      _dt(0.01),
      _fps(1.0),
      _linkedCells(false),
      _linkedCellSize(2.2),
      _v0Mu(1.24),
      _v0Sigma(0.26),
      _bMaxMu(0.25),
      _bMaxSigma(0.001),
      _bMinMu(0.2),
      _bMinSigma(0.001),
      _aTauMu(0.53),
      _aTauSigma(0.001),
      _aMinMu(0.18),
      _aMinSigma(0.001),
      _tauMu(0.5),
      _tauSigma(0.001),
      _nuPed(0.4),
      _nuWall(0.2),
      _intPWidthPed(0.1),
      _intPWidthWall(0.1),
      _maxFPed(3.0),
      _maxFWall(3.0),
      _distEffMaxPed(2.0),
      _distEffMaxWall(2.0),
      _seed(0),
      _solver(1),
      _exitStrategy(2),
      _log(0),
      _port(-1),
      _maxOpenMPThreads(0),
      _fileFormat(FORMAT_XML_PLAIN),
      _progress(false)
{
}

// The text goes through a %s, so a percent sign in it would print as it is. The flush comes last
// because the callers return or throw straight afterwards.
void ArgumentParser::Usage() const
{
    for (const char* line : HELP_TEXT)
        _context.PrintError("%s\n", line);
    _context.FlushError();
}

// Returns true when the configuration was read and false when the user asked for the help or the
// version, so there is nothing to run. Wrong input throws. Order matters: in -t 100 -q ini.xml -t
// 50 the file may replace the 100, and the 50 wins over both. An empty first word is not taken as
// a file name; getopt returns it as a stray word, which is an error.
bool ArgumentParser::ParseArgs(int argc, char** argv)
{
    if (argc == 1) {
        _context.Log().Write("INFO: \tTrying to load the default configuration from the file <ini.xml>");
        ParseIniFile("ini.xml");
        return true;
    }
    // A single file name alone is the initialisation file, as with -q.
    if (argc == 2 && argv[1][0] != '-' && argv[1][0] != '\0') {
        _context.Log().Write("INFO: \t Loading initialization file <" + std::string(argv[1]) + ">");
        ParseIniFile(argv[1]);
        return true;
    }

    optind = 0; // full re-initialisation of getopt, so a second parse starts afresh
    int c;
    // The long_only variant also accepts long names with one dash, so -tmax 100 works like --tmax
    // 100. The result is -1 at the end of the words or after a bare double dash.
    while ((c = getopt_long_only(argc, argv, SHORT_OPTIONS, LONG_OPTIONS, nullptr)) != -1) {
        switch (c) {
        case 'n':
            _personsFilename = optarg;
            break;
        case 't':
            // A run where nobody can leave would never end: tmax is a finite number.
            if (!ParseDecimal(optarg, _tmax))
                Fatal("ERROR: \tin ArgumentParser::ParseArgs() tmax <%s> is not a finite decimal number!!!\n",
                      optarg);
            // Written as a negation so that a NaN, for which the comparison is false, would fail
            // as well.
            if (!(_tmax > 0))
                ParseArgsError("tmax has to be positiv");
            break;
        case 'd':
            // An infinite step makes the first time after 0 a NaN (0 * inf), one too small to
            // be held exactly would never end the run.
            if (!ParseDecimal(optarg, _dt))
                Fatal("ERROR: \tin ArgumentParser::ParseArgs() dt <%s> is not a finite decimal number!!!\n",
                      optarg);
            if (!(_dt > 0))
                ParseArgsError("dt has to be positiv");
            // Tested after the sign, so 0 and negative steps get the message above. Exactly 1e-6
            // passes and 1e-7 fails. The limit in the message is typed text and has to follow
            // kMinTimeStep if that changes.
            if (_dt < kMinTimeStep)
                Fatal("ERROR: \tin ArgumentParser::ParseArgs() dt <%s> is below the shortest time step "
                      "1e-06 s (with a shorter one the run would never reach its end)!!!\n",
                      optarg);
            break;
        case 'D':
            _fps = OptionValue(c, "the frame rate", FPS);
            break;
        case 's': {
            const int solver = OptionWhole(optarg);
            if (solver < 1 || solver > 3)
                ParseArgsError("wrong value for solver type");
            _solver = solver;
            break;
        }
        case 'g':
            _geometryFilename = optarg;
            break;
        case 'e': {
            const int strategy = OptionWhole(optarg);
            if (strategy < 1 || strategy > 4)
                ParseArgsError("wrong value for exit strategy");
            _exitStrategy = strategy;
            break;
        }
        case 'R': {
            // The number serves twice: it selects the strategy and becomes the router's id. So -R
            // 1 -R 2 gives routers 1 and 2, and a second -R 2 is fatal in AddRouter. The origin -R
            // keeps the router when an initialisation file is read later.
            const int value = OptionWhole(optarg);
            const RoutingStrategyEntry* entry = RoutingStrategyByOption(value);
            if (entry == nullptr)
                ParseArgsError("wrong value for routing strategy");
            AddRouter(value, entry->strategy, "-R");
            break;
        }
        case 'l':
            // The option alone switches the cells on and keeps the size set so far, 2.2 unless
            // something changed it. optarg is null only for the long form without an equals sign.
            _linkedCells = true;
            if (optarg != nullptr)
                _linkedCellSize = OptionValue(c, "the linked cell size", LENGTH);
            break;
        case 'p':
            // The default 0 stands, by the help, for every CPU the process may run on. The upper
            // limit is tested here, so 1024 passes and 1025 is fatal.
            _maxOpenMPThreads = ReadWholeNumber(optarg, "the number of threads", OptionName(c));
            // Each thread takes a stack and a share of every step: beyond a machine's size.
            if (_maxOpenMPThreads > MAX_THREADS)
                Fatal("ERROR: \tthe number of threads <%s> of %s is out of range: it has to be at most %d",
                      optarg, OptionName(c).c_str(), MAX_THREADS);
            break;
        // From here to -C the range passed is the one the readers of the initialisation file use
        // for the same field. Changing one side alone would make a value valid in the file and
        // invalid as an option, or the reverse. The text is what an error message calls the
        // parameter.
        case 'v': _v0Mu = OptionValue(c, "the desired speed mu", SPEED_MU); break;
        case 'V': _v0Sigma = OptionValue(c, "the desired speed sigma", SIGMA); break;
        case 'a': _aTauMu = OptionValue(c, "the speed factor a_tau mu", ATAU_MU); break;
        case 'A': _aTauSigma = OptionValue(c, "the speed factor a_tau sigma", SIGMA); break;
        case 'z': _aMinMu = OptionValue(c, "the minimal first axis a_min mu", LENGTH); break;
        case 'Z': _aMinSigma = OptionValue(c, "the minimal first axis a_min sigma", SIGMA); break;
        case 'b': _bMaxMu = OptionValue(c, "the maximal second axis b_max mu", LENGTH); break;
        case 'B': _bMaxSigma = OptionValue(c, "the maximal second axis b_max sigma", SIGMA); break;
        case 'y': _bMinMu = OptionValue(c, "the minimal second axis b_min mu", LENGTH); break;
        case 'Y': _bMinSigma = OptionValue(c, "the minimal second axis b_min sigma", SIGMA); break;
        case 'x': _nuPed = OptionValue(c, "the pedestrian force strength nu", NU); break;
        case 'X': _nuWall = OptionValue(c, "the wall force strength nu", NU); break;
        case 'i': _intPWidthPed = OptionValue(c, "the pedestrian interpolation width", LENGTH); break;
        case 'I': _intPWidthWall = OptionValue(c, "the wall interpolation width", LENGTH); break;
        case 'm': _maxFPed = OptionValue(c, "the pedestrian force cap factor", MAXF); break;
        case 'M': _maxFWall = OptionValue(c, "the wall force cap", MAXF); break;
        case 'f': _distEffMaxPed = OptionValue(c, "the pedestrian force cut-off distance", LENGTH); break;
        case 'F': _distEffMaxWall = OptionValue(c, "the wall force cut-off distance", LENGTH); break;
        case 'c': _tauMu = OptionValue(c, "the reaction time tau mu", TAU_MU); break;
        case 'C': _tauSigma = OptionValue(c, "the reaction time tau sigma", SIGMA); break;
        case 'L': _log = ReadWholeNumber(optarg, "the log option", OptionName(c)); break;
        case 'Q': _pathwayFile = optarg; break;
        case 'T': _trajectoriesFile = optarg; break;
        case OPTION_STREAMING_PORT:
            _port = OptionWhole(optarg);
            if (!IsPort(_port))
                Fatal("ERROR: \tin ArgumentParser::ParseArgs() the streaming port <%s> has to be between 1 and 65535!!!\n",
                      optarg);
            break;
        case 'O': _hostname = optarg; break;
        case 'N': _navigationMesh = optarg; break;
        case OPTION_PROGRESS: _progress = true; break;
        case OPTION_CHECK: _checkOnly = true; break;
        case 'h':
            // Parsing stops here, so later words are not looked at, while earlier options,
            // including a -q, have already taken effect.
            Usage();
            return false;
        case OPTION_VERSION:
            _context.Print("zensim %s (source commit %s)\n", ZEN_VERSION, ZEN_COMMIT);
            _context.FlushOutput();
            return false;
        case 'q': {
            // The file is applied at this point of the command line: what it sets replaces earlier
            // options, and later options replace what it sets. Without an argument, as with a bare
            // --inifile, ini.xml in the current directory is read.
            const std::string inifile = optarg != nullptr ? optarg : "ini.xml";
            _context.Log().Write("INFO: \t Loading initialization file <" + inifile + ">");
            ParseIniFile(inifile);
            break;
        }
        case 1: // a word that belongs to no option
            // Reached because of the leading dash in SHORT_OPTIONS; otherwise getopt would move
            // such words to the end. A file name next to other options therefore has to be given
            // with -q.
            _context.Log().Write("ERROR: \tin ArgumentParser::ParseArgs() unexpected argument <%s>!!!\n", optarg);
            Usage();
            throw FatalError("unexpected argument", true);
        default: // unknown option, -r/--randomize, missing argument
            _context.Log().Write("ERROR: \tin ArgumentParser::ParseArgs() wrong program options!!!\n");
            Usage();
            throw FatalError("wrong program options", true);
        }
    }
    // Words after "--".
    if (optind < argc) {
        _context.Log().Write("ERROR: \tin ArgumentParser::ParseArgs() unexpected argument <%s>!!!\n", argv[optind]);
        Usage();
        throw FatalError("unexpected argument", true);
    }
    return true;
}

// Registers a router unless its id is taken. _routingStrategies and _routerOrigins run in
// parallel: one index in both describes the same router, so they must grow and shrink together.
// The origin is either the marker -R or the name of the persons file, and ParseIniFile uses it to
// decide which routers to drop. Ids are unique over both sources: -R 2 together with a router of
// id 2 in the persons file is fatal.
void ArgumentParser::AddRouter(int id, RoutingStrategy strategy, const std::string& origin)
{
    for (size_t i = 0; i < _routingStrategies.size(); i++) {
        if (_routingStrategies[i].first == id)
            Fatal("ERROR: \tthe router id <%d> from %s is already used by a router from %s: router ids have to be unique",
                  id, origin == "-R" ? "option -R" : ("file <" + origin + ">").c_str(),
                  _routerOrigins[i] == "-R" ? "option -R" : ("file <" + _routerOrigins[i] + ">").c_str());
    }
    _routingStrategies.emplace_back(id, strategy);
    _routerOrigins.push_back(origin);
}

// Reads one initialisation file on top of the current configuration and may run several times in a
// parse, once per -q. File-based routers are removed before new ones are added, and the file names
// are read before ReadRouters, which opens the persons file. The XML document lives until this
// function returns, so the readers can work with pointers into it.
void ArgumentParser::ParseIniFile(std::string inifile)
{
    _context.Log().Write("INFO: \tParsing the ini file");
    _iniFiles.push_back(inifile);
    // A file read again, or a second file, replaces the routers an earlier file added.
    for (size_t i = _routingStrategies.size(); i-- > 0;) {
        // Going from the last index down keeps the indices still to be visited right after an
        // erase. With the origins -R, p.xml, p.xml the loop removes 2, then 1, and keeps 0. If the
        // old entries stayed, reading the same persons file again would fail in AddRouter on
        // repeated ids.
        if (_routerOrigins[i] != "-R") {
            _routingStrategies.erase(_routingStrategies.begin() + static_cast<long>(i));
            _routerOrigins.erase(_routerOrigins.begin() + static_cast<long>(i));
        }
    }
    const std::string folder = FolderOf(inifile);
    XMLDocument doc(true, tinyxml2::COLLAPSE_WHITESPACE);
    // Created with collapsed white space, so an indented file name reads as the bare name.
    const XMLElement* root = LoadXmlRoot(_context.Log(), doc, inifile, "ZENgcfm", "ini");

    ReadIniFileNames(root, inifile, folder);
    if (const XMLElement* traj = root->FirstChildElement("trajectories"))
        ReadIniTrajectories(traj, inifile, folder);
    ReadIniProgress(root, inifile);

    const XMLElement* params = root->FirstChildElement("parameters");
    if (params == nullptr) {
        // Leaving here also skips ReadRouters, so without a parameters element the persons file is
        // not opened here and the routers left are those from -R.
        _context.Log().Write("INFO: \tno gcfm parameter values found");
        return;
    }
    ReadIniRun(params, inifile);
    ReadIniDistributions(params, inifile);
    ReadIniForces(params, inifile);
    ReadIniForceOptions(params, inifile);
    ReadIniModel(params, inifile);
    // Uses the persons file name as it stands now: a -n before this file counts unless the file
    // has its own person element, and a -n after it changes the name without reading routers
    // again.
    ReadRouters();
    _context.Log().Write("INFO: \tdone parsing ini");
}

// Reads the seed and the file names that stand directly below the root. Each element is optional,
// but one that is present must have text. Names are resolved against the folder of the
// initialisation file, while the log shows them as written: geo.xml in conf/ini.xml is stored as
// conf/geo.xml and logged as geo.xml.
void ArgumentParser::ReadIniFileNames(const XMLElement* root, const std::string& inifile,
                                      const std::string& folder)
{
    if (const XMLElement* e = root->FirstChildElement("seed")) {
        // Read only: the simulation seeds its random source with it.
        _seed = ReadWholeNumber(RequiredText(e, inifile), "the seed", "<seed> in file <" + inifile + ">");
        _context.Log().Write("INFO: \tseed < %d >", _seed);
    }
    if (const XMLElement* e = root->FirstChildElement("geometry")) {
        const std::string name = RequiredText(e, inifile);
        _geometryFilename = Resolve(folder, name);
        _context.Log().Write("INFO: \tgeometry <" + name + ">");
    }
    if (const XMLElement* e = root->FirstChildElement("person")) {
        const std::string name = RequiredText(e, inifile);
        _personsFilename = Resolve(folder, name);
        _context.Log().Write("INFO: \tperson <" + name + ">");
    }
    if (const XMLElement* e = root->FirstChildElement("routing")) {
        const std::string name = RequiredText(e, inifile);
        _routingFile = Resolve(folder, name);
        _context.Log().Write("INFO: \trouting <" + name + ">");
    }
    if (const XMLElement* e = root->FirstChildElement("traffic")) {
        const std::string name = RequiredText(e, inifile);
        _trafficFile = Resolve(folder, name);
        _context.Log().Write("INFO: \ttraffic <" + name + ">");
    }
    if (const XMLElement* e = root->FirstChildElement("logfile")) {
        const std::string name = RequiredText(e, inifile);
        _errorLogFile = Resolve(folder, name);
        // Naming a log file also selects log output 2, the file output of -L, so the name has an
        // effect without the option. It replaces an earlier -L; a later -L wins again.
        _log = 2;
        _context.Log().Write("INFO: \tlogfile <" + name + ">");
    }

}

void ArgumentParser::ReadIniTrajectories(const XMLElement* traj, const std::string& inifile,
                                         const std::string& folder)
{
    if (const char* fps = traj->Attribute("fps"))
        _fps = FPS.Read(fps, "the frame rate", "<trajectories fps> in file <" + inifile + ">");
    const char* format = traj->Attribute("format");
    // Unlike the frame rate, a missing format does not keep an earlier choice: it selects
    // xml-plain, even if a file read before chose another.
    const std::string formatText = format != nullptr ? format : "xml-plain";
    if (formatText == "xml-plain")
        _fileFormat = FORMAT_XML_PLAIN;
    else if (formatText == "xml-bin")
        _fileFormat = FORMAT_XML_BIN;
    else if (formatText == "plain")
        _fileFormat = FORMAT_PLAIN;
    else if (formatText == "vtk")
        _fileFormat = FORMAT_VTK;
    else
        Fatal("ERROR: \t<trajectories> in file <%s>: unknown format <%s>: it has to be xml-plain, xml-bin, "
              "plain or vtk", inifile.c_str(), formatText.c_str());

    if (const XMLElement* file = traj->FirstChildElement("file")) {
        // Without a location the path set before, for example by an earlier -T, stays in force and
        // is the one logged.
        std::string shown = _trajectoriesFile;
        if (const char* location = file->Attribute("location")) {
            shown = location;
            _trajectoriesFile = Resolve(folder, location);
        }
        _context.Log().Write("INFO: \toutput file  <" + shown + ">");
        _context.Log().Write("INFO: \tin format <%s> at <%f> frames per seconds", formatText.c_str(), _fps);
    }
    if (const XMLElement* socket = traj->FirstChildElement("socket")) {
        // Host name and port are set separately: a socket with a port alone keeps the host set so
        // far, localhost by default, and one with a host alone leaves the port as it was.
        if (const char* host = socket->Attribute("hostname"))
            _hostname = host;
        if (const char* port = socket->Attribute("port")) {
            // The whole text must be a port number: a cut or wrapped value would stream elsewhere.
            char* end = nullptr;
            // strtol sets errno on overflow but does not clear it on success, so an old error
            // would otherwise reject a good port.
            errno = 0;
            const long value = std::strtol(port, &end, 10);
            // The four tests catch a text without digits, trailing characters as in 8080x, a
            // number too large for long, and a value outside 1 to 65535 such as 70000. The value
            // is still a long here, so nothing is cut before the comparison.
            if (end == port || *end != '\0' || errno != 0 || !IsPort(value))
                Fatal("ERROR: \t<socket> in file <%s>: the port <%s> has to be between 1 and 65535",
                      inifile.c_str(), port);
            _port = static_cast<int>(value);
        }
        _context.Log().Write("INFO: \tStreaming results to output [%s:%d] ", _hostname.c_str(), _port);
    }
}

// Sets the flag in both directions, so false here cancels an earlier --progress, and a --progress
// after the file turns it on again. The comparison is exact: True or 1 is fatal.
void ArgumentParser::ReadIniProgress(const XMLElement* root, const std::string& inifile)
{
    const XMLElement* e = root->FirstChildElement("progress");
    if (e == nullptr)
        return;
    const std::string text = RequiredText(e, inifile);
    if (text == "true")
        _progress = true;
    else if (text == "false")
        _progress = false;
    else
        Fatal("ERROR: \t<progress> in file <%s>: <%s> is not true or false", inifile.c_str(),
              text.c_str());
    _context.Log().Write("INFO: \tprogress <" + text + ">");
}

void ArgumentParser::ReadIniRun(const XMLElement* params, const std::string& inifile)
{
    if (const XMLElement* e = params->FirstChildElement("tmax")) {
        const std::string text = RequiredText(e, inifile);
        const std::string unit = RequiredAttribute(e, "unit", inifile);
        const std::string origin = "<tmax> in file <" + inifile + ">";
        // Seconds, minutes or hours, converted to seconds.
        double factor = 0;
        if (unit == "s")
            factor = 1;
        else if (unit == "min")
            factor = 60;
        else if (unit == "h")
            factor = 3600;
        else
            Fatal("ERROR: \t%s: unknown unit <%s>: it has to be s, min or h", origin.c_str(), unit.c_str());
        // A value of 2 in min gives 60 * 2 = 120 s. Read checks the number as written, Check the
        // converted one, because the factor can carry a very large number beyond what a double
        // holds.
        _tmax = factor * TMAX.Read(text.c_str(), "the maximal time", origin);
        TMAX.Check(_tmax, "", "the maximal time in seconds", origin);
        _context.Log().Write("INFO: \tpTmax <%s %s = %g s>", text.c_str(), unit.c_str(), _tmax);
    }
    if (const XMLElement* e = params->FirstChildElement("solver")) {
        const std::string text = RequiredText(e, inifile);
        if (text == "euler")
            _solver = 1;
        else if (text == "verlet")
            _solver = 2;
        else if (text == "leapfrog")
            _solver = 3;
        else {
            Fatal("ERROR: \twrong value for solver type!!!\n");
        }
        _context.Log().Write("INFO: \tpSolver <" + text + ">");
    }
    if (const XMLElement* e = params->FirstChildElement("stepsize")) {
        const char* text = RequiredText(e, inifile);
        // ParseDecimal writes straight into _dt and the log line comes before the range tests, so
        // a step that is then rejected has already been logged. The log shows six decimals, so
        // 1e-7 appears as 0.000000; the error messages quote the original text.
        if (!ParseDecimal(text, _dt)) {
            Fatal("ERROR: \t<stepsize> in file <%s>: the time step <%s> is not a finite decimal number",
                  inifile.c_str(), text);
        }
        _context.Log().Write("INFO: \tstepsize <%f>", _dt);
        if (!(_dt > 0)) {
            Fatal("ERROR: \t<stepsize> in file <%s>: the time step <%s> has to be above 0",
                  inifile.c_str(), text);
        }
        if (_dt < kMinTimeStep) {
            Fatal("ERROR: \t<stepsize> in file <%s>: the time step <%s> is out of range: it has to be "
                  "at least 1e-06 [s] (with a shorter one the run would never reach its end)",
                  inifile.c_str(), text);
        }
    }
    if (const XMLElement* e = params->FirstChildElement("exitCrossingStrategy")) {
        const char* text = RequiredText(e, inifile);
        int strategy = 0;
        // The number is tested only if the text parsed, so 2.5 fails at the first part and 5 at
        // the last. The accepted values are those of -e.
        if (!ParseWholeDecimal(text, strategy) || strategy < 1 || strategy > 4) {
            Fatal("ERROR: \t<exitCrossingStrategy> in file <%s>: <%s> is not 1, 2, 3 or 4",
                  inifile.c_str(), text);
        }
        _exitStrategy = strategy;
        _context.Log().Write("INFO: \texitCrossingStrategy < %d >", _exitStrategy);
    }
    if (const XMLElement* e = params->FirstChildElement("linkedcells")) {
        // Both attributes must be present even when enabled is false, but the size is parsed only
        // for true. With false the stored size stays, and an earlier -l is cancelled.
        const std::string enabled = RequiredAttribute(e, "enabled", inifile);
        const char* cellSize = RequiredAttribute(e, "cell_size", inifile);
        if (enabled == "true") {
            _linkedCells = true;
            _linkedCellSize = LENGTH.Read(cellSize, "the linked cell size", "<linkedcells cell_size> in file <" +
                                                                                inifile + ">");
            _context.Log().Write("INFO: \tlinked cells enabled with size  <" + std::string(cellSize) + ">");
        } else if (enabled == "false") {
            _linkedCells = false;
            _context.Log().Write("INFO: \tlinked cells disabled");
        } else {
            Fatal("ERROR: \t<linkedcells> in file <%s>: enabled <%s> is not true or false", inifile.c_str(),
                  enabled.c_str());
        }
    }

}

// Works through a table that ties an element name to the two fields it fills, so another
// distribution needs just one more row. A missing element keeps both values; a present one must
// give both mu and sigma, unlike the force elements, whose attributes are optional. A v0 with mu
// 1.34 and sigma 0.2 sets _v0Mu and _v0Sigma.
void ArgumentParser::ReadIniDistributions(const XMLElement* params, const std::string& inifile)
{
    // Normal distributions: element name, label in the log, mu and sigma fields.
    struct Distribution {
        const char* element;
        const char* label;
        double* mu;
        double* sigma;
        const ValueRange& muRange;
    };
    const Distribution distributions[] = {
        {"v0", "desired velocity", &_v0Mu, &_v0Sigma, SPEED_MU},
        {"bmax", "Bmax", &_bMaxMu, &_bMaxSigma, LENGTH},
        {"bmin", "Bmin", &_bMinMu, &_bMinSigma, LENGTH},
        {"amin", "Amin", &_aMinMu, &_aMinSigma, LENGTH},
        {"tau", "Tau", &_tauMu, &_tauSigma, TAU_MU},
        {"atau", "Atau", &_aTauMu, &_aTauSigma, ATAU_MU},
    };
    for (const Distribution& d : distributions) {
        const XMLElement* e = params->FirstChildElement(d.element);
        if (e == nullptr)
            continue;
        WarnUnknownAttributes(_context.Log(), e, {"mu", "sigma"}, inifile);
        const std::string mu = RequiredAttribute(e, "mu", inifile);
        const std::string sigma = RequiredAttribute(e, "sigma", inifile);
        const std::string origin = "<" + std::string(d.element) + "> in file <" + inifile + ">";
        *d.mu = d.muRange.Read(mu.c_str(), "mu", origin);
        *d.sigma = SIGMA.Read(sigma.c_str(), "sigma", origin);
        _context.Log().Write("INFO: \t" + std::string(d.label) + " mu=" + mu + " ," + " sigma=" + sigma + " ");
    }

}

// Fills the four fields of the pedestrian or the wall force from one element each. The attribute
// names need care: dist_max sets the force cap that -m and -M set, and disteff_max sets the
// cut-off distance of -f and -F.
void ArgumentParser::ReadIniForces(const XMLElement* params, const std::string& inifile)
{
    // Repulsive forces: element name, label, nu, max-f, dist-eff-max and interpolation width fields.
    struct Force {
        const char* element;
        const char* label;
        double* nu;
        double* maxF;
        double* distEffMax;
        double* intPWidth;
    };
    const Force forces[] = {
        {"force_ped", "frep_ped", &_nuPed, &_maxFPed, &_distEffMaxPed, &_intPWidthPed},
        {"force_wall", "frep_wall", &_nuWall, &_maxFWall, &_distEffMaxWall, &_intPWidthWall},
    };
    for (const Force& f : forces) {
        const XMLElement* e = params->FirstChildElement(f.element);
        if (e == nullptr)
            continue;
        WarnUnknownAttributes(_context.Log(), e, {"nu", "dist_max", "disteff_max", "interpolation_width"}, inifile);
        const std::string origin = "<" + std::string(f.element) + "> in file <" + inifile + ">";
        // Every attribute is optional: one not given keeps its value so far (the default).
        const auto read = [&](const char* name, double* field, const ValueRange& range) {
            // The text returned by this lambda is the value in force after reading, whether given
            // or kept. So a force_ped that has just nu 0.3 logs 0.3 and then 3, 2 and 0.1 if the
            // other fields still have their defaults.
            const char* text = ReadAttribute(e, {name, false, nullptr, EmptyAttribute::Given});
            if (text != nullptr)
                *field = range.Read(text, name, origin);
            return StringFormat("%g", *field);
        };
        const std::string nu = read("nu", f.nu, NU);
        const std::string distMax = read("dist_max", f.maxF, MAXF);
        const std::string distEffMax = read("disteff_max", f.distEffMax, LENGTH);
        const std::string width = read("interpolation_width", f.intPWidth, LENGTH);
        _context.Log().Write("INFO: \t" + std::string(f.label) + " mu=" + nu + ", dist_max=" + distMax +
                   ", disteff_max=" + distEffMax + ", interpolation_width=" + width);
    }

}

// ReadIniModel compares the model element with these names, so they are part of the file format,
// and renaming one would make existing files fail. The text after the switch is reached only by a
// value that neither case handles.
const char* ArgumentParser::ModelName(Model model)
{
    switch (model) {
    case Model::GeneralizedCentrifugalForce:
        return "gcfm";
    case Model::CollisionFreeSpeed:
        return "collision_free_speed";
    }
    return "unknown";
}

void ArgumentParser::ReadIniForceOptions(const XMLElement* params, const std::string& inifile)
{
    const XMLElement* e = params->FirstChildElement("force_options");
    if (e == nullptr)
        return;
    const std::string origin = "<force_options> in file <" + inifile + ">";
    // The field is written after the text has been checked, and an absent attribute returns early
    // and leaves it alone. Words other than true and false, such as yes, are fatal.
    const auto flag = [&](const char* name, bool& value) {
        const char* text = ReadAttribute(e, {name}, inifile);
        if (text == nullptr)
            return;
        const std::string t = text;
        if (t != "true" && t != "false")
            Fatal("ERROR: \t%s: %s <%s> is not true or false", origin.c_str(), name, text);
        value = t == "true";
        _context.Log().Write("INFO: \tforce_options " + std::string(name) + "=" + t);
    };
    flag("wall_ends", _forceOptions.wallEnds);
    if (const char* text = ReadAttribute(e, {"contact"}, inifile)) {
        // The largest accepted stiffness, 10000, gives k dt^2 = 10000 * 0.0001 = 1 at the default
        // step of 0.01 s, against the limit of 4.
        _forceOptions.contactStiffness = CONTACT.Read(text, "the contact stiffness (contact)", origin);
        _context.Log().Write("INFO: \tforce_options contact=" + std::string(text));
    }
    // Without this pass a misspelt wall_end would be ignored and the default would stay in force
    // unseen. A new attribute has to be added to the names tested here as well as read above.
    for (const XMLAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next()) {
        const std::string name = a->Name();
        if (name != "wall_ends" && name != "contact")
            Fatal("ERROR: \t%s: unknown attribute '%s'", origin.c_str(), a->Name());
    }
}

// Selects the model and reads the parameters of the collision-free speed model. The two are
// independent: the parameters are read and checked even when the model element selects gcfm or is
// absent, so a bad value there is fatal in both cases.
void ArgumentParser::ReadIniModel(const XMLElement* params, const std::string& inifile)
{
    if (const XMLElement* e = params->FirstChildElement("model")) {
        const std::string text = RequiredText(e, inifile);
        if (text == ModelName(Model::GeneralizedCentrifugalForce))
            _model = Model::GeneralizedCentrifugalForce;
        else if (text == ModelName(Model::CollisionFreeSpeed))
            _model = Model::CollisionFreeSpeed;
        else
            Fatal("ERROR: \t<model> in file <%s>: <%s> is not gcfm or collision_free_speed", inifile.c_str(),
                  text.c_str());
        _context.Log().Write("INFO: \tmodel <" + text + ">");
    }
    const XMLElement* e = params->FirstChildElement("collision_free_speed");
    if (e == nullptr)
        return;
    // Each attribute is optional; a given one must lie in its range.
    struct Attribute {
        const char* name;
        // Wording for the error message, completed by the attribute name: the time gap T
        // (time_gap).
        const char* what;
        double* value;
        const ValueRange& range;
    };
    // The rows serve twice: for reading the numbers and, at the end, for recognising the attribute
    // names. A new number needs one row; a new flag needs an entry in flags and also its name in
    // the last loop.
    const Attribute attributes[] = {
        {"diameter", "the body diameter l", &_collisionFreeSpeed.diameter, CFS_DIAMETER},
        {"time_gap", "the time gap T", &_collisionFreeSpeed.timeGap, CFS_TIME_GAP},
        {"ped_strength", "the pedestrian repulsion strength a", &_collisionFreeSpeed.pedStrength, CFS_STRENGTH},
        {"ped_range", "the pedestrian repulsion range D", &_collisionFreeSpeed.pedRange, CFS_RANGE},
        {"wall_strength", "the wall repulsion strength a_wall", &_collisionFreeSpeed.wallStrength, CFS_STRENGTH},
        {"wall_range", "the wall repulsion range D_wall", &_collisionFreeSpeed.wallRange, CFS_RANGE},
        {"behind_weight", "the weight of a neighbour behind", &_collisionFreeSpeed.behindWeight, CFS_WEIGHT},
        {"direction_time", "the direction relaxation time", &_collisionFreeSpeed.directionTime, CFS_RELAXATION},
        {"steer_angle", "the steering angle in degrees", &_collisionFreeSpeed.steerAngle, CFS_STEER},
    };
    const std::string origin = "<collision_free_speed> in file <" + inifile + ">";
    for (const Attribute& a : attributes) {
        const char* text = ReadAttribute(e, {a.name}, inifile);
        if (text == nullptr)
            continue;
        *a.value = a.range.Read(text, std::string(a.what) + " (" + a.name + ")", origin);
        _context.Log().Write("INFO: \tcollision_free_speed " + std::string(a.name) + "=" + text);
    }
    const std::pair<const char*, bool*> flags[] = {{"body_gap", &_collisionFreeSpeed.bodyGap},
                                                   {"wall_slide", &_collisionFreeSpeed.wallSlide}};
    for (const auto& flag : flags) {
        const char* text = ReadAttribute(e, {flag.first}, inifile);
        if (text == nullptr)
            continue;
        const std::string t = text;
        if (t != "true" && t != "false")
            Fatal("ERROR: \t%s: %s <%s> is not true or false", origin.c_str(), flag.first, text);
        *flag.second = t == "true";
        _context.Log().Write("INFO: \tcollision_free_speed " + std::string(flag.first) + "=" + t);
    }
    for (const XMLAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next()) {
        // The two flags are compared by name, the numbers through the table. This runs after the
        // reading, so a bad value is reported before an unknown name.
        bool known = std::string(a->Name()) == "body_gap" || std::string(a->Name()) == "wall_slide";
        for (const Attribute& b : attributes)
            known = known || std::string(a->Name()) == b.name;
        if (!known)
            Fatal("ERROR: \t%s: unknown attribute '%s'", origin.c_str(), a->Name());
    }
}

// Adds the routers of the persons file to those given with -R. A persons file without a routers
// element is fatal, while an empty routers element adds nothing and passes here.
void ArgumentParser::ReadRouters()
{
    // The routers are listed in the persons file configured at this point.
    XMLDocument personsDoc(true, tinyxml2::COLLAPSE_WHITESPACE);
    const XMLElement* personsRoot = LoadXmlRoot(_context.Log(), personsDoc, _personsFilename, "persons", "person");
    const XMLElement* routers = personsRoot->FirstChildElement("routers");
    if (routers == nullptr) {
        Fatal("ERROR:\tNo routers found.");
    }
    for (const XMLElement* r = routers->FirstChildElement("router"); r != nullptr;
         r = r->NextSiblingElement("router")) {
        WarnUnknownAttributes(_context.Log(), r, {"id", "method"}, _personsFilename);
        // The file chooses the id freely, unlike -R, where it equals the strategy number; here the
        // method name alone decides the strategy.
        const int id = ReadWholeNumber(RequiredAttribute(r, "id", _personsFilename), "the router id",
                                       "<router> in file <" + _personsFilename + ">");
        const std::string method = RequiredAttribute(r, "method", _personsFilename);
        const RoutingStrategyEntry* entry = RoutingStrategyByMethod(method);
        if (entry == nullptr) {
            _context.Log().Write("ERROR: \twrong value for routing strategy!!!\n");
            _context.Print("%s\n", method.c_str());
            _context.FlushOutput();
            throw FatalError("wrong value for routing strategy: " + method, true);
        }
        // The file name as origin marks the router for removal when the next initialisation file
        // is read. AddRouter also rejects an id that occurs twice in the file or is taken by -R.
        AddRouter(id, entry->strategy, _personsFilename);
    }
}
