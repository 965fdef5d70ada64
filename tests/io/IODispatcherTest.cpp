/*
 * Pins down the exact text the dispatcher produces for header, geometry, frames, pedestrians and
 * footer, and how that text is shared out among its sinks. Recording sinks stand in for real
 * outputs; the dispatcher owns them, so the raw pointers kept by the tests are valid only as long
 * as it lives. Pedestrians are placed in a population and show up in a frame only after
 * ListMembers, which therefore has to run between the last Place and WriteFrame. Large frames can
 * also go out in parts, and the bytes must be the same either way.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/ExpectFatal.h"
#include "common/Scratch.h"
#include "base/FileHandler.h"
#include "io/IODispatcher.h"
#include "base/OutputHandler.h"
#include "common/TestLog.h"
#include "building/Building.h"
#include "geometry/JEllipse.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "agent/Pedestrian.h"
#include "population/Population.h"
#include "routing/RoutingLoader.h"

namespace {

// Sink that keeps every block it receives.
class StringSink : public OutputHandler {
public:
    using OutputHandler::Write;
    // Adds a line feed after each whole text, as the file output does, so that all can be compared
    // directly with the bytes of a written file.
    void Write(std::string text) override
    {
        blocks.push_back(text);
        all += text + "\n";
    }
    std::vector<std::string> blocks;
    std::string all;
};

// Sink that takes texts in parts and keeps them: the parts of a text and the whole texts.
class PartSink : public StringSink {
public:
    // Tells the dispatcher that it may call WritePart for this sink; StringSink leaves the default
    // of the base class.
    bool AcceptsParts() const override { return true; }
    // Adds no line feed, because a part is not the end of a text. The last piece arrives through
    // Write, which appends the single line feed, so all ends up the same as for a text sent whole.
    void WritePart(const std::string& text) override
    {
        parts.push_back(text);
        all += text;
    }
    std::vector<std::string> parts;
};

// Loads the building in the same steps for each test; the flag only decides whether the routing
// file with the help line is read too, which adds one door element to the geometry.
std::unique_ptr<Building> LoadTwoRooms(bool withHelpLine)
{
    const std::string data = std::string(ZEN_TEST_DATA) + "/routing/";
    auto building = std::make_unique<Building>(TestContext());
    building->LoadBuilding(data + "tworooms.xml");
    building->AddSurroundingRoom();
    building->InitGeometry();
    RoutingLoader files(TestContext(), *building, nullptr);
    files.LoadTraffic("");
    files.LoadRouting(withHelpLine ? data + "tworooms_routing.xml" : "");
    return building;
}

std::unique_ptr<Pedestrian> MakePed(int id, double x, double y, double v0)
{
    auto ped = std::make_unique<Pedestrian>();
    ped->SetID(id);
    ped->SetPos(Point(x, y));
    // The desired speed must not be 0 for a pedestrian that is to be written: WritePed treats that
    // as fatal, and two tests use it for that purpose.
    ped->SetV0Norm(v0);
    return ped;
}

// The pedestrian enters the subroom at those positions; the population owns it (listed at the
// population's next ListMembers).
void Place(Building& building, Population& population, int room, int subroom, std::unique_ptr<Pedestrian> ped)
{
    // Room and subroom are set before Enter, which receives only the pedestrian and so has to find
    // its place there.
    ped->SetRoomID(room, building.GetRoom(room)->GetCaption());
    ped->SetSubRoomID(subroom);
    // Taken before the move, which leaves ped null. The reference stays good because the
    // population keeps the object alive.
    Pedestrian& placed = *ped;
    population.Add(std::move(ped));
    population.Enter(placed);
}

// A new sink of type T handed to the dispatcher, which owns it; returns it.
template <class T>
T* AddSink(IODispatcher& iod)
{
    auto sink = std::make_unique<T>();
    // The address is read before the move empties sink; it stays valid until the dispatcher is
    // destroyed.
    T* added = sink.get();
    iod.AddIO(std::move(sink));
    return added;
}

int Count(const std::string& text, const std::string& what)
{
    // Moves on by one character after each match, so overlapping matches would count as well; the
    // tags searched for here cannot overlap.
    int n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        n++;
    return n;
}

// Gives each test its own dispatcher with one recording sink. GoogleTest builds a new fixture
// object per test, so blocks starts empty and its indices count only that test's writes.
class Dispatcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        sink = AddSink<StringSink>(iod);
    }
    IODispatcher iod;
    StringSink* sink = nullptr; // owned by iod
};

} // namespace

TEST_F(Dispatcher, HeaderStatesTheListedCountAndTheSeed)
{
    auto building = LoadTwoRooms(false);
    Population population{TestContext()};
    Place(*building, population, 0, 0, MakePed(1, 2.0, 2.0, 1.2));
    population.ListMembers(*building);
    iod.WriteHeader(static_cast<int>(population.Members().Size()), 1.0, building.get(), 4711);
    ASSERT_EQ(sink->blocks.size(), 1u);
    // Without a call to SetTiming the header has no timeStep and frameInterval lines; the frame
    // rate is the value passed in, with six decimals.
    EXPECT_EQ(sink->blocks[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<trajectoriesDataset>\n"
                               "\t<header formatVersion = \"1.0\">\n"
                               "\t\t<agents>1</agents>\n"
                               "\t\t<seed>4711</seed>\n"
                               "\t\t<frameRate>1.000000</frameRate>\n"
                               "\t</header>\n");
}

TEST_F(Dispatcher, HeaderStatesTheTimeStepAndTheFrameInterval)
{
    auto building = LoadTwoRooms(false);
    // The numbers agree with each other: 25 steps of 0.005 s are 0.125 s between frames, which is
    // the 8 frames per second passed below.
    iod.SetTiming(0.005, 25);
    iod.WriteHeader(0, 8.0, building.get(), 1);
    ASSERT_EQ(sink->blocks.size(), 1u);
    EXPECT_NE(sink->blocks[0].find("\t\t<frameRate>8.000000</frameRate>\n"
                                   "\t\t<timeStep>0.005</timeStep>\n"
                                   "\t\t<frameInterval>25</frameInterval>\n"
                                   "\t</header>\n"),
              std::string::npos)
        << sink->blocks[0];
}

TEST_F(Dispatcher, GeometryWritesEveryDoorOnce)
{
    auto building = LoadTwoRooms(true);
    iod.WriteGeometry(building.get());
    ASSERT_EQ(sink->blocks.size(), 1u);
    const std::string& text = sink->blocks[0];
    EXPECT_EQ(text.rfind("\t<geometry>\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 13), "\t</geometry>\n");

    // Crossing, inner door and help line border two subrooms or are listed in one; each once.
    EXPECT_EQ(Count(text, "<door ID="), 4);
    Transition* exit = building->GetAllTransitions().at(5);
    // The unique ID is read from the building and not written into the expected text, so the test
    // does not depend on how IDs are handed out. Coordinates are in centimetres: 1500.00 stands
    // for x = 15 m.
    const int uid = exit->GetUniqueID();
    const std::string exitElement = "\t\t<door ID=\"" + std::to_string(uid) + "\" color=\"180\" caption=\"5_" +
                                    std::to_string(uid) +
                                    "_main\">\n"
                                    "\t\t\t<point xPos=\"1500.00\" yPos=\"100.00\"/>\n"
                                    "\t\t\t<point xPos=\"1500.00\" yPos=\"300.00\"/>\n"
                                    "\t\t</door>\n";
    EXPECT_EQ(Count(text, exitElement), 1);
    EXPECT_EQ(Count(text, "color=\"180\""), 2);
    // Two and two make up the four door elements counted above. This colour is written with spaces
    // around the equals sign, so one search pattern cannot find both kinds.
    EXPECT_EQ(Count(text, "color = \"250\""), 2);
    // Walls of all four subrooms and of the room outside, one label per subroom.
    EXPECT_EQ(Count(text, "<label "), 4);
    EXPECT_EQ(Count(text, "\t\t<wall>\n"), 5 + 6 + 6 + 4);
}

TEST_F(Dispatcher, EmptyFrameAndFooter)
{
    auto building = LoadTwoRooms(false);
    Population population{TestContext()};
    population.ListMembers(*building);
    iod.WriteFrame(3, building.get(), population.Members());
    iod.WriteFooter();
    ASSERT_EQ(sink->blocks.size(), 2u);
    EXPECT_EQ(sink->blocks[0], "<frame ID=\"3\">\n</frame>\n");
    EXPECT_EQ(sink->blocks[1], "</trajectoriesDataset>\n");
    // The doubled line feeds are one from the block itself and one added by the sink.
    EXPECT_EQ(sink->all, "<frame ID=\"3\">\n</frame>\n\n</trajectoriesDataset>\n\n");
}

TEST_F(Dispatcher, FrameListsPedestriansRoomBySubroomInListOrder)
{
    auto building = LoadTwoRooms(false);
    Population population{TestContext()};
    // Placed in the order 3, 5, 4 but expected as 5, 4, 3: room 0 comes before room 1, and within
    // a subroom the order of placing counts, not the ID.
    Place(*building, population, 1, 0, MakePed(3, 12.0, 2.0, 1.2));
    Place(*building, population, 0, 1, MakePed(5, 7.0, 2.0, 1.2));
    Place(*building, population, 0, 1, MakePed(4, 8.0, 2.0, 1.2));
    population.ListMembers(*building);
    iod.WriteFrame(0, building.get(), population.Members());
    const std::string& text = sink->blocks.at(0);
    const size_t p5 = text.find("<agent ID=\"5\"");
    const size_t p4 = text.find("<agent ID=\"4\"");
    const size_t p3 = text.find("<agent ID=\"3\"");
    // Checking p3 alone is enough: npos is the largest size_t, so a missing agent 5 or 4 would
    // make one of the comparisons below fail.
    ASSERT_NE(p3, std::string::npos);
    EXPECT_LT(p5, p4);
    EXPECT_LT(p4, p3);
    EXPECT_EQ(Count(text, "<agent "), 3);
}

// A frame of some 1.4 MB: a sink that takes parts gets it in parts (the file the same bytes),
// beside a sink that needs whole texts every sink gets it whole, on any number of threads; a
// frame that cannot be written is refused before any part of it goes out.
TEST(IODispatcherFrame, ALargeFrameGoesOutInPartsWithTheSameBytes)
{
    auto building = LoadTwoRooms(false);
    Population population{TestContext()};
    // All 12000 stand in one subroom, with x running from 7.0001 to 8.2 m, so neither rooms nor
    // subrooms offer a natural place to split the frame.
    for (int id = 1; id <= 12000; ++id)
        Place(*building, population, 0, 1, MakePed(id, 7.0 + 0.0001 * id, 2.0, 1.2));
    population.ListMembers(*building);

    // The frame written whole, with no thread count set, is the reference for the other
    // dispatchers.
    IODispatcher whole;
    StringSink* wholeSink = AddSink<StringSink>(whole);
    whole.WriteFrame(7, building.get(), population.Members());
    ASSERT_EQ(wholeSink->blocks.size(), 1u);
    EXPECT_EQ(Count(wholeSink->all, "<agent "), 12000);
    EXPECT_GT(wholeSink->all.size(), 1u << 20); // more than one part

    IODispatcher inParts;
    PartSink* partSink = AddSink<PartSink>(inParts);
    const std::string file = ScratchFile("frame.xml");
    // The recording sink and the file are the only sinks here, and the frame can go out in parts
    // only if both take them.
    inParts.AddIO(std::make_unique<FileHandler>(TestContext(), file.c_str()));
    inParts.SetThreads(3);
    inParts.WriteFrame(7, building.get(), population.Members());
    EXPECT_GE(partSink->parts.size(), 1u);
    // However many parts went before, exactly one Write closes the frame.
    EXPECT_EQ(partSink->blocks.size(), 1u);
    EXPECT_EQ(partSink->all, wholeSink->all);
    {
        // Read in binary so that the bytes are compared unchanged. The dispatcher still holds the
        // file handler, so the whole frame has to be in the file by the time WriteFrame returns.
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str(), wholeSink->all);
    }

    // One sink that needs whole texts decides for all: the sink that could take parts gets none
    // and receives the frame through Write.
    IODispatcher mixed;
    PartSink* mixedParts = AddSink<PartSink>(mixed);
    StringSink* mixedWhole = AddSink<StringSink>(mixed);
    mixed.SetThreads(4);
    mixed.WriteFrame(7, building.get(), population.Members());
    EXPECT_TRUE(mixedParts->parts.empty());
    EXPECT_EQ(mixedParts->all, wholeSink->all);
    EXPECT_EQ(mixedWhole->all, wholeSink->all);

    // A desired speed of 0 makes this pedestrian unwritable. It stands in room 1, which is listed
    // after the 12000 valid ones in room 0, so a writer that sent parts as it went would already
    // have sent some.
    Place(*building, population, 1, 0, MakePed(12001, 12.0, 2.0, 0.0));
    population.ListMembers(*building);
    IODispatcher refused;
    PartSink* refusedSink = AddSink<PartSink>(refused);
    EXPECT_FATAL(refused.WriteFrame(8, building.get(), population.Members()), "ERROR: IODispatcher::WritePed\\(\\)\t v0=0");
    EXPECT_TRUE(refusedSink->all.empty());
}

TEST(IODispatcherPed, AgentLine)
{
    IODispatcher iod;
    struct Case {
        double speed; // along x, m/s
        double cosPhi, sinPhi;
        const char* expected;
    };
    // The colour follows the speed relative to the desired 1.2 m/s: 0 gives 0 and 1.2 gives 255.
    // For the moving case 0.18 + 0.53 * 1.2 = 0.816 m, written as 81.60 cm. It moves along
    // positive x but is written at 180 degrees, so the orientation comes from the ellipse's cosine
    // and sine and not from the velocity.
    const Case cases[] = {
        // Standing still: colour 0, the axes at standstill, facing up.
        {0.0, 0.0, 1.0,
         "<agent ID=\"7\"\txPos=\"150.00\"\tyPos=\"225.00\"\tradiusA=\"18.00\"\tradiusB=\"25.00\""
         "\tellipseOrientation=\"90.00\" ellipseColor=\"0\"/>\n"},
        // At the desired speed: colour 255, axes 0.18 + 0.53 * 1.2 and Bmin.
        {1.2, -1.0, 0.0,
         "<agent ID=\"7\"\txPos=\"150.00\"\tyPos=\"225.00\"\tradiusA=\"81.60\"\tradiusB=\"20.00\""
         "\tellipseOrientation=\"180.00\" ellipseColor=\"255\"/>\n"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Pedestrian> ped = MakePed(7, 1.5, 2.25, 1.2);
        ped->SetV(Point(c.speed, 0.0));
        // This is a copy, so the new angles reach the pedestrian only through SetEllipse below.
        JEllipse ellipse = ped->GetEllipse();
        ellipse.SetCosPhi(c.cosPhi);
        ellipse.SetSinPhi(c.sinPhi);
        ped->SetEllipse(ellipse);
        EXPECT_EQ(iod.WritePed(ped.get()), c.expected) << "speed " << c.speed;
    }
}

TEST(IODispatcherPed, ZeroDesiredSpeedIsFatal)
{
    IODispatcher iod;
    // The colour relates the speed to the desired speed, a ratio that has no value when the latter
    // is 0.
    std::unique_ptr<Pedestrian> ped = MakePed(2, 1.0, 1.0, 0.0);
    EXPECT_FATAL(iod.WritePed(ped.get()), "ERROR: IODispatcher::WritePed\\(\\)\t v0=0");
}

TEST(IODispatcherSinks, EveryBlockGoesToEverySinkAndCopiesStartEmpty)
{
    IODispatcher iod;
    StringSink* first = AddSink<StringSink>(iod);
    StringSink* second = AddSink<StringSink>(iod);
    ASSERT_EQ(iod.GetIOHandlers().size(), 2u);
    iod.WriteFooter();
    iod.Write("x");
    EXPECT_EQ(first->blocks, second->blocks);
    EXPECT_EQ(first->blocks.size(), 2u);

    // Sinks are handed over as unique_ptr and have a single owner, so a copied dispatcher starts
    // without any.
    IODispatcher copy(iod);
    EXPECT_TRUE(copy.GetIOHandlers().empty());
    copy.WriteFooter(); // no sink: discarded
    // Still the footer and "x": what the copy wrote did not reach the sinks of the original.
    EXPECT_EQ(first->blocks.size(), 2u);
}
