#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/RunZensim.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include "building/Building.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "common/TestLog.h"

// Whole runs of small buildings: two floors joined by a stair, pre-movement times, stairs that
// slow walkers, exit choice by travel time and the warning for pedestrians that stand still.
namespace {

const std::string kSource = std::string(ZEN_TEST_DATA) + "/../..";
const std::string kData = std::string(ZEN_TEST_DATA) + "/buildings";

struct RunSpec {
    std::string name;
    std::string geometry; // absolute
    std::string persons;  // absolute
    int seed = 1;
    double tmax = 100;    // seconds
    double fps = 10;
    std::string options;  // after -q ini.xml
};

struct Agent {
    double x = 0, y = 0; // metres
    bool hasZ = false;
    double z = 0;        // metres
};

struct RunOutput {
    int status = -1;
    std::string log;
    std::vector<std::map<int, Agent>> frames; // frame by frame: agent id -> agent
};

std::vector<std::map<int, Agent>> Frames(const std::string& trajectories)
{
    std::vector<std::map<int, Agent>> frames;
    const std::regex agent(R"re(<agent ID="(\d+)"\txPos="([-0-9.]+)"\tyPos="([-0-9.]+)"[^/]*?(?:zPos="([-0-9.]+)")?/>)re");
    size_t at = 0;
    while ((at = trajectories.find("<frame ID=", at)) != std::string::npos) {
        const size_t end = trajectories.find("</frame>", at);
        const std::string frame = trajectories.substr(at, end - at);
        std::map<int, Agent> agents;
        for (std::sregex_iterator it(frame.begin(), frame.end(), agent), last; it != last; ++it) {
            Agent a;
            a.x = std::atof((*it)[2].str().c_str()) / 100;
            a.y = std::atof((*it)[3].str().c_str()) / 100;
            a.hasZ = (*it)[4].matched;
            a.z = a.hasZ ? std::atof((*it)[4].str().c_str()) / 100 : 0;
            agents[std::atoi((*it)[1].str().c_str())] = a;
        }
        frames.push_back(agents);
        at = end;
    }
    return frames;
}

RunOutput RunZen(const RunSpec& s)
{
    const std::string dir = ScratchFolder("buildings_" + s.name);
    {
        std::ofstream ini(dir + "ini.xml");
        ini << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZENgcfm>\n  <seed>" << s.seed << "</seed>\n"
            << "  <geometry>" << s.geometry << "</geometry>\n  <person>" << s.persons << "</person>\n"
            << "  <trajectories format=\"xml-plain\" fps=\"" << s.fps
            << "\">\n    <file location=\"trajectories.xml\"/>\n  </trajectories>\n"
            << "  <parameters>\n    <tmax unit=\"s\">" << s.tmax << "</tmax>\n"
            << "    <linkedcells enabled=\"true\" cell_size=\"2.2\"/>\n  </parameters>\n</ZENgcfm>\n";
    }
    const ZensimRun run = RunZensim("-q ini.xml " + s.options + " --progress", dir);
    RunOutput r;
    r.status = run.status;
    r.log = run.output;
    r.frames = Frames(ReadFile(dir + "trajectories.xml"));
    return r;
}

// The number in "<label> [n]" of the log, or -1.
int Summary(const std::string& log, const std::string& label)
{
    std::smatch m;
    if (!std::regex_search(log, m, std::regex(label + R"( \[(\d+)\])")))
        return -1;
    return std::atoi(m[1].str().c_str());
}

// The frame (index) in which the agent is last seen, or -1.
int LastSeen(const RunOutput& r, int id)
{
    for (int f = static_cast<int>(r.frames.size()) - 1; f >= 0; --f)
        if (r.frames[static_cast<size_t>(f)].count(id) != 0)
            return f;
    return -1;
}

// ---- Floors ----

struct FloorCase {
    const char* name;
    int seed;
};

// The parameter as ctest shows it beside the test name: stable text, not the bytes.
void PrintTo(const FloorCase& c, std::ostream* os) { *os << c.name; }

class TwoFloors : public testing::TestWithParam<FloorCase> {};

TEST_P(TwoFloors, TheSwitchbackBuildingEmptiesWithNobodyOutsideASubroomOfItsFloor)
{
    RunSpec s;
    s.name = GetParam().name;
    s.geometry = std::string(ZEN_TEST_DATA) + "/floors/switchback.xml";
    s.persons = std::string(ZEN_TEST_DATA) + "/floors/persons81.xml";
    s.seed = GetParam().seed;
    s.tmax = 200;
    s.fps = 2;
    const RunOutput r = RunZen(s);
    ASSERT_EQ(r.status, 0) << r.log.substr(r.log.size() > 3000 ? r.log.size() - 3000 : 0);
    EXPECT_EQ(Summary(r.log, "Pedestrians not evacuated"), 0);
    EXPECT_EQ(r.log.find(", not evacuated: "), std::string::npos);

    Building building{TestContext()};
    building.LoadBuilding(s.geometry);
    building.InitGeometry();
    ASSERT_GT(r.frames.size(), 2u);
    EXPECT_EQ(r.frames.front().size(), 81u);
    size_t outside = 0;
    std::string first;
    for (size_t f = 0; f < r.frames.size(); ++f) {
        for (const auto& entry : r.frames[f]) {
            const Agent& a = entry.second;
            ASSERT_TRUE(a.hasZ) << "frame " << f << " agent " << entry.first;
            // Inside (within 3 cm) a subroom whose floor lies at the agent's elevation.
            bool inside = false;
            for (const Room* room : building.GetAllRooms())
                for (const SubRoom* sub : room->GetAllSubRooms())
                    for (const Point& d : {Point(0, 0), Point(0.03, 0), Point(-0.03, 0), Point(0, 0.03), Point(0, -0.03)}) {
                        const Point p(a.x + d.GetX(), a.y + d.GetY());
                        inside = inside || (sub->IsInSubRoom(p) && std::fabs(sub->GetFloorElevation(p) - a.z) < 0.05);
                    }
            if (!inside && outside++ == 0)
                first = "frame " + std::to_string(f) + " agent " + std::to_string(entry.first) + " at (" +
                        std::to_string(a.x) + ", " + std::to_string(a.y) + ", " + std::to_string(a.z) + ")";
        }
    }
    EXPECT_EQ(outside, 0u) << first;
}

// With seed 3 pedestrians of hall B walk along the landing's door line to the stair head's end,
// where the two doors meet, and some are carried back across the line below that end.
INSTANTIATE_TEST_SUITE_P(Seeds, TwoFloors,
                         testing::Values(FloorCase{"seed1", 1}, FloorCase{"seed2", 2}, FloorCase{"seed3", 3}),
                         [](const testing::TestParamInfo<FloorCase>& info) { return std::string(info.param.name); });

TEST(OneFloor, TheAgentLinesCarryNoElevation)
{
    RunSpec s;
    s.name = "one_floor";
    s.geometry = kSource + "/examples/building/geo.xml";
    s.persons = kSource + "/examples/building/persons.xml";
    s.tmax = 2;
    const RunOutput r = RunZen(s);
    ASSERT_EQ(r.status, 0);
    ASSERT_FALSE(r.frames.empty());
    ASSERT_FALSE(r.frames.front().empty());
    for (const auto& frame : r.frames)
        for (const auto& entry : frame)
            EXPECT_FALSE(entry.second.hasZ);
}

// ---- Pre-movement ----

// The pre-movement time of every pedestrian, from its log line.
std::map<int, double> StartTimes(const std::string& log)
{
    std::map<int, double> times;
    const std::regex line(R"re(pedestrian (\d+) starts after its pre-movement time of ([0-9.]+) s)re");
    for (std::sregex_iterator it(log.begin(), log.end(), line), last; it != last; ++it)
        times[std::atoi((*it)[1].str().c_str())] = std::atof((*it)[2].str().c_str());
    return times;
}

struct PreCase {
    const char* name;
    const char* persons; // in tests/data/buildings
    double low, high;    // s: the range of the group's times
    double person3low, person3high; // s: the range of person 3's own time
};

// The parameter as ctest shows it beside the test name: stable text, not the bytes.
void PrintTo(const PreCase& c, std::ostream* os) { *os << c.name; }

class PreMovementRun : public testing::TestWithParam<PreCase> {};

TEST_P(PreMovementRun, NobodyMovesBeforeItsTimeAndEveryThreadCountDrawsTheSameTimes)
{
    const PreCase& c = GetParam();
    RunSpec s;
    s.name = std::string("pre_") + c.name;
    s.geometry = std::string(ZEN_TEST_DATA) + "/integrity/pillar.xml";
    s.persons = kData + "/" + c.persons;
    s.tmax = 90;
    s.fps = 10;
    s.options = "-p 1";
    const RunOutput one = RunZen(s);
    s.options = "-p 4";
    const RunOutput four = RunZen(s);
    ASSERT_EQ(one.status, 0) << one.log.substr(one.log.size() > 3000 ? one.log.size() - 3000 : 0);
    ASSERT_EQ(four.status, 0);

    const std::map<int, double> times = StartTimes(one.log);
    ASSERT_EQ(times.size(), 20u);
    EXPECT_EQ(StartTimes(four.log), times);
    double earliest = 1e9;
    for (const auto& t : times) {
        const bool own = t.first == 3;
        EXPECT_GE(t.second, own ? c.person3low : c.low) << "pedestrian " << t.first;
        EXPECT_LE(t.second, own ? c.person3high : c.high) << "pedestrian " << t.first;
        if (t.first != 3)
            earliest = std::min(earliest, t.second);
    }
    // Not all the group's times are the same unless the distribution is a constant.
    const bool constant = c.low == c.high;
    std::set<double> distinct;
    for (const auto& t : times)
        if (t.first != 3)
            distinct.insert(t.second);
    EXPECT_EQ(distinct.size() == 1, constant);

    // Frame f shows the state at t = f / fps (+ one step): until its time, everybody stands at
    // its start point, and the count stays flat until the earliest start.
    ASSERT_GT(one.frames.size(), 10u);
    const std::map<int, Agent>& start = one.frames.front();
    ASSERT_EQ(start.size(), 20u);
    for (size_t f = 0; f < one.frames.size(); ++f) {
        const double t = static_cast<double>(f) / s.fps;
        if (t < earliest) {
            EXPECT_EQ(one.frames[f].size(), 20u) << "frame " << f;
        }
        for (const auto& entry : one.frames[f]) {
            if (t + 0.02 >= times.at(entry.first))
                continue;
            EXPECT_DOUBLE_EQ(entry.second.x, start.at(entry.first).x) << "agent " << entry.first << " frame " << f;
            EXPECT_DOUBLE_EQ(entry.second.y, start.at(entry.first).y) << "agent " << entry.first << " frame " << f;
        }
    }
    // ... and everybody moves after it.
    for (const auto& t : times) {
        const size_t later = static_cast<size_t>((t.second + 3.0) * s.fps);
        if (later < one.frames.size() && one.frames[later].count(t.first) != 0) {
            const Agent& a = one.frames[later].at(t.first);
            EXPECT_GT(std::hypot(a.x - start.at(t.first).x, a.y - start.at(t.first).y), 0.2) << "agent " << t.first;
        }
    }
    // The same run whatever the thread count.
    ASSERT_EQ(one.frames.size(), four.frames.size());
    for (size_t f = 0; f < one.frames.size(); ++f)
        ASSERT_EQ(one.frames[f].size(), four.frames[f].size()) << "frame " << f;

    // The summary: the four lines and one with the evacuation time including pre-movement and
    // the travel time alone.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(one.log, m, std::regex(R"re(Evac Time with pre-movement \[s\]: ([0-9.]+), travel time alone \[s\]: ([0-9.]+))re")))
        << one.log.substr(one.log.size() > 600 ? one.log.size() - 600 : 0);
    const double withPre = std::atof(m[1].str().c_str());
    const double travel = std::atof(m[2].str().c_str());
    EXPECT_EQ(Summary(one.log, "Pedestrians not evacuated"), 0);
    EXPECT_GT(withPre, earliest);
    EXPECT_LE(travel, withPre - earliest + 0.02);
    EXPECT_GE(travel, withPre - 10.0 - 0.02); // no time is above 10 s
    EXPECT_NE(one.log.find("Evac Time [s]     : "), std::string::npos);
    const int last = LastSeen(one, 3);
    EXPECT_GE(static_cast<double>(last) / s.fps + 0.1, times.at(3));
}

INSTANTIATE_TEST_SUITE_P(Distributions, PreMovementRun,
                         testing::Values(PreCase{"constant", "premovement_constant.xml", 4, 4, 9, 9},
                                         PreCase{"uniform", "premovement_uniform.xml", 3, 8, 4, 10}),
                         [](const testing::TestParamInfo<PreCase>& info) { return std::string(info.param.name); });

TEST(PreMovementRun, ARunWithoutPreMovementHasNoExtraSummaryLine)
{
    RunSpec s;
    s.name = "no_pre";
    s.geometry = std::string(ZEN_TEST_DATA) + "/integrity/pillar.xml";
    s.persons = std::string(ZEN_TEST_DATA) + "/integrity/persons20.xml";
    s.tmax = 5;
    const RunOutput r = RunZen(s);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.log.find("pre-movement"), std::string::npos);
}

