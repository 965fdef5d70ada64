#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/RunZensim.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include "common/TrajectoryAudit.h"

// Whole runs of the collision-free speed model (<model>collision_free_speed</model>).
namespace {

const std::string kData = ZEN_TEST_DATA;
const std::string kExamples = ZEN_EXAMPLES;
// The tolerance of the bodies' checks (metres). The positions are written in centimetres with
// two decimals (0.05 mm per coordinate); and the bound of the spacing holds against the
// positions at the start of a step, so a neighbour stepping sideways into the path in the same
// step can shave a fraction of a millimetre (0.14 mm seen at the 0.8 m door).
const double kTolerance = 1e-3;

struct RunResult {
    int status = -1;
    std::string log;          // standard output
    std::string errors;       // standard error
    std::string trajectories;
};

// Writes an initialisation file for the model: geometry and persons files, the attributes of
// <collision_free_speed> and further <parameters> children as given.
std::string WriteIni(const std::string& name, const std::string& geometry, const std::string& persons,
                     const std::string& modelAttributes, const std::string& extra,
                     const std::string& stepsize = "0.05", const std::string& model = "collision_free_speed")
{
    const std::string path = ScratchFile(name + ".xml");
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZENgcfm>\n  <seed>1234</seed>\n"
        << "  <geometry>" << geometry << "</geometry>\n  <person>" << persons << "</person>\n"
        << "  <trajectories format=\"xml-plain\" fps=\"10\"/>\n  <parameters>\n"
        << "    <model>" << model << "</model>\n"
        << "    <collision_free_speed " << modelAttributes << "/>\n"
        << "    <tmax unit=\"s\">200</tmax>\n    <stepsize>" << stepsize << "</stepsize>\n"
        << "    <exitCrossingStrategy>3</exitCrossingStrategy>\n"
        << "    <linkedcells enabled=\"true\" cell_size=\"2.2\"/>\n" << extra << "  </parameters>\n</ZENgcfm>\n";
    return path;
}

RunResult RunModel(const std::string& ini, const std::string& options)
{
    const std::string trajectories = ini + ".traj";
    const ZensimRun run = RunZensim("-q '" + ini + "' " + options + " -T '" + trajectories + "'", "", true);
    RunResult r;
    r.status = run.status;
    r.log = run.out;
    r.errors = run.err;
    r.trajectories = ReadFile(trajectories);
    std::remove(trajectories.c_str());
    return r;
}

// The number in the summary line starting with label, -1 when there is none.
double SummaryValue(const std::string& log, const std::string& label)
{
    const size_t at = log.find(label);
    if (at == std::string::npos)
        return -1;
    return std::atof(log.c_str() + at + label.size());
}

// The smallest distance of two centres in any frame (metres).
double ClosestPair(const std::vector<std::map<int, Point>>& frames)
{
    double closest = HUGE_VAL;
    for (const auto& frame : frames) {
        for (auto a = frame.begin(); a != frame.end(); ++a) {
            for (auto b = std::next(a); b != frame.end(); ++b)
                closest = std::min(closest, (a->second - b->second).Norm());
        }
    }
    return closest;
}

// The smallest distance of a centre to a wall, obstacle wall or closed door in any frame
// after the first (the first holds the start positions, which the distributor chooses).
double ClosestToWall(const WalkableArea& area, const std::vector<std::map<int, Point>>& frames)
{
    double closest = HUGE_VAL;
    for (size_t f = 1; f < frames.size(); ++f) {
        for (const auto& entry : frames[f])
            closest = std::min(closest, area.DistanceToBarrier(entry.second));
    }
    return closest;
}

struct CrowdCase {
    const char* name;
    const char* geometry;  // relative to the test data folder
    const char* persons;
    const char* attributes; // of <collision_free_speed>
    double diameter;        // l of the attributes (metres)
    bool empties;           // everybody leaves within tmax
};

// The parameter as ctest shows it beside the test name: stable text, not the bytes.
void PrintTo(const CrowdCase& c, std::ostream* os) { *os << c.name; }

class CollisionFreeSpeedCrowd : public testing::TestWithParam<CrowdCase> {};

} // namespace

