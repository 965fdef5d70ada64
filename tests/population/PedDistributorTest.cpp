/*
 * Drives the distributor from a written persons file to pedestrians standing in a test building,
 * and checks positions, drawn parameters, routers, goals and the refusals. The small string
 * helpers compose the XML, Distributed reads it, builds a fresh Scene and distributes into it, and
 * In, Count, Ped and Snapshot read the result back from the population. Tests of single steps call
 * PossiblePositions, PositionsOnFixX or DistributeInSubRoom directly on a Scene from MakeBuilding.
 * Two pieces of state are shared between tests: the rand() sequence, seeded where exact draws
 * matter, and the test log, which is cleared before its text is searched.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/Scratch.h"
#include "common/ExpectFatal.h"
#include "common/TestLog.h"
#include "building/Building.h"
#include "building/Crossing.h"
#include "building/Obstacle.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "population/PedDistributor.h"
#include "population/Population.h"
#include "agent/Pedestrian.h"
#include "agent/Router.h"
#include "agent/RoutingEngine.h"

namespace {

const std::string kGeometry = std::string(ZEN_TEST_DATA) + "/distributor/building.xml";

// A router that never routes; enough to be assigned and to receive final destinations.
class StubRouter : public Router {
public:
    // Id and strategy are set separately because the tests look routers up both ways, by
    // GetRouter(1) and by GetRouter(ROUTING_QUICKEST).
    StubRouter(int id, RoutingStrategy strategy) : Router(TestContext())
    {
        SetID(id);
        SetStrategy(strategy);
    }
    int FindExit(Pedestrian*) override { return -1; }
    void Init(Building*) override { }
};

// Writes a persons file with the given children of the root and returns its path.
std::string PersonsFile(const std::string& name, const std::string& children)
{
    const std::string path = ScratchFile("persons_" + name + ".xml");
    // The stream is closed when the function returns, so the caller gets the path of a completely
    // written file. Opening truncates, so a second call with the same name replaces the earlier
    // content.
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<persons>\n" << children << "\n</persons>\n";
    return path;
}

// One stub router to register. Leaving ROUTING_LOCAL_SHORTEST out of a list of these gives a scene
// without a default router.
struct RouterSpec {
    int id;
    RoutingStrategy strategy;
};

// A building with the routing engine and the population beside it, as the simulation holds
// them; reads as the building.
struct Scene {
    // Members are destroyed in reverse order of declaration, so the pedestrians go before the
    // engine that owns the routers they point to, and the building goes last. Keep this order when
    // adding members.
    std::unique_ptr<Building> building;
    std::unique_ptr<RoutingEngine> engine;
    std::unique_ptr<Population> population; // destroyed first

    Building* operator->() const { return building.get(); }
    Building& operator*() const { return *building; }
    Building* get() const { return building.get(); }
};

// The test building with the routers registered, loaded and initialised as the driver does.
Scene MakeBuilding(const std::vector<RouterSpec>& routers = { { 1, ROUTING_LOCAL_SHORTEST } })
{
    Scene scene;
    scene.engine = std::make_unique<RoutingEngine>(TestContext());
    // The engine takes ownership of the stubs; tests reach them again through the engine or
    // through a pedestrian's GetRouter.
    for (const RouterSpec& r : routers)
        scene.engine->AddRouter(std::make_unique<StubRouter>(r.id, r.strategy));
    scene.building = std::make_unique<Building>(TestContext());
    scene.building->LoadBuilding(kGeometry);
    // This adds the room "outside" around the geometry. StartPositionOutsideTheBuilding relies on
    // it: its point lies in that room and still has to be refused.
    scene.building->AddSurroundingRoom();
    scene.building->InitGeometry();
    scene.population = std::make_unique<Population>(TestContext());
    return scene;
}

// Distributes the persons file into a fresh building; the number distributed goes to *count.
Scene Distributed(const std::string& persons, int* count = nullptr,
    const std::vector<RouterSpec>& routers = { { 1, ROUTING_LOCAL_SHORTEST } })
{
    // The persons file is read before the building exists, so a file refused while reading ends
    // the call without loading any geometry. The distributor dies with this function, while the
    // pedestrians live on in the returned scene's population. When the distribution is refused,
    // *count keeps its old value.
    PedDistributor distributor{TestContext()};
    distributor.InitDistributor(persons);
    Scene scene = MakeBuilding(routers);
    const int n = distributor.Distribute(scene.get(), scene.engine.get(), *scene.population);
    if (count != nullptr)
        *count = n;
    return scene;
}

// The room and subroom arguments are ids as in the geometry, so Sub(b, 0, 1) is the 2 m wide part
// of the hall.
SubRoom* Sub(const Building& b, int room, int sub) { return b.GetRoom(room)->GetSubRoom(sub); }

// The number is the total the run must end up with, including pedestrians created by person
// elements. Distribute refuses a mismatch in either direction.
std::string Header(int n) { return "<header><number>" + std::to_string(n) + "</number></header>"; }

// The default -1 leaves the attribute subroom_id out, which turns the entry into a request for the
// whole room. Dist("hall", 3, 1) asks for three in subroom 1, and Dist("hall", 3) for three
// anywhere in the hall.
std::string Dist(const std::string& caption, int number, int subroom = -1)
{
    std::string s = "<dist room_caption=\"" + caption + "\" number=\"" + std::to_string(number) + "\"";
    if (subroom != -1)
        s += " subroom_id=\"" + std::to_string(subroom) + "\"";
    return s + "/>";
}

std::string Distribution(const std::string& dists) { return "<distribution>" + dists + "</distribution>"; }

TEST(PedDistributor, ParameterReport)
{
    const PedDistributor d{TestContext()};
    EXPECT_EQ(d.writeParameter(),
        "\tParameter der Fußgänger:\n"
        "\t\tv0 ~ N(1.240000, 0.260000)\n"
        "\t\tb_max ~ N(0.250000, 0.001000)\n"
        "\t\tb_min ~ N(0.200000, 0.001000)\n"
        "\t\ta_min ~ N(0.180000, 0.001000)\n"
        "\t\ta_tau ~ N(0.530000, 0.001000)\n"
        "\t\ttau ~ N(0.500000, 0.001000)\n");
    // Twelve different values reveal a swapped argument. They come as pairs of mean and sigma in
    // the order v0, b_max, b_min, a_tau, a_min, tau, so a_tau takes 7 and 8 and a_min takes 9 and
    // 10, whereas the report above prints a_min before a_tau.
    const PedDistributor custom(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, TestContext());
    EXPECT_DOUBLE_EQ(custom.GetV0()->GetMean(), 1);
    EXPECT_DOUBLE_EQ(custom.GetBmax()->GetSigma(), 4);
    EXPECT_DOUBLE_EQ(custom.GetBmin()->GetMean(), 5);
    EXPECT_DOUBLE_EQ(custom.GetAtau()->GetSigma(), 8);
    EXPECT_DOUBLE_EQ(custom.GetAmin()->GetMean(), 9);
    EXPECT_DOUBLE_EQ(custom.GetTau()->GetSigma(), 12);
}

TEST(PedDistributor, ReadsRoomAndSubroomRequestsInFileOrder)
{
    PedDistributor d{TestContext()};
    // The four entries ask for ten pedestrians while the header says 0. Reading accepts that,
    // because the total is compared during the distribution. Room and subroom entries alternate
    // here to show that each of the two lists keeps the file order on its own.
    d.InitDistributor(PersonsFile("requests",
        Header(0)
            + Distribution(
                Dist("hall", 4) + Dist("corridor", 2, 0) + Dist("hall", 3, 1) + Dist("corridor", 1))));
    ASSERT_EQ(d.GetRoomRequests().size(), 2u);
    EXPECT_EQ(d.GetRoomRequests()[0].GetRoomCaption(), "hall");
    EXPECT_EQ(d.GetRoomRequests()[0].GetNumberOfPedestrian(), 4);
    EXPECT_EQ(d.GetRoomRequests()[1].GetRoomCaption(), "corridor");
    ASSERT_EQ(d.GetSubroomRequests().size(), 2u);
    EXPECT_EQ(d.GetSubroomRequests()[0].GetRoomCaption(), "corridor");
    EXPECT_EQ(d.GetSubroomRequests()[0].GetSubroomID(), 0);
    EXPECT_EQ(d.GetSubroomRequests()[1].GetNumberOfPedestrian(), 3);
    EXPECT_EQ(d.GetSubroomRequests()[1].GetSubroomID(), 1);
}

// One persons file that has to be refused while it is read. The name becomes part of both the test
// name and the file name, so it must be unique and made of letters, digits or underscores.
struct BadFile {
    const char* name;
    const char* content; // whole file
    const char* message; // regex
};

// The parameter as ctest shows it in the test name.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class PersonsFileRejected : public testing::TestWithParam<BadFile> { };

TEST_P(PersonsFileRejected, WhenRead)
{
    const BadFile& c = GetParam();
    // A file name per case keeps the cases from overwriting each other's input.
    const std::string path = ScratchFile(std::string("bad_") + c.name + ".xml");
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the distributor opens it.
    std::ofstream(path) << c.content;
    PedDistributor d{TestContext()};
    EXPECT_FATAL(d.InitDistributor(path), c.message);
}

// The messages are regular expressions, so literal brackets in them need escaping. The lambda
// replaces the running index in the test name by the name of the case.
INSTANTIATE_TEST_SUITE_P(Cases, PersonsFileRejected,
    testing::Values(
        BadFile { "broken", "<persons><header>", "ERROR: \t.*\nERROR: \t could not parse the person file" },
        BadFile { "root", "<people/>", "ERROR:\tRoot element value is not 'persons'" },
        BadFile { "nodistribution", "<persons><header><number>1</number></header></persons>",
            "ERROR: \tThe persons file has no element 'distribution'" },
        BadFile { "nocaption", "<persons><distribution><dist number=\"2\"/></distribution></persons>",
            "'dist' of 'distribution' needs the attributes 'room_caption' and 'number'" },
        BadFile { "nonumber", "<persons><distribution><dist room_caption=\"hall\"/></distribution></persons>",
            "'dist' of 'distribution' needs the attributes 'room_caption' and 'number'" }),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(PedDistributor, MissingFileIsRejected)
{
    // A file that cannot be opened is reported with the same words as one that is not well-formed
    // XML, see the case "broken".
    PedDistributor d{TestContext()};
    EXPECT_FATAL(d.InitDistributor(ScratchDir() + "zen_no_such_persons.xml"),
        "could not parse the person file");
}

// Every position keeps its clearance from the walls, doors and obstacles of the subroom.
void ExpectClear(
    const SubRoom* sub, const std::vector<Point>& positions, double wallClearance, double doorClearance)
{
    // An empty list passes without a single check, so callers first assert the number of positions
    // or that there are some.
    for (const Point& p : positions) {
        EXPECT_TRUE(sub->IsInSubRoom(p));
        for (const Wall& w : sub->GetAllWalls())
            EXPECT_GE(w.DistTo(p), wallClearance);
        // Doors have their own bound, because the corridor test accepts points much closer to a
        // door than to a wall.
        for (const Crossing* c : sub->GetAllCrossings())
            EXPECT_GE(c->DistTo(p), doorClearance);
        for (const Transition* t : sub->GetAllTransitions())
            EXPECT_GE(t->DistTo(p), doorClearance);
        for (const Obstacle* o : sub->GetAllObstacles()) {
            // Distance to the obstacle's walls is not enough. The middle of the pillar, (2.5,
            // 2.5), is 0.5 m from its sides and would pass a clearance of 0.12 m although it lies
            // inside.
            EXPECT_FALSE(o->Contains(p));
            for (const Wall& w : o->GetAllWalls())
                EXPECT_GE(w.DistTo(p), wallClearance);
        }
    }
}

TEST(PedDistributor, GridColumnsOfDefaultSpacing)
{
    Scene b = MakeBuilding();
    const PedDistributor d{TestContext()};
    // Subroom 6..8 x 0..5: the column on the wall x = 6 and the row above y = 5 drop out,
    // leaving 6 columns (x = 6.3 .. 7.8, step 0.30) of 13 rows (y = 0.37 .. 4.81, step 0.37).
    const std::vector<Point> pos = d.PossiblePositions(Sub(*b, 0, 1));
    ASSERT_EQ(pos.size(), 78u);
    for (size_t i = 0; i < pos.size(); ++i) {
        // Positions come column by column with y running fastest, so i / 13 is the column and i %
        // 13 the row. For i = 14 both are 1, which gives (6.6, 0.74).
        EXPECT_NEAR(pos[i].GetX(), 6.3 + 0.30 * static_cast<double>(i / 13), 1e-9);
        EXPECT_NEAR(pos[i].GetY(), 0.37 * static_cast<double>(i % 13 + 1), 1e-9);
    }
    ExpectClear(Sub(*b, 0, 1), pos, 0.12, 0.12);
}

TEST(PedDistributor, GridStepsAreAtLeastTheMinimalSpacing)
{
    Scene b = MakeBuilding();
    PedDistributor d{TestContext()};
    // Bodies 0.5 m wide: the steps of 0.30 and 0.37 m grow to 0.5 m. Subroom 6..8 x 0..5 less
    // the column on the wall x = 8 and the row on the wall y = 5: 3 columns (x = 6.5, 7, 7.5) of
    // 9 rows (y = 0.5 .. 4.5).
    d.SetMinimalSpacing(0.5);
    const std::vector<Point> pos = d.PossiblePositions(Sub(*b, 0, 1));
    // The count is 3 columns times 9 rows. Both steps have grown, so the rows per column drop from
    // 13 to 9 and the index arithmetic below uses 9: i = 10 is column 1, row 1, at (7, 1).
    ASSERT_EQ(pos.size(), 27u);
    for (size_t i = 0; i < pos.size(); ++i) {
        EXPECT_NEAR(pos[i].GetX(), 6.5 + 0.5 * static_cast<double>(i / 9), 1e-9);
        EXPECT_NEAR(pos[i].GetY(), 0.5 * static_cast<double>(i % 9 + 1), 1e-9);
    }
    // A spacing below the steps changes nothing.
    d.SetMinimalSpacing(0.2);
    // The second call replaces the 0.5 set before instead of keeping the larger of the two. With
    // 0.2 below both 0.30 and 0.37, the full 6 x 13 grid is back.
    EXPECT_EQ(d.PossiblePositions(Sub(*b, 0, 1)).size(), 78u);
}

TEST(PedDistributorErrors, GridStepMustAdvance)
{
    Scene b = MakeBuilding();
    // b_max mean -0.2 gives a step of -0.08 m in y.
    const PedDistributor d(1.24, 0.26, -0.2, 0.001, 0.2, 0.001, 0.53, 0.001, 0.18, 0.001, 0.5, 0.001, TestContext());
    // The steps seen in these tests fit a mean plus 0.12 m: 0.18 + 0.12 = 0.30 in x from a_min,
    // 0.25 + 0.12 = 0.37 and here -0.2 + 0.12 = -0.08 in y from b_max. With a negative step a walk
    // upwards in y would not reach its end, hence the refusal before the walk.
    EXPECT_FATAL(d.PossiblePositions(Sub(*b, 0, 1)),
        "ERROR: \tThe grid of start positions needs positive steps, got dx = 0.300000 and dy = -0.080000");
}

// Parameters whose interval [mu - sigma, mu + sigma] is not finite could never be drawn.
TEST(PedDistributorErrors, DistributionWithoutFiniteRangeIsRefused)
{
    // Finite inputs can still give an unusable range. For v0 the width 2 * 1e308 exceeds the
    // largest double, and for tau the lower end -1e308 - 1e308 does. The other two cases pass a
    // mean that is not a number and an infinite sigma.
    const struct {
        int parameter; // 0 v0, 1 b_max, 2 b_min, 3 a_tau, 4 a_min, 5 tau
        double mu;
        double sigma;
        const char* message;
    } cases[] = {
        { 0, 1.24, 1e308, "ERROR: \tThe distribution of v0 \\(mu = 1.24, sigma = 1e\\+308\\) has no finite range" },
        { 1, std::nan(""), 0.001, "ERROR: \tThe distribution of b_max \\(mu = nan, sigma = 0.001\\) has no finite range" },
        { 2, 0.2, HUGE_VAL, "ERROR: \tThe distribution of b_min \\(mu = 0.2, sigma = inf\\) has no finite range" },
        { 5, -1e308, 1e308, "ERROR: \tThe distribution of tau \\(mu = -1e\\+308, sigma = 1e\\+308\\)" },
    };
    for (const auto& c : cases) {
        double v[12] = { 1.24, 0.26, 0.25, 0.001, 0.2, 0.001, 0.53, 0.001, 0.18, 0.001, 0.5, 0.001 };
        // The parameter number is the index of its pair in the constructor's argument order, so
        // parameter 2, b_min, overwrites v[4] and v[5] and the other ten values keep their usual
        // settings.
        v[2 * c.parameter] = c.mu;
        v[2 * c.parameter + 1] = c.sigma;
        // The refusal has to come from the constructor itself; nothing is drawn or distributed
        // here.
        EXPECT_FATAL(PedDistributor(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], TestContext()), c.message);
    }
}

// A bounding box too large to walk, or so far out that the steps vanish, ends the run instead of
// keeping the distributor busy forever.
TEST(PedDistributorErrors, GridTooLargeToWalk)
{
    // PossiblePositions needs only an initialised geometry, so this scene does without routers,
    // population and surrounding room.
    Building b{TestContext()};
    b.LoadBuilding(std::string(ZEN_TEST_DATA) + "/distributor/too_large.xml");
    b.InitGeometry();
    const PedDistributor d{TestContext()};
    // At steps of 0.30 and 0.37 m this square would take about 6667 x 5405 points, some 36
    // million, each to be tested against the walls.
    EXPECT_FATAL(d.PossiblePositions(Sub(b, 0, 0)),
        "ERROR: \tSubroom 0 of room 0 is too large for the grid of start positions: x from 0 to 2000, y "
        "from 0 to 2000");
    // Near 1e17 neighbouring doubles are 16 apart, so adding a step of 0.30 leaves x unchanged and
    // a loop over x would not advance.
    EXPECT_FATAL(d.PossiblePositions(Sub(b, 1, 0)),
        "ERROR: \tSubroom 0 of room 1 is too large for the grid of start positions: x from 1e\\+17");
}

TEST(PedDistributor, GridAvoidsTheClosedObstacle)
{
    Scene b = MakeBuilding();
    const PedDistributor d{TestContext()};
    const std::vector<Point> pos = d.PossiblePositions(Sub(*b, 0, 0));
    // Without this check both the clearance test and the loop below would pass on an empty list.
    ASSERT_FALSE(pos.empty());
    ExpectClear(Sub(*b, 0, 0), pos, 0.12, 0.12);
    // Grid points exist beside the pillar (2..3 x 2..3) but none on or next to it.
    bool besidePillar = false;
    for (const Point& p : pos) {
        // The limits are the pillar's sides moved out by the wall clearance: 2 - 0.12 = 1.88 and 3
        // + 0.12 = 3.12. A point is wrong only when x and y both lie inside them.
        EXPECT_FALSE(p.GetX() > 1.88 && p.GetX() < 3.12 && p.GetY() > 1.88 && p.GetY() < 3.12);
        besidePillar = besidePillar || (p.GetY() > 2 && p.GetY() < 3 && p.GetX() < 2);
    }
    // This guards against a filter that drops the whole band of rows at the pillar's height, which
    // the check above would not notice.
    EXPECT_TRUE(besidePillar);
}

TEST(PedDistributor, NarrowSubroomUsesItsMiddleLine)
{
    Scene b = MakeBuilding();
    const PedDistributor d{TestContext()};
    // Corridor 8..12 x 2..2.6: x runs from 8 in steps of 0.30; x = 8 lies on the door and
    // x = 11.9 is 0.1 m from the end wall.
    const std::vector<Point> pos = d.PossiblePositions(Sub(*b, 1, 0));
    ASSERT_EQ(pos.size(), 12u);
    for (size_t i = 0; i < pos.size(); ++i) {
        EXPECT_NEAR(pos[i].GetX(), 8.3 + 0.30 * static_cast<double>(i), 1e-9);
        // The y value is the middle of the corridor, (2 + 2.6) / 2 = 2.3, which leaves 0.3 m to
        // either side wall. The twelve points run from x = 8.3 to 8.3 + 11 * 0.30 = 11.6.
        EXPECT_DOUBLE_EQ(pos[i].GetY(), 2.3);
    }
    ExpectClear(Sub(*b, 1, 0), pos, 0.12, 0.005);
}

TEST(PedDistributor, NarrowInXUsesTheVerticalMiddleLine)
{
    Scene b = MakeBuilding();
    const PedDistributor d{TestContext()};
    // Called directly on the 2 m wide subroom: x fixed at 7, y from 0 in steps of 1.
    const std::vector<Point> pos = d.PositionsOnFixX(6, 8, 0, 5, Sub(*b, 0, 1), 0.12, 0.5, 1.0);
    ASSERT_EQ(pos.size(), 4u); // y = 0 is on the wall; y = 1 .. 4 keep 0.5 m
    for (size_t i = 0; i < pos.size(); ++i) {
        EXPECT_DOUBLE_EQ(pos[i].GetX(), 7.0);
        EXPECT_DOUBLE_EQ(pos[i].GetY(), 1.0 + static_cast<double>(i));
    }
}

// Who stands in that subroom, in the population's listing.
std::vector<Pedestrian*> In(const Scene& b, int room, int sub)
{
    // The listing is a snapshot that has to be rebuilt before it is read; otherwise it would show
    // the state of the previous call. The pointers are copied into a vector of their own, but the
    // pedestrians still belong to the population, so they are valid only as long as the scene is.
    b.population->ListMembers(*b.building);
    const SubRoomIndex::Members members = b.population->Members().Of(room, sub);
    return std::vector<Pedestrian*>(members.begin(), members.end());
}

int Count(const Scene& b, int room, int sub) { return static_cast<int>(In(b, room, sub).size()); }

TEST(PedDistributor, RoomRequestSplitByAreaThenCorrected)
{
    // 30 and 10 square metres: 7.5 -> 8 and 2.5 -> 3, one too many taken from the first.
    int n = 0;
    Scene b
        = Distributed(PersonsFile("split", Header(10) + Distribution(Dist("hall", 10))), &n);
    EXPECT_EQ(n, 10);
    // The areas 30 and 10 give shares of 10 * 30 / 40 = 7.5 and 10 * 10 / 40 = 2.5. Rounding both
    // up makes 11, and the correction has to bring the sum back to the 10 requested.
    EXPECT_EQ(Count(b, 0, 0), 7);
    EXPECT_EQ(Count(b, 0, 1), 3);
    EXPECT_EQ(b.population->Members().Size(), 10u);
    // The population owns them from the distribution on, in the order of the subrooms.
    const std::vector<std::unique_ptr<Pedestrian>>& all = b.population->GetAll();
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all[0].get(), In(b, 0, 0)[0]);
    // Seven pedestrians stand in subroom 0, so index 7 is the first one of subroom 1. Ids start at
    // 1, which makes that pedestrian number 8.
    EXPECT_EQ(all[7].get(), In(b, 0, 1)[0]);
    EXPECT_EQ(b.population->Find(8), In(b, 0, 1)[0]);
}

TEST(PedDistributor, SubroomRequestsComeFirst)
{
    int n = 0;
    Scene b = Distributed(
        PersonsFile("order", Header(12) + Distribution(Dist("hall", 10) + Dist("hall", 2, 1))), &n);
    EXPECT_EQ(n, 12);
    const std::vector<Pedestrian*> sub1 = In(b, 0, 1);
    // Two come from the subroom request and three from the hall's ten, which are split 7 to 3. The
    // file names the room request first, yet ids 1 and 2 go to the subroom request, which shows it
    // is served first.
    ASSERT_EQ(sub1.size(), 5u);
    EXPECT_EQ(sub1[0]->GetID(), 1);
    EXPECT_EQ(sub1[1]->GetID(), 2);
    EXPECT_EQ(Count(b, 0, 0), 7);
    for (const Pedestrian* p : sub1) {
        EXPECT_EQ(p->GetRoomID(), 0);
        EXPECT_EQ(p->GetSubRoomID(), 1);
    }
}

TEST(PedDistributor, PositionsTakenBySubroomRequestsAreGone)
{
    // The subroom request fills the small subroom; the room request then goes to the large one.
    int n = 0;
    // The 78 requested are exactly the candidate positions of subroom 1. The share of three that
    // the room request would normally place there finds no room, so all ten end up in subroom 0.
    Scene b = Distributed(
        PersonsFile("full", Header(88) + Distribution(Dist("hall", 10) + Dist("hall", 78, 1))), &n);
    EXPECT_EQ(n, 88);
    EXPECT_EQ(Count(b, 0, 1), 78);
    EXPECT_EQ(Count(b, 0, 0), 10);
    // No position is used twice.
    const std::vector<Pedestrian*> peds = In(b, 0, 1);
    // Comparing each pair once is enough, as equality does not depend on the order.
    for (size_t i = 0; i < peds.size(); ++i)
        for (size_t j = i + 1; j < peds.size(); ++j)
            EXPECT_FALSE(peds[i]->GetPos() == peds[j]->GetPos());
}

TEST(PedDistributor, EmptyRoomRequestIsIgnoredAndANegativeOneRefused)
{
    TheTestLog().Clear();
    // Starting from -1 shows that the call really wrote the count.
    int n = -1;
    Scene b = Distributed(
        PersonsFile("zero", Header(2) + Distribution(Dist("hall", 0) + Dist("corridor", 2))), &n);
    EXPECT_EQ(n, 2);
    EXPECT_NE(TheTestLog().Text().find("WARNING: \tthe <dist> of room <hall> asks for no pedestrian: skipped"), std::string::npos);
    EXPECT_EQ(Count(b, 1, 0), 2);
    // The same for a subroom request: a warning, not the end of the run.
    TheTestLog().Clear();
    // The log was emptied again, so the warning searched for below cannot be the one left by the
    // room request. The header stays at 2, since a skipped entry adds nothing to the total.
    b = Distributed(PersonsFile("zerosub", Header(2) + Distribution(Dist("hall", 0, 1) + Dist("corridor", 2))), &n);
    EXPECT_EQ(n, 2);
    EXPECT_NE(TheTestLog().Text().find("WARNING: \tthe <dist> of room <hall> asks for no pedestrian: skipped"), std::string::npos);

    EXPECT_FATAL(Distributed(PersonsFile("negative", Header(2) + Distribution(Dist("hall", -3)))),
                 "the number of pedestrians <-3> of <dist room_caption=\"hall\"> in file <[^>]*> is out of "
                 "range: it has to be 0 or more");
    // The element is written out by hand because Dist takes an int and cannot produce an empty
    // number.
    EXPECT_FATAL(Distributed(PersonsFile("empty", Header(2) + Distribution("<dist room_caption=\"hall\" number=\"\"/>"))),
                 "the number of pedestrians <> of <dist room_caption=\"hall\"> in file <[^>]*> is not a whole number");
}

// One distribution that has to be refused. The entries are a std::string because most cases
// compose them with Dist, while name and message point to string literals.
struct Refused {
    const char* name;
    std::string dists;
    const char* message;
};

// The parameter as ctest shows it in the test name.
void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class DistributionRefused : public testing::TestWithParam<Refused> { };

TEST_P(DistributionRefused, EndsWithStatusOne)
{
    const Refused& c = GetParam();
    // The header says 1 even where 314 are requested. The capacity message is still the one
    // expected, so a request that cannot be placed is refused before the totals are compared.
    const std::string file = PersonsFile(std::string("refused_") + c.name, Header(1) + Distribution(c.dists));
    EXPECT_FATAL(Distributed(file), c.message);
}

// The hall holds 235 + 78 = 313 candidate positions, the corridor 12.
INSTANTIATE_TEST_SUITE_P(Cases, DistributionRefused,
    testing::Values(
        Refused { "roomfull", Dist("hall", 314),
            "ERROR: \t Distribution of 314 pedestrians in Room 0 not possible! Maximale number: 313\n" },
        Refused { "subroomfull", Dist("corridor", 13, 0),
            "ERROR: \tVerteilung von 13 Fußgängern in Room 1 nicht möglich! Maximale Anzahl: 12\n" },
        Refused { "subroomindex", Dist("hall", 1, 2),
            "ERROR: \tThe element 'dist' names subroom_id \\[2\\], which is not a subroom of the room "
            "\\[hall\\]" },
        Refused { "negativeindex", Dist("hall", 1, -5), "names subroom_id \\[-5\\]" },
        // 2^32 + 1 must not wrap to 1 pedestrian.
        Refused { "hugenumber", "<dist room_caption=\"hall\" number=\"4294967297\"/>",
            "the number of pedestrians <4294967297> of <dist room_caption=\"hall\"> in file <[^>]*> is not a "
            "whole number" }),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

TEST(PedDistributor, DistributeInSubRoomRefusesTooFewPositions)
{
    Scene b = MakeBuilding();
    const PedDistributor d{TestContext()};
    // The subroom itself has 78 candidates; what counts is the pool handed in, which holds two.
    CandidatePositions two({ Point(7, 1), Point(7, 2) });
    int next = 1;
    PedDistributor::PlacedList placed;
    EXPECT_FATAL(d.DistributeInSubRoom(Sub(*b, 0, 1), 3, two, 0, &next, placed),
        "ERROR: \tVerteilung von 3 Fußgängern in Subroom 1 nicht möglich! Maximale Anzahl: 2\n");
    // The number is checked before the first pedestrian is created, so a refused request leaves no
    // partly filled list behind.
    EXPECT_TRUE(placed.empty());
}

TEST(PedDistributor, SevenDrawsPerPedestrianInFixedOrder)
{
    Scene b = MakeBuilding();
    const PedDistributor d(1.0, 0.5, 0.25, 0.01, 0.2, 0.01, 0.53, 0.01, 0.18, 0.01, 0.5, 0.1, TestContext());
    // The pool gives up the position it hands out, so this copy is kept to work out which one the
    // last draw must have chosen.
    const std::vector<Point> copy { Point(6.5, 1), Point(7, 1), Point(7.5, 1) };
    CandidatePositions positions(copy);
    // The seed is set twice. After this one the seven raw draws are recorded, and after the next
    // one the distributor receives the same seven, so each value can be traced to its draw. An
    // extra, missing or reordered call of rand() in the distributor breaks the comparison.
    srand(17);
    std::vector<double> r;
    for (int i = 0; i < 7; ++i)
        r.push_back(rand());
    auto uniform = [](double draw, double mean, double sigma) {
        // A draw of 0 gives mean - sigma and the largest draw gives mean + sigma. For v0 with mean
        // 1.0 and sigma 0.5 the result lies between 0.5 and 1.5.
        return mean - sigma + draw / 2147483647.0 * 2 * sigma;
    };
    // This has to stay directly before the call under test, with nothing between that draws a
    // random number.
    srand(17);
    int next = 5;
    PedDistributor::PlacedList placed;
    d.DistributeInSubRoom(Sub(*b, 0, 1), 1, positions, 0, &next, placed);
    // The id counter is passed by pointer and moves on by one per pedestrian, so consecutive calls
    // for several subrooms number through without gaps.
    EXPECT_EQ(next, 6);
    // Placed, not yet handed over: the subroom lists nobody.
    EXPECT_EQ(Count(b, 0, 1), 0);
    ASSERT_EQ(placed.size(), 1u);
    const Pedestrian* p = placed[0].get();
    EXPECT_EQ(p->GetID(), 5);
    EXPECT_DOUBLE_EQ(p->GetEllipse().GetAv(), uniform(r[0], 0.53, 0.01));
    EXPECT_DOUBLE_EQ(p->GetEllipse().GetAmin(), uniform(r[1], 0.18, 0.01));
    EXPECT_DOUBLE_EQ(p->GetEllipse().GetBmax(), uniform(r[2], 0.25, 0.01));
    EXPECT_DOUBLE_EQ(p->GetEllipse().GetBmin(), uniform(r[3], 0.2, 0.01));
    EXPECT_DOUBLE_EQ(p->GetTau(), uniform(r[4], 0.5, 0.1));
    EXPECT_DOUBLE_EQ(p->GetV0Norm(), uniform(r[5], 1.0, 0.5));
    // The position is the seventh and last draw, taken modulo the number of free positions. The
    // parameters before it therefore do not depend on how many positions there are.
    const size_t index = static_cast<size_t>(r[6]) % 3;
    EXPECT_DOUBLE_EQ(p->GetPos().GetX(), copy[index].GetX());
    EXPECT_EQ(positions.Size(), 2u);
    EXPECT_EQ(p->GetRoomID(), 0);
    EXPECT_EQ(p->GetSubRoomID(), 1);
}

// Everything the distributor decides about the pedestrians, in building order.
std::string Snapshot(const Scene& b)
{
    std::string s;
    // Seventeen significant digits identify a double exactly, so two equal snapshots mean equal
    // values and not just equal rounding.
    for (const Pedestrian* p : b.population->Members().All())
        s += StringFormat("%d %d/%d (%.17g,%.17g) v0=%.17g tau=%.17g %.17g %.17g %.17g %.17g\n",
            p->GetID(), p->GetRoomID(), p->GetSubRoomID(), p->GetPos().GetX(), p->GetPos().GetY(),
            p->GetV0Norm(), p->GetTau(), p->GetEllipse().GetAv(), p->GetEllipse().GetAmin(),
            p->GetEllipse().GetBmax(), p->GetEllipse().GetBmin());
    return s;
}

TEST(PedDistributor, SameSeedSamePedestrians)
{
    const std::string file
        = PersonsFile("seed", Header(25) + Distribution(Dist("hall", 20) + Dist("corridor", 5, 0)));
    auto run = [&file](unsigned seed) {
        srand(seed);
        return Snapshot(Distributed(file));
    };
    const std::string first = run(42);
    // One line per pedestrian. The count makes sure that the comparisons below are not between two
    // empty strings.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 25);
    EXPECT_EQ(run(42), first);
    // A different seed has to change something, otherwise the equality above could come from
    // values that ignore the seed.
    EXPECT_NE(run(43), first);
}

// The start positions are searched on threads: the same pedestrians for any count.
TEST(PedDistributor, SameSeedSamePedestriansOnAnyThreadCount)
{
    const std::string file
        = PersonsFile("threads", Header(25) + Distribution(Dist("hall", 20) + Dist("corridor", 5, 0)));
    auto run = [&file](int threads) {
        // The lambda seeds again for each run, because rand() is one sequence for the whole
        // process and the previous run has moved it on.
        srand(42);
        PedDistributor distributor{TestContext()};
        distributor.InitDistributor(file);
        distributor.SetThreads(threads);
        Scene scene = MakeBuilding();
        distributor.Distribute(scene.get(), scene.engine.get(), *scene.population);
        return Snapshot(scene);
    };
    const std::string one = run(1);
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 25);
    // Sixteen is more than the three subrooms that receive pedestrians, so it covers threads
    // without a subroom to work on. For equal results the draws must be made in an order that does
    // not depend on the threads.
    for (const int threads : {2, 3, 5, 16})
        EXPECT_EQ(run(threads), one) << threads << " threads";
}

// The pedestrian with that id; fails the test when there is none.
const Pedestrian* Ped(const Scene& b, int id)
{
    const Pedestrian* p = nullptr;
    for (const Pedestrian* q : b.population->Members().All())
        if (p == nullptr && q->GetID() == id)
            p = q;
    // EXPECT_NE records the failure but does not leave the function, so the result is nullptr when
    // the id is missing.
    EXPECT_NE(p, nullptr) << "no pedestrian " << id;
    return p;
}

TEST(PersonElement, CreatesAPedestrianAtItsStartPosition)
{
    TheTestLog().Clear();
    int n = 0;
    Scene b = Distributed(
        PersonsFile("create",
            Header(4) + Distribution(Dist("hall", 3)) + "<person id=\"50\" startX=\"10\" startY=\"2.3\"/>"),
        &n);
    // Three distributed and one created make the four of the header. Id 50 lies beyond the
    // distributed ids 1..3, which is why the person element creates a pedestrian instead of moving
    // one.
    EXPECT_EQ(n, 4);
    EXPECT_NE(TheTestLog().Text().find("WARNING: \t Ped [50] does not not exit yet. I am creating a new one"),
        std::string::npos);
    const Pedestrian* p = Ped(b, 50);
    ASSERT_NE(p, nullptr);
    // Room and subroom follow from the start point alone: (10, 2.3) lies in the corridor 8..12 x
    // 2..2.6.
    EXPECT_EQ(p->GetRoomID(), 1);
    EXPECT_EQ(p->GetRoomCaption(), "corridor");
    EXPECT_EQ(p->GetSubRoomID(), 0);
    EXPECT_DOUBLE_EQ(p->GetPos().GetX(), 10);
    EXPECT_DOUBLE_EQ(p->GetPos().GetY(), 2.3);
    EXPECT_EQ(Count(b, 1, 0), 1);
    // Drawn parameters, as for distributed pedestrians.
    EXPECT_NEAR(p->GetV0Norm(), 1.24, 0.26);
    EXPECT_NEAR(p->GetEllipse().GetBmax(), 0.25, 0.001);
}

TEST(PersonElementErrors, CreatedPedestrianRaisesTheExpectedCount)
{
    const std::string file = PersonsFile("create3",
        Header(3) + Distribution(Dist("hall", 3)) + "<person id=\"50\" startX=\"10\" startY=\"2.3\"/>");
    // The header counts the final total. Three distributed plus the created one make 4 against the
    // 3 announced.
    EXPECT_FATAL(Distributed(file),
        "ERROR:\tThe number of distributed pedestrians \\[4\\] does not match \n        \tthe total "
        "number of specified pedestrians in the header \\[3\\]!");
}

// Two start points less than 1 mm apart are refused, wherever they lie against each other
// (also across the strips the search bins x into); 1 mm or more apart they are accepted.
TEST(PersonElement, StartPointsCloserThanOneMillimetreAreRefused)
{
    // Coordinates are in metres, and shared says whether the pair has to be refused.
    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        bool shared;
    };
    // The distances lie close to the limit on both sides. The diagonal pairs are 0.7 mm apart in x
    // and in y, which is 0.99 mm and refused; 0.8 mm in both directions is 1.13 mm and accepted.
    // Checking x and y separately against 1 mm would get that last case wrong.
    const Case cases[] = {
        { "same", 10.0, 2.3, 10.0, 2.3, true },
        { "across x", 9.9996, 2.3, 10.0003, 2.3, true },
        { "across x, second first", 10.0003, 2.3, 9.9996, 2.3004, true },
        { "diagonal", 10.0011, 2.3, 10.0004, 2.3007, true },
        { "diagonal down", 10.0004, 2.3007, 10.0011, 2.3, true },
        { "apart in y", 10.0, 2.3, 10.0, 2.3011, false },
        { "apart in x", 9.9995, 2.3, 10.0007, 2.3, false },
        { "apart diagonally", 10.0, 2.3, 10.0008, 2.3008, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two pedestrians are distributed as ids 1 and 2, and the person elements create 3 and 4,
        // so the header's total of 4 holds and cannot be the reason for a refusal. Four decimals
        // are enough to write the coordinates of the table exactly.
        const std::string persons = PersonsFile("nearby",
            Header(4) + Distribution(Dist("hall", 2, 0))
                + StringFormat("<person id=\"3\" startX=\"%.4f\" startY=\"%.4f\"/>", c.x1, c.y1)
                + StringFormat("<person id=\"4\" startX=\"%.4f\" startY=\"%.4f\"/>", c.x2, c.y2));
        if (c.shared) {
            EXPECT_FATAL(Distributed(persons), "ERROR: \tPeds \\[3\\] and \\[4\\] have the same start point");
        } else {
            int n = 0;
            // The accepted runs have their standard output captured and dropped. Each capture must
            // be ended before the next one starts, so the two calls belong together in every pass
            // of the loop.
            testing::internal::CaptureStdout();
            Distributed(persons, &n);
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(n, 4);
        }
    }
}

TEST(PersonElement, MovesAnExistingPedestrian)
{
    TheTestLog().Clear();
    Scene b = Distributed(PersonsFile("move",
        Header(2) + Distribution(Dist("hall", 2, 0)) + "<person id=\"1\" startX=\"7\" startY=\"1\"/>"));
    // Both pedestrians were placed in subroom 0. The start point (7, 1) lies in 6..8 x 0..5, so
    // pedestrian 1 now belongs to subroom 1, and the total stays at 2 because nobody is created.
    EXPECT_EQ(Count(b, 0, 0), 1);
    // ASSERT stops the test here when the subroom is empty; the access to element 0 below needs at
    // least one.
    ASSERT_EQ(Count(b, 0, 1), 1);
    const Pedestrian* p = In(b, 0, 1)[0];
    EXPECT_EQ(p->GetID(), 1);
    EXPECT_EQ(p->GetSubRoomID(), 1);
    EXPECT_EQ(p->GetRoomCaption(), "hall");
    EXPECT_DOUBLE_EQ(p->GetPos().GetX(), 7);
    EXPECT_NE(
        TheTestLog().Text().find("WARNING: \t Ped [1] does not not exist yet , will be created and moved "
                                 "to the corresponding room."),
        std::string::npos);
}

TEST(PersonElementErrors, IncompleteStartPositionIsRefused)
{
    // An empty startX without startY is refused like a half-given position. It does not pass for a
    // person element that gives no position at all.
    for (const char* attributes : {"startX=\"9\"", "startY=\"1\"", "startX=\"\" "}) {
        SCOPED_TRACE(attributes);
        EXPECT_FATAL(Distributed(PersonsFile("onlyone", Header(1) + Distribution(Dist("corridor", 1)) +
                                                            "<person id=\"1\" " + attributes + "/>")),
                     "ERROR: \t<person id=\"1\"> in file <[^>]*>: a start position needs both startX and startY");
    }
}

TEST(PersonElementErrors, StartPositionOutsideTheBuilding)
{
    // (20, 20) lies only in the surrounding room "outside".
    const std::string file = PersonsFile("outside",
        Header(1) + Distribution(Dist("hall", 1)) + "<person id=\"1\" startX=\"20\" startY=\"20\"/>");
    EXPECT_FATAL(Distributed(file),
        "ERROR: \tThe start position \\(20.000000, 20.000000\\) of ped \\[1\\] lies in no subroom");
}

TEST(PersonElement, SetsAttributesAndIgnoresMinusOne)
{
    Scene b = Distributed(PersonsFile("attributes",
        Header(2) + Distribution(Dist("hall", 2))
            + "<person id=\"1\" height=\"180\" age=\"40\" gender=\"female\" wishVelo=\"0.9\"/>"
              "<person id=\"2\" height=\"-1\" age=\"-1\" gender=\"-1\" wishVelo=\"-1\"/>"));
    const Pedestrian* p1 = Ped(b, 1);
    EXPECT_DOUBLE_EQ(p1->GetHeight(), 180);
    EXPECT_DOUBLE_EQ(p1->GetAge(), 40);
    EXPECT_EQ(p1->GetGender(), "female");
    EXPECT_DOUBLE_EQ(p1->GetV0Norm(), 0.9);
    const Pedestrian* p2 = Ped(b, 2);
    // A value of -1 means "not set", so the person keeps the defaults of 160, 30 and male. The
    // speed stays at the drawn value, between 0.98 and 1.5.
    EXPECT_DOUBLE_EQ(p2->GetHeight(), 160);
    EXPECT_DOUBLE_EQ(p2->GetAge(), 30);
    EXPECT_EQ(p2->GetGender(), "male");
    EXPECT_NEAR(p2->GetV0Norm(), 1.24, 0.26);
    EXPECT_NE(p2->GetV0Norm(), -1);
}

TEST(PersonElementErrors, DesiredSpeedMustBeFinite)
{
    // Each value fails in its own way: two words that a lenient parser accepts as numbers, an
    // overflow beyond the range of double, no text, trailing letters and hexadecimal notation.
    for (const char* value : { "nan", "inf", "1e999", "", "3abc", "0x1A" }) {
        const std::string file = PersonsFile(std::string("wishvelo_") + value,
            Header(1) + Distribution(Dist("hall", 1)) + "<person id=\"1\" wishVelo=\"" + value + "\"/>");
        EXPECT_FATAL(Distributed(file),
            std::string("ERROR: \tthe desired speed wishVelo <") + value
                + "> of <person id=\"1\"> in file <[^>]*> is not a number: it has to be a finite number");
    }
}

TEST(PersonElement, WithoutIdIsSkipped)
{
    TheTestLog().Clear();
    int n = 0;
    Scene b = Distributed(
        PersonsFile("noid",
            Header(1) + Distribution(Dist("hall", 1))
                + "<person age=\"70\"/><person id=\"-1\" age=\"70\"/><person id=\"\" age=\"70\"/>"),
        &n);
    EXPECT_EQ(n, 1);
    const std::string& text = TheTestLog().Text();
    const std::string skip = "WARNING:\tin the person attribute file. The id is mandatory ! skipping the entry";
    size_t count = 0;
    // Searching on from at + 1 moves past the hit just found; searching from at would find the
    // same one forever.
    for (size_t at = text.find(skip); at != std::string::npos; at = text.find(skip, at + 1))
        ++count;
    EXPECT_EQ(count, 3u);
    // The age is still the default 30, so none of the skipped entries has reached the distributed
    // pedestrian.
    EXPECT_DOUBLE_EQ(Ped(b, 1)->GetAge(), 30);
}

// The header of 2 would fit one distributed pedestrian plus person 9, so the comparison of totals
// could not catch this case.
TEST(PersonElementErrors, NewPersonWithoutStartPositionIsRefused)
{
    // It would stand nowhere, yet count towards the header's total.
    EXPECT_FATAL(Distributed(PersonsFile("unplaced", Header(2) + Distribution(Dist("hall", 1))
                                                         + "<person id=\"9\" age=\"50\"/>")),
        "ERROR: \t<person id=\"9\"> in file <[^>]*>: the person 9 is not among the distributed pedestrians and has "
        "no start position");
}

TEST(PersonElementErrors, NumbersAreReadStrictly)
{
    struct Case {
        const char* attributes;
        const char* message;
    };
    // The first entry spells out the whole message and the others only its start, up to the person
    // id. The startX case also gives startY, because a lone startX would be refused as an
    // incomplete position before its value matters.
    const Case cases[] = {
        {"router=\"\"", "the router id <> of <person id=\"1\"> in file <[^>]*> is not a whole number"},
        {"router=\"nan\"", "the router id <nan> of <person id=\"1\">"},
        {"goal=\"1e999\"", "the goal <1e999> of <person id=\"1\">"},
        {"goal=\"3abc\"", "the goal <3abc> of <person id=\"1\">"},
        {"height=\"0x1A\"", "the height <0x1A> of <person id=\"1\">"},
        {"age=\"inf\"", "the age <inf> of <person id=\"1\">"},
        {"startX=\"nan\" startY=\"1\"", "startX <nan> of <person id=\"1\">"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        EXPECT_FATAL(Distributed(PersonsFile("strict", Header(1) + Distribution(Dist("hall", 1)) + "<person id=\"1\" "
                                                           + c.attributes + "/>")),
            std::string("ERROR: \t") + c.message);
    }
}

TEST(Routers, DefaultAndConfiguredRouters)
{
    TheTestLog().Clear();
    Scene b
        = Distributed(PersonsFile("routers",
                          Header(3) + Distribution(Dist("hall", 3))
                              + "<person id=\"2\" router=\"3\"/><person id=\"3\" router=\"9\"/>"),
            nullptr, { { 1, ROUTING_LOCAL_SHORTEST }, { 3, ROUTING_QUICKEST } });
    const RoutingEngine* engine = b.engine.get();
    // Pedestrian 1 has no person element and gets the default, which is the router registered
    // under ROUTING_LOCAL_SHORTEST.
    EXPECT_EQ(Ped(b, 1)->GetRouter(), engine->GetRouter(ROUTING_LOCAL_SHORTEST));
    EXPECT_EQ(Ped(b, 2)->GetRouter(), engine->GetRouter(ROUTING_QUICKEST));
    // An id that names no router falls back to the default with a warning.
    EXPECT_EQ(Ped(b, 3)->GetRouter(), engine->GetRouter(ROUTING_LOCAL_SHORTEST));
    EXPECT_NE(
        TheTestLog().Text().find("WARNING: \tNo router was set for ped [3]. Default router will be used!"),
        std::string::npos);
}

TEST(Routers, ConfiguredRoutersSufficeWithoutDefault)
{
    Scene b
        = Distributed(PersonsFile("nodefault_ok",
                          Header(2) + Distribution(Dist("hall", 2))
                              + "<person id=\"1\" router=\"3\"/><person id=\"2\" age=\"40\"/>"
                                "<groups><dist id=\"1\"><trip>-1</trip><goal>-1</goal><router>3</router>"
                                "<members>2</members></dist></groups>"),
            nullptr, { { 3, ROUTING_QUICKEST } });
    // Trip and goal are -1 in the group, which means not set, so the group changes nothing but the
    // router. The check that each pedestrian has a router must run after the groups are applied;
    // before that, pedestrian 2 has none.
    EXPECT_EQ(Ped(b, 1)->GetRouter()->GetID(), 3);
    // Person 2 names no router and there is no default one; its group gives it one.
    EXPECT_EQ(Ped(b, 2)->GetRouter()->GetID(), 3);
}

TEST(RoutersErrors, UnknownRouterWithoutDefault)
{
    const std::string file = PersonsFile(
        "nodefault_person", Header(1) + Distribution(Dist("hall", 1)) + "<person id=\"1\" router=\"9\"/>");
    // The warning and fallback of DefaultAndConfiguredRouters need a default router. Here only
    // router 3 is registered, so the unknown id 9 ends the run.
    EXPECT_FATAL(Distributed(file, nullptr, { { 3, ROUTING_QUICKEST } }),
        "ERROR: \tPed \\[1\\]: no router with id \\[9\\] and no default router");
}

TEST(RoutersErrors, PedestrianLeftWithoutRouter)
{
    const std::string file = PersonsFile("nodefault_all", Header(1) + Distribution(Dist("hall", 1)));
    // No element names a router at all, so nothing fails until the final check over the
    // pedestrians.
    EXPECT_FATAL(Distributed(file, nullptr, { { 3, ROUTING_QUICKEST } }),
        "ERROR: \tPed \\[1\\] has no router");
}

TEST(Goals, PersonGoalIsAnnounced)
{
    Scene b = Distributed(PersonsFile("goal",
        Header(3) + Distribution(Dist("hall", 3))
            + "<person id=\"1\" goal=\"0\"/><person id=\"3\" goal=\"0\"/>"
              "<person id=\"2\" goal=\"-1\"/>"));
    EXPECT_EQ(Ped(b, 1)->GetFinalDestination(), 0);
    EXPECT_EQ(Ped(b, 2)->GetFinalDestination(), -1);
    // Goal 0 is a valid destination and is announced once per person, without removing duplicates.
    // The -1 of person 2 is not announced.
    EXPECT_EQ(b.engine->GetRouter(1)->GetFinalDestinations(), (std::vector<int> { 0, 0 }));
}

TEST(Goals, GroupSettingsForItsMembers)
{
    Scene b
        = Distributed(PersonsFile("group",
                          Header(3) + Distribution(Dist("hall", 3)) + "<person id=\"1\" goal=\"3\"/>"
                              + "<groups><dist id=\"7\"><trip>-1</trip><goal>3</goal><router>3</router>"
                                "<members>1,,3</members></dist></groups>"),
            nullptr, { { 1, ROUTING_LOCAL_SHORTEST }, { 3, ROUTING_QUICKEST } });
    // The empty entry in "1,,3" is skipped. Pedestrian 1 already has goal 3 from its person
    // element, and as the group names the same goal this is no conflict; the case "groupgoal"
    // below shows different goals being refused.
    for (int id : { 1, 3 }) {
        EXPECT_EQ(Ped(b, id)->GetGroup(), 7);
        EXPECT_EQ(Ped(b, id)->GetFinalDestination(), 3);
        EXPECT_EQ(Ped(b, id)->GetRouter()->GetID(), 3);
    }
    EXPECT_EQ(Ped(b, 2)->GetGroup(), -1);
    EXPECT_EQ(Ped(b, 2)->GetRouter()->GetID(), 1);
    // Announced by the person element and once per group member.
    EXPECT_EQ(b.engine->GetRouter(3)->GetFinalDestinations(), (std::vector<int> { 3, 3, 3 }));
}

// One combination of person and group elements that has to be refused.
struct Conflict {
    const char* name;
    std::string elements; // persons and groups for a hall of 3
    const char* message;
};

// The parameter as ctest shows it in the test name.
void PrintTo(const Conflict& c, std::ostream* os) { *os << c.name; }

class SettingsRefused : public testing::TestWithParam<Conflict> { };

TEST_P(SettingsRefused, EndsWithStatusOne)
{
    const Conflict& c = GetParam();
    // Header and distribution agree at three pedestrians, so the refusal can only come from the
    // elements of the case.
    const std::string file = PersonsFile(
        std::string("conflict_") + c.name, Header(3) + Distribution(Dist("hall", 3)) + c.elements);
    EXPECT_FATAL(Distributed(file), c.message);
}

// The values are passed as text so that a case can leave one empty, as "emptyrouter" does. The
// group id is fixed at 4, which the expected messages name.
std::string Group(
    const std::string& trip, const std::string& goal, const std::string& router, const std::string& members)
{
    return "<groups><dist id=\"4\"><trip>" + trip + "</trip><goal>" + goal + "</goal><router>" + router
        + "</router><members>" + members + "</members></dist></groups>";
}

// An empty element counts as missing, which is why "emptyrouter" and "nomembers" expect the same
// kind of message. The case "notrip" also has no id, and its message then names the group -1. In
// "member" the first id is valid, so the list has to be checked entry by entry.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsRefused,
    testing::Values(
        Conflict { "persons", "<person id=\"1\" goal=\"0\"/><person id=\"1\" goal=\"2\"/>",
            "ERROR: \t<person> in file <[^>]*>: a second element for the person id <1>: person ids have to be "
            "unique" },
        Conflict { "groupgoal", "<person id=\"1\" goal=\"3\"/>" + Group("-1", "4", "1", "1"),
            "ERROR: \tconflicting final destinations for Ped \\[1\\]\nERROR: \talready assigned to a "
            "destination with ID \\[3\\]" },
        Conflict { "tripandgoal", Group("2", "3", "1", "1"),
            "ERROR: \ttrip and goal cannot be set for the same group \\[4\\] !\nERROR: \tas they might "
            "conflict!" },
        Conflict { "trip", Group("2", "-1", "1", "2"),
            "ERROR: \tTrip is actually not supported for pedestrian \\[2\\]. Please use <goal></goal> "
            "instead" },
        Conflict { "member", Group("-1", "-1", "1", "1,99"),
            "ERROR:\tID \\[99\\] out of range. The largest allowed ID based on the current distribution "
            "is \\[3\\]\nERROR:\tVerify that you have distributed all \\[3\\] pedestrians" },
        Conflict { "nomembers",
            "<groups><dist id=\"4\"><trip>-1</trip><goal>-1</goal><router>1</router></dist></groups>",
            "ERROR: \tThe group \\[4\\] needs the element 'members' with a value" },
        Conflict { "emptyrouter", Group("-1", "-1", "", "1"),
            "ERROR: \tThe group \\[4\\] needs the element 'router' with a value" },
        Conflict { "notrip",
            "<groups><dist><goal>-1</goal><router>1</router><members>1</members></dist></groups>",
            "ERROR: \tThe group \\[-1\\] needs the element 'trip' with a value" }),
    [](const testing::TestParamInfo<Conflict>& info) { return std::string(info.param.name); });

TEST(HeaderErrors, MissingHeaderOrNumber)
{
    const std::string noHeader = PersonsFile("noheader", Distribution(Dist("hall", 1)));
    // An absent header and a header without a number give the same message.
    EXPECT_FATAL(Distributed(noHeader),
        "ERROR: \tThe persons file needs the element 'header' with a child 'number'");
    const std::string noNumber = PersonsFile("nonumber", "<header/>" + Distribution(Dist("hall", 1)));
    EXPECT_FATAL(Distributed(noNumber),
        "ERROR: \tThe persons file needs the element 'header' with a child 'number'");
}

// A distribution refused after pedestrians were placed leaves the building's subrooms and the
// population empty (the placed pedestrians are deleted with the refusal).
TEST(DistributionErrors, LateRefusalLeavesNothingPlaced)
{
    // One refusal that comes late, after the five regular pedestrians have been placed.
    struct Case {
        const char* name;
        std::string elements; // for a hall of 3 and a corridor of 2
        int header;
        std::vector<RouterSpec> routers;
        const char* message;
    };
    const std::vector<RouterSpec> standard { { 1, ROUTING_LOCAL_SHORTEST } };
    // The header is chosen so that the intended check is the one that fails. In "count" the 6 is
    // wrong for 3 + 2 pedestrians, whereas in "created" it is right, because person 50 would be
    // the sixth.
    const Case cases[] = {
        { "count", "", 6, standard, "does not match" },
        { "created", "<person id=\"50\" startX=\"10\" startY=\"2.3\" wishVelo=\"nan\"/>", 6, standard,
            "the desired speed wishVelo <nan> of <person id=\"50\">" },
        { "group", Group("-1", "-1", "1", "1,99"), 5, standard, "out of range" },
        { "router", "", 5, { { 3, ROUTING_QUICKEST } }, "has no router" },
        { "shared", "<person id=\"1\" startX=\"10\" startY=\"2.3\"/><person id=\"2\" startX=\"10\" startY=\"2.3\"/>",
            5, standard, "have the same start point" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PedDistributor distributor{TestContext()};
        distributor.InitDistributor(PersonsFile(std::string("late_") + c.name,
            Header(c.header) + Distribution(Dist("hall", 3) + Dist("corridor", 2, 0)) + c.elements));
        // The scene is built here instead of through Distributed, because it must still be at hand
        // after the refusal to be inspected.
        Scene scene = MakeBuilding(c.routers);
        EXPECT_FATAL(distributor.Distribute(scene.get(), scene.engine.get(), *scene.population), c.message);
        EXPECT_EQ(scene.population->Size(), 0);
        // The listing is rebuilt from the building and the population, so a size of 0 reflects
        // their state now and not an old listing.
        scene.population->ListMembers(*scene.building);
        EXPECT_EQ(scene.population->Members().Size(), 0u);
    }
}

TEST(HeaderErrors, CountMustMatch)
{
    const std::string file = PersonsFile("mismatch", Header(5) + Distribution(Dist("hall", 4)));
    // Here the header is one too high; CreatedPedestrianRaisesTheExpectedCount covers a header
    // that is one too low.
    EXPECT_FATAL(Distributed(file),
        "does not match \n        \tthe total number of specified pedestrians in the header \\[5\\]!");
}

} // namespace