// ---- Standing still ----

TEST(StandStill, APedestrianThatBarelyMovesInSightOfItsDoorIsWarnedOfOnce)
{
    // The watch keeps its states by id where the ids are dense and by hash where one is far
    // beyond the crowd size: both the same.
    for (const auto& c : {std::make_pair("standstill.xml", "1"), std::make_pair("standstill_far_id.xml", "3000000")}) {
        SCOPED_TRACE(c.first);
        RunSpec s;
        s.name = std::string("standstill_") + c.second;
        s.geometry = std::string(ZEN_TEST_DATA) + "/integrity/pillar.xml";
        s.persons = kData + "/" + c.first;
        s.tmax = 70;
        s.fps = 1;
        const RunOutput r = RunZen(s);
        ASSERT_EQ(r.status, 0);
        const std::regex warning(std::string(R"re(WARNING: \tpedestrian \[)re") + c.second
                                 + R"re(\] has not moved more than 0.50 m in 30 s at \(8\.\d\d, 2\.\d\d\) while its target \[\d+\] is in sight)re");
        size_t count = 0;
        for (std::sregex_iterator it(r.log.begin(), r.log.end(), warning), last; it != last; ++it)
            ++count;
        EXPECT_EQ(count, 1u) << r.log.substr(r.log.size() > 2000 ? r.log.size() - 2000 : 0);
        EXPECT_EQ(Summary(r.log, "Pedestrians standing still"), 1);
    }
}