// One pedestrian with a desired speed of 1.33 m/s walks the 40 m corridor (RiMEA test 1: 26 to
// 34 s). It starts 0.5 m from the west end, so it needs 39.5 / 1.33 = 29.7 s: the evacuation
// time (the start of the last step, cut to whole seconds) is 29.
TEST(CollisionFreeSpeedRun, ALonePedestrianWalksTheCorridorAtItsDesiredSpeed)
{
    const std::string ini = WriteIni("corridor", kExamples + "/corridor/geo.xml", kExamples + "/corridor/persons.xml",
                                     "", "");
    const RunResult r = RunModel(ini, "");
    std::remove(ini.c_str());
    ASSERT_EQ(r.status, 0) << r.log << r.errors;
    EXPECT_EQ(SummaryValue(r.log, "Evac Time [s]     : "), 29);
    EXPECT_EQ(SummaryValue(r.log, "Pedestrians not evacuated ["), 0);
    EXPECT_NE(r.log.find("Model: CollisionFreeSpeedModel"), std::string::npos);
    // The body is a disk of diameter l = 0.3 m: both semi-axes 15 cm in every frame.
    EXPECT_NE(r.trajectories.find("radiusA=\"15.00\"\tradiusB=\"15.00\""), std::string::npos);
    EXPECT_EQ(r.trajectories.find("radiusA=\"18"), std::string::npos);
}

// Crowds: nobody's body overlaps another's, nobody's body reaches beyond a wall (centres at
// least l/2 from every barrier), no centre leaves the walkable area or crosses a wall, and the
// bottlenecks empty.
TEST_P(CollisionFreeSpeedCrowd, BodiesNeitherOverlapNorReachBeyondWalls)
{
    const CrowdCase& c = GetParam();
    const std::string geometry = kData + "/" + c.geometry;
    const std::string ini = WriteIni(c.name, geometry, kData + "/" + c.persons, c.attributes, "");
    const RunResult r = RunModel(ini, "");
    std::remove(ini.c_str());
    ASSERT_EQ(r.status, 0) << r.log << r.errors;
    const std::vector<std::map<int, Point>> frames = FramePositions(r.trajectories);
    ASSERT_GT(frames.size(), 10u);
    ASSERT_GT(frames.front().size(), 1u);
    EXPECT_GE(ClosestPair(frames), c.diameter - kTolerance);
    const WalkableArea area(geometry);
    EXPECT_GE(ClosestToWall(area, frames), c.diameter / 2 - kTolerance);
    const AuditResult audit = AuditTrajectories(area, r.trajectories, 0.01, 0.5);
    EXPECT_TRUE(audit.WallCrossers().empty()) << audit.Summary();
    if (c.empties) {
        EXPECT_EQ(SummaryValue(r.log, "Pedestrians not evacuated ["), 0);
    }
}

// The bottleneck example's hall (100 pedestrians, 1 m door), 300 pedestrians at a 0.8 m door,
// the same with larger bodies and a shorter time gap, a pillar that hides the door, and 150
// pedestrians in counterflow through a 2 m corridor (which jams, as first-order models do in
// narrow counterflow: only the bodies are checked there); the options at the door and the bottleneck.
INSTANTIATE_TEST_SUITE_P(
    Runs, CollisionFreeSpeedCrowd,
    testing::Values(
        CrowdCase{"bottleneck", "../../examples/bottleneck/geo.xml", "../../examples/bottleneck/persons.xml", "", 0.3,
                  true},
        CrowdCase{"narrowDoor", "integrity/narrow_door.xml", "integrity/persons300.xml", "", 0.3, true},
        CrowdCase{"narrowDoorLargeBodies", "integrity/narrow_door.xml", "integrity/persons100.xml",
                  "diameter=\"0.4\" time_gap=\"0.5\" ped_range=\"0.15\"", 0.4, true},
        CrowdCase{"pillar", "integrity/pillar.xml", "integrity/persons20.xml", "", 0.3, true},
        CrowdCase{"counterflow", "integrity/counterflow.xml", "integrity/persons_counterflow.xml", "", 0.3, false},
        // The options: stepping aside with the neighbours behind left out, every option but the body
        // gap at once, and the body gap, whose speed law lets bodies that are offset sideways come
        // closer than l in a step (by up to 8 mm here: checked to within 1 cm).
        CrowdCase{"narrowDoorSteering", "integrity/narrow_door.xml", "integrity/persons300.xml",
                  "steer_angle=\"30\" behind_weight=\"0\"", 0.3, true},
        CrowdCase{"bottleneckBodyGap", "../../examples/bottleneck/geo.xml", "../../examples/bottleneck/persons.xml",
                  "body_gap=\"true\"", 0.29, true},
        CrowdCase{"bottleneckOptions", "../../examples/bottleneck/geo.xml", "../../examples/bottleneck/persons.xml",
                  "steer_angle=\"20\" behind_weight=\"0.5\" direction_time=\"0.2\" "
                  "wall_slide=\"true\"", 0.3, true}),
    [](const testing::TestParamInfo<CrowdCase>& info) { return std::string(info.param.name); });