// ---- Stairs ----

// The first frame time (s) at which the agent's x reaches x, or -1.
double TimeAtX(const RunOutput& r, int id, double x, double fps)
{
    for (size_t f = 0; f < r.frames.size(); ++f) {
        const auto it = r.frames[f].find(id);
        if (it != r.frames[f].end() && it->second.x >= x)
            return static_cast<double>(f) / fps;
    }
    return -1;
}

// A file in the temporary folder with the text of source, each `from` replaced by its `to`.
std::string EditedCopy(const std::string& source, const std::vector<std::pair<std::string, std::string>>& edits,
                       const std::string& name)
{
    std::string text = ReadFile(source);
    for (const auto& e : edits) {
        const size_t at = text.find(e.first);
        EXPECT_NE(at, std::string::npos) << e.first;
        if (at != std::string::npos)
            text.replace(at, e.first.size(), e.second);
    }
    const std::string file = ScratchFile(name);
    std::ofstream(file) << text;
    return file;
}

struct StairCase {
    const char* name;
    bool up;            // the walk along the corridor goes up the stair
    const char* stairs; // the persons file's <stairs> element, or empty
    const char* person; // added attributes of the person element
    const char* geometryAttributes; // added attributes of the stair's subroom element
    double ratio;       // expected speed on the stair / speed on the level
};

// The parameter as ctest shows it beside the test name: stable text, not the bytes.
void PrintTo(const StairCase& c, std::ostream* os) { *os << c.name; }

class StairRun : public testing::TestWithParam<StairCase> {};

TEST_P(StairRun, TheStairSlowsByItsFactorForTheDirectionOfTravel)
{
    const StairCase& c = GetParam();
    const std::string corridor = kData + "/stair_corridor.xml";
    std::vector<std::pair<std::string, std::string>> geometryEdits;
    if (!c.up)
        geometryEdits = {{"<up px=\"20\" py=\"1\"/>", "<up px=\"10\" py=\"1\"/>"},
                         {"<down px=\"10\" py=\"1\"/>", "<down px=\"20\" py=\"1\"/>"}};
    if (*c.geometryAttributes != '\0')
        geometryEdits.push_back({"class=\"stair\"", std::string("class=\"stair\" ") + c.geometryAttributes});
    const std::string persons = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<persons>\n  <header>\n"
                                "    <number>1</number>\n  </header>\n  <distribution>\n  </distribution>\n" +
                                std::string(c.stairs) + "\n  <person id=\"1\" startX=\"0.5\" startY=\"1\" wishVelo=\"1.2\" " +
                                c.person + "/>\n  <routers>\n    <router id=\"1\" method=\"local_shortest\"/>\n"
                                "  </routers>\n</persons>\n";
    const std::string personsFile = ScratchFile("stair_persons.xml");
    std::ofstream(personsFile) << persons;
    RunSpec s;
    s.name = std::string("stair_") + c.name;
    s.geometry = EditedCopy(corridor, geometryEdits, "stair_geo.xml");
    s.persons = personsFile;
    s.tmax = 100;
    s.fps = 20;
    const RunOutput r = RunZen(s);
    std::remove(s.geometry.c_str());
    std::remove(personsFile.c_str());
    ASSERT_EQ(r.status, 0) << r.log.substr(r.log.size() > 3000 ? r.log.size() - 3000 : 0);
    EXPECT_EQ(Summary(r.log, "Pedestrians not evacuated"), 0);
    // Speeds measured away from the doors, where the pedestrian has adapted to its new speed.
    const double level = 6.0 / (TimeAtX(r, 1, 8.0, s.fps) - TimeAtX(r, 1, 2.0, s.fps));
    const double stair = 4.0 / (TimeAtX(r, 1, 18.0, s.fps) - TimeAtX(r, 1, 14.0, s.fps));
    const double after = 6.0 / (TimeAtX(r, 1, 28.0, s.fps) - TimeAtX(r, 1, 22.0, s.fps));
    EXPECT_NEAR(level, 1.2, 0.05);
    EXPECT_NEAR(stair / level, c.ratio, 0.04) << "level " << level << " m/s, stair " << stair << " m/s";
    EXPECT_NEAR(after, level, 0.05); // back on the level, the level speed again
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StairRun,
    testing::Values(
        // without any stair element: stairs do not slow anyone (the stored behaviour)
        StairCase{"none", true, "", "", "", 1.0},
        // the run's factors, by the direction of travel
        StairCase{"run_up", true, "<stairs up_factor=\"0.5\" down_factor=\"0.8\"/>", "", "", 0.5},
        StairCase{"run_down", false, "<stairs up_factor=\"0.5\" down_factor=\"0.8\"/>", "", "", 0.8},
        // the defaults (Weidmann: 0.610 and 0.694 m/s against 1.34 m/s on the level)
        StairCase{"defaults_up", true, "<stairs/>", "", "", 0.610 / 1.34},
        StairCase{"defaults_down", false, "<stairs/>", "", "", 0.694 / 1.34},
        // the stair's own factors, without a run element
        StairCase{"stair_up", true, "", "", "up_factor=\"0.6\" down_factor=\"0.9\"", 0.6},
        StairCase{"stair_down", false, "", "", "up_factor=\"0.6\" down_factor=\"0.9\"", 0.9},
        // the person's own stair speeds (m/s) before the stair's factors
        StairCase{"person_up", true, "<stairs/>", "stair_up=\"0.42\" stair_down=\"0.9\"", "", 0.35},
        StairCase{"person_down", false, "", "stair_up=\"0.42\" stair_down=\"0.9\"", "", 0.75}),
    [](const testing::TestParamInfo<StairCase>& info) { return std::string(info.param.name); });