// 2,000 pedestrians of the large room for 3 simulated seconds at -p 1, 2, 4 and 0: the
// trajectory files are byte-identical, and the runs with several threads used them.
TEST(CollisionFreeSpeedRun, TrajectoriesAreByteIdenticalForEveryThreadCount)
{
    const std::string bench = std::string(ZEN_EXAMPLES) + "/../bench/largeroom/";
    const std::string ini = WriteIni("threads", bench + "geo.xml", bench + "persons.xml", "", "");
    const RunResult single = RunModel(ini, "-t 3 -p 1");
    ASSERT_EQ(single.status, 0) << single.log << single.errors;
    ASSERT_GT(FramePositions(single.trajectories).size(), 30u);
    for (const int threads : {2, 4, 0}) {
        SCOPED_TRACE(threads);
        const RunResult other = RunModel(ini, "-t 3 -p " + std::to_string(threads));
        EXPECT_EQ(other.status, 0);
        EXPECT_TRUE(other.trajectories == single.trajectories) << "the trajectories of -p " << threads << " differ";
        if (threads == 4) {
            EXPECT_NE(other.log.find("threads [4]"), std::string::npos);
        }
    }
    std::remove(ini.c_str());
}

// The same with every option of the model on: the options keep the trajectories independent of
// the thread count.
TEST(CollisionFreeSpeedRun, TrajectoriesWithTheOptionsAreByteIdenticalForEveryThreadCount)
{
    const std::string bench = std::string(ZEN_EXAMPLES) + "/../bench/largeroom/";
    const std::string ini = WriteIni("threadsOptions", bench + "geo.xml", bench + "persons.xml",
                                     "steer_angle=\"30\" behind_weight=\"0.3\" direction_time=\"0.2\" "
                                     "body_gap=\"true\" wall_slide=\"true\"", "");
    const RunResult single = RunModel(ini, "-t 3 -p 1");
    ASSERT_EQ(single.status, 0) << single.log << single.errors;
    ASSERT_GT(FramePositions(single.trajectories).size(), 30u);
    for (const int threads : {2, 4, 0}) {
        SCOPED_TRACE(threads);
        const RunResult other = RunModel(ini, "-t 3 -p " + std::to_string(threads));
        EXPECT_EQ(other.status, 0);
        EXPECT_TRUE(other.trajectories == single.trajectories) << "the trajectories of -p " << threads << " differ";
    }
    std::remove(ini.c_str());
}

// Stepping aside lets people pass the slower ones and use the width of the door: the bottleneck
// example's hall empties sooner than without it.
TEST(CollisionFreeSpeedRun, SteppingAsideEmptiesTheBottleneckSooner)
{
    const std::string geometry = kExamples + "/bottleneck/geo.xml";
    const std::string persons = kExamples + "/bottleneck/persons.xml";
    const std::string plain = WriteIni("straight", geometry, persons, "", "");
    const std::string steering = WriteIni("steering", geometry, persons, "steer_angle=\"30\"", "");
    const RunResult straight = RunModel(plain, "");
    const RunResult aside = RunModel(steering, "");
    std::remove(plain.c_str());
    std::remove(steering.c_str());
    ASSERT_EQ(straight.status, 0) << straight.log << straight.errors;
    ASSERT_EQ(aside.status, 0) << aside.log << aside.errors;
    EXPECT_EQ(SummaryValue(aside.log, "Pedestrians not evacuated ["), 0);
    EXPECT_LT(SummaryValue(aside.log, "Evac Time [s]     : "), SummaryValue(straight.log, "Evac Time [s]     : "));
}