// ---- Exit choice by travel time ----

// A persons file in the temporary folder: n pedestrians in the hall (in its subroom 0 when
// subroom0), all served by the given router id (1 local shortest path, 3 quickest path).
std::string RouterPersons(int n, bool subroom0, int router, const std::string& name)
{
    std::string members;
    for (int id = 1; id <= n; ++id)
        members += (id > 1 ? "," : "") + std::to_string(id);
    const std::string file = ScratchFile(name);
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<persons>\n  <header><number>" << n
                        << "</number></header>\n  <distribution><dist room_caption=\"hall\" "
                        << (subroom0 ? "subroom_id=\"0\" " : "") << "number=\"" << n
                        << "\"/></distribution>\n  <groups><dist id=\"1\"><trip>-1</trip><goal>-1</goal><router>" << router
                        << "</router><members>" << members << "</members></dist></groups>\n"
                        << "  <routers><router id=\"1\" method=\"local_shortest\"/><router id=\"3\" method=\"quickest\"/></routers>\n"
                        << "</persons>\n";
    return file;
}

// The agents that vanished near the point (within radius metres) between two frames.
int VanishedNear(const RunOutput& r, const Point& at, double radius)
{
    int n = 0;
    for (size_t f = 1; f < r.frames.size(); ++f)
        for (const auto& entry : r.frames[f - 1])
            if (r.frames[f].count(entry.first) == 0 &&
                std::hypot(entry.second.x - at.GetX(), entry.second.y - at.GetY()) < radius)
                ++n;
    return n;
}

TEST(TravelTimeExitChoice, TheFarWideExitOfTheOtherSubroomTakesAShareAndTheHallEmptiesSooner)
{
    // 100 people in the west subroom, nearer to the narrow exit (0.8 m) than to the wide one
    // (2.4 m, beyond the crossing).
    RunOutput runs[2];
    const int routers[2] = {1, 3};
    for (int k = 0; k < 2; ++k) {
        RunSpec s;
        s.name = "exits_r" + std::to_string(routers[k]);
        s.geometry = kData + "/two_exits_two_subrooms.xml";
        s.persons = RouterPersons(100, true, routers[k], s.name + ".xml");
        s.tmax = 400;
        s.fps = 4;
        runs[k] = RunZen(s);
        std::remove(s.persons.c_str());
        ASSERT_EQ(runs[k].status, 0) << runs[k].log.substr(runs[k].log.size() > 3000 ? runs[k].log.size() - 3000 : 0);
        EXPECT_EQ(Summary(runs[k].log, "Pedestrians not evacuated"), 0) << "router " << routers[k];
    }
    const int farShortest = VanishedNear(runs[0], Point(20, 4), 1.5);
    const int farQuickest = VanishedNear(runs[1], Point(20, 4), 1.5);
    const int nearQuickest = VanishedNear(runs[1], Point(0, 4), 1.5);
    const double tShortest = static_cast<double>(runs[0].frames.size() - 1) / 4;
    const double tQuickest = static_cast<double>(runs[1].frames.size() - 1) / 4;
    std::cout << "near narrow / far wide: shortest path " << farShortest << " far, empty after " << tShortest
              << " s; quickest " << farQuickest << " far, " << nearQuickest << " near, empty after " << tQuickest
              << " s" << std::endl;
    EXPECT_EQ(farShortest, 0);
    // Everybody left by one of the two (those of the last frame after it).
    EXPECT_EQ(farQuickest + nearQuickest + static_cast<int>(runs[1].frames.back().size()), 100);
    EXPECT_GE(farQuickest, 20);
    EXPECT_GE(nearQuickest, 1); // both exits are used
    EXPECT_LE(tQuickest, 0.75 * tShortest);
}

struct RoomCase {
    const char* name;
    const char* geometry; // relative to the test data
    int people;
    double tmax;          // s
};

// The parameter as ctest shows it beside the test name: stable text, not the bytes.
void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

class TravelTimeRooms : public testing::TestWithParam<RoomCase> {};

TEST_P(TravelTimeRooms, EmptyUnderTheQuickestRouterAsUnderTheShortestPath)
{
    const RoomCase& c = GetParam();
    for (const int router : {1, 3}) {
        for (const int seed : {1, 2}) {
            RunSpec s;
            s.name = std::string("rooms_") + c.name + "_r" + std::to_string(router) + "_s" + std::to_string(seed);
            s.geometry = std::string(ZEN_TEST_DATA) + "/" + c.geometry;
            s.persons = RouterPersons(c.people, false, router, s.name + ".xml");
            s.seed = seed;
            s.tmax = c.tmax;
            s.fps = 2;
            const RunOutput r = RunZen(s);
            std::remove(s.persons.c_str());
            SCOPED_TRACE(s.name);
            ASSERT_EQ(r.status, 0) << r.log.substr(r.log.size() > 3000 ? r.log.size() - 3000 : 0);
            EXPECT_EQ(Summary(r.log, "Pedestrians not evacuated"), 0);
            EXPECT_EQ(r.log.find(", not evacuated: "), std::string::npos);
            EXPECT_EQ(Summary(r.log, "Pedestrians standing still"), -1) << "nobody stands still";
            EXPECT_LT(r.frames.size() - 1, static_cast<size_t>(c.tmax * s.fps));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, TravelTimeRooms,
                         testing::Values(RoomCase{"pillar", "integrity/pillar.xml", 30, 150},
                                         RoomCase{"large_pillar", "buildings/pillar_large.xml", 30, 150},
                                         RoomCase{"l_shape", "integrity/lshape.xml", 30, 150},
                                         RoomCase{"u_shape", "buildings/ushape.xml", 40, 150}),
                         [](const testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.name); });

} // namespace