namespace {
struct RefusedCase {
    const char* name;
    const char* attributes; // of <collision_free_speed>
    const char* extra;      // further <parameters> children
    const char* stepsize;
    const char* message;    // a part of the ERROR line
    const char* model = "collision_free_speed";
};
// The parameter as ctest shows it beside the test name: stable text, not the bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class CollisionFreeSpeedRefused : public testing::TestWithParam<RefusedCase> {};
} // namespace

// A bad value is refused by name at the set-up: status 1, an ERROR line, no trajectory file.
TEST_P(CollisionFreeSpeedRefused, EndsWithStatusOneAndNamesTheValue)
{
    const RefusedCase& c = GetParam();
    const std::string ini = WriteIni(c.name, kExamples + "/corridor/geo.xml", kExamples + "/corridor/persons.xml",
                                     c.attributes, c.extra, c.stepsize, c.model);
    const RunResult r = RunModel(ini, "");
    std::remove(ini.c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.log.find("ERROR:"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find(c.message), std::string::npos) << r.log;
    EXPECT_TRUE(r.trajectories.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Values, CollisionFreeSpeedRefused,
    testing::Values(
        RefusedCase{"diameterZero", "diameter=\"0\"", "", "0.05", "the body diameter l (diameter) <0>"},
        RefusedCase{"diameterTooLarge", "diameter=\"1.5\"", "", "0.05", "the body diameter l (diameter) <1.5>"},
        RefusedCase{"diameterText", "diameter=\"wide\"", "", "0.05", "(diameter) <wide>"},
        RefusedCase{"timeGapNegative", "time_gap=\"-1\"", "", "0.05", "the time gap T (time_gap) <-1>"},
        RefusedCase{"strengthTooLarge", "ped_strength=\"1000\"", "", "0.05", "(ped_strength) <1000>"},
        RefusedCase{"rangeZero", "ped_range=\"0\"", "", "0.05", "(ped_range) <0>"},
        RefusedCase{"wallStrengthNegative", "wall_strength=\"-2\"", "", "0.05", "(wall_strength) <-2>"},
        RefusedCase{"wallRangeTooLarge", "wall_range=\"3\"", "", "0.05", "(wall_range) <3>"},
        RefusedCase{"unknownAttribute", "gap=\"1\"", "", "0.05", "unknown attribute 'gap'"},
        RefusedCase{"wallSlideNotAFlag", "wall_slide=\"yes\"", "", "0.05", "wall_slide <yes> is not true or false"},
        // T = 1 s: the time step may be at most 0.5 s.
        RefusedCase{"stepAboveHalfTheTimeGap", "", "", "0.6", "half the time gap T"},
        // 2 x (5 + 0.26) m/s x 0.5 s = 5.26 m, beyond the cells of 2.2 m less 0.3 m.
        RefusedCase{"movesBeyondTheLinkedCells", "", "    <v0 mu=\"5\" sigma=\"0.26\"/>\n", "0.5",
                    "2 x (v0 mu + sigma) x dt = 5.26 m"},
        RefusedCase{"stepAboveHalfAShortTimeGap", "time_gap=\"0.1\"", "", "0.06", "(T/2 = 0.05 s)"},
        // The force model's contact term: 10,000 / s^2 * (0.05 s)^2 = 25 > 1.
        RefusedCase{"contactTooStiffForTheStep", "", "    <force_options contact=\"10000\"/>\n", "0.05",
                    "the contact stiffness <10000> 1/s^2 times the squared time step", "gcfm"},
        RefusedCase{"unknownModel", "", "", "0.05", "<social_force> is not gcfm or collision_free_speed",
                    "social_force"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });
