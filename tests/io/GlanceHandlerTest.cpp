/*
 * Checks what a viewer receives from the streaming handler, both on its own and as one sink of a
 * dispatcher. Each block loses the XML declaration and the root tags, then travels as a length
 * line and its bytes. When the viewer goes away, the handler warns once, and later blocks trigger
 * reconnections, which replay header and geometry, until a limit is reached. Tests that count log
 * messages clear the shared test log first. Results filled in by a listener's handler are read
 * only after Join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/ExpectFatal.h"
#include "base/FatalError.h"
#include "io/GlanceClient.h"
#include "io/GlanceHandler.h"
#include "io/IODispatcher.h"
#include "population/Population.h"
#include "base/OutputHandler.h"
#include "common/TestListener.h"
#include "common/TestLog.h"
#include "building/Building.h"
#include "agent/RoutingEngine.h"
#include "routing/RoutingLoader.h"

namespace {

// Sink that keeps every block it receives.
class BlockSink : public OutputHandler {
public:
    using OutputHandler::Write;
    // The override alone would hide the other Write overloads of the base class; the using
    // declaration above keeps them callable.
    void Write(std::string text) override { blocks.push_back(text); }
    std::vector<std::string> blocks;
};

// Builds the two-room building without traffic or routing files. The room outside is added before
// InitGeometry, so that this call already finds it among the rooms.
std::unique_ptr<Building> LoadTwoRooms()
{
    const std::string data = std::string(ZEN_TEST_DATA) + "/routing/";
    auto building = std::make_unique<Building>(TestContext());
    building->LoadBuilding(data + "tworooms.xml");
    building->AddSurroundingRoom();
    building->InitGeometry();
    RoutingLoader files(TestContext(), *building, nullptr);
    files.LoadTraffic("");
    files.LoadRouting("");
    return building;
}

int Count(const std::string& text, const std::string& what)
{
    // The search moves on by one character, so overlapping matches count too: "aa" occurs twice in
    // "aaa".
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

GlanceHandler::Options Quick()
{
    // With a retry interval of 0 the next block may reconnect at once, so the tests need not wait;
    // the limit of 2 is small enough to be reached within a few writes.
    GlanceHandler::Options options;
    options.sendTimeout = 1.0;
    options.retryInterval = 0.0;
    options.maxRetries = 2;
    return options;
}

} // namespace

TEST(GlanceHandler, StreamsEveryBlockOfTheDispatcherWithoutDeclarationAndRootTags)
{
    TestListener listener;
    std::string received;
    listener.Serve([&](int socket) { received = TestListener::ReadAll(socket); });
    auto building = LoadTwoRooms();
    std::vector<std::string> blocks; // as a file gets them
    {
        auto fileOwned = std::make_unique<BlockSink>();
        BlockSink* file = fileOwned.get(); // owned by the dispatcher once added
        IODispatcher iod;
        iod.AddIO(std::make_unique<GlanceHandler>(TestContext(), "127.0.0.1", listener.Port()));
        iod.AddIO(std::move(fileOwned));
        iod.WriteHeader(0, 8.0, building.get(), 42);
        iod.WriteGeometry(building.get());
        // An empty population makes each frame just its opening and closing tag, which keeps the
        // expected messages short.
        Population nobody{TestContext()};
        nobody.ListMembers(*building);
        iod.WriteFrame(0, building.get(), nobody.Members());
        iod.WriteFrame(1, building.get(), nobody.Members());
        iod.WriteFooter();
        // Copied while the dispatcher still lives: the end of this block destroys the dispatcher
        // and both sinks, which leaves the file pointer dangling. The same destruction closes the
        // connection and lets ReadAll finish.
        blocks = file->blocks;
    }
    listener.Join();

    std::vector<std::string> messages;
    // The asserts on splitting and on the counts protect the indexing below. The five blocks are
    // the header, the geometry, two frames and the footer.
    ASSERT_TRUE(SplitMessages(received, messages)) << received;
    ASSERT_EQ(blocks.size(), 5u);
    ASSERT_EQ(messages.size(), 5u);
    // Header: the declaration and the opening root tag are gone, their line feeds stay.
    EXPECT_EQ(messages[0].rfind("\n\n\n\t<header formatVersion = \"1.0\">\n", 0), 0u) << messages[0];
    // The three line feeds are the one after the declaration, the blank line and the one after the
    // root tag. Both sides come from the same header, so the test does not depend on its other
    // fields.
    EXPECT_EQ(messages[0], "\n\n\n" + blocks[0].substr(blocks[0].find("\t<header")));
    EXPECT_EQ(messages[0].substr(messages[0].size() - 11), "\t</header>\n");
    // Geometry and frames as the file gets them; the footer is one line feed.
    EXPECT_EQ(messages[1], blocks[1]);
    EXPECT_EQ(messages[2], "<frame ID=\"0\">\n</frame>\n");
    EXPECT_EQ(messages[3], blocks[3]);
    EXPECT_EQ(messages[4], "\n");
    // The footer shrinks to a single line feed but is still framed: "1\n" and then that line feed.
    EXPECT_EQ(received.substr(received.size() - 3), "1\n\n");
}

TEST(GlanceHandler, OnlyTheFirstOccurrenceOfEachTagIsRemoved)
{
    TestListener listener;
    std::string received;
    listener.Serve([&](int socket) { received = TestListener::ReadAll(socket); });
    {
        GlanceHandler h(TestContext(), "127.0.0.1", listener.Port());
        // The first opening and the first closing tag go; the second opening tag stays. That
        // leaves 1 + 21 + 1 = 23 bytes. The std::string wrapper selects the text overload, as a
        // bare literal would be taken for a printf format.
        h.Write(std::string("<trajectoriesDataset>a<trajectoriesDataset>b</trajectoriesDataset>"));
    }
    listener.Join();
    EXPECT_EQ(received, "23\na<trajectoriesDataset>b");
}

TEST(GlanceHandler, PrintfStyleWriteIsStreamedLikeText)
{
    TestListener listener;
    std::string received;
    listener.Serve([&](int socket) { received = TestListener::ReadAll(socket); });
    {
        GlanceHandler h(TestContext(), "127.0.0.1", listener.Port());
        // Standard output is captured to show that the formatted text goes to the viewer alone.
        testing::internal::CaptureStdout();
        h.Write("%d-%s", 7, "x");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    listener.Join();
    EXPECT_EQ(received, "3\n7-x");
}

TEST(GlanceHandler, PortsOutsideTheTcpRangeAreFatal)
{
    // The range has to be checked on the int: cast to unsigned short, 65536 would become 0 and
    // 70000 would become 4464, a valid port.
    for (const int port : {0, -1, 65536, 70000}) {
        SCOPED_TRACE(port);
        // Cleared for each port, so that a message from the previous round cannot satisfy the
        // search.
        TheTestLog().Clear();
        EXPECT_FATAL_REPORTED(GlanceHandler(TestContext(), "127.0.0.1", port));
        EXPECT_NE(TheTestLog().Text().find("ERROR: \tstreaming to [127.0.0.1:" + std::to_string(port) +
                                           "]: the port has to be between 1 and 65535"),
                  std::string::npos);
    }
}

TEST(GlanceHandler, ALostViewerGivesOneWarningAndANewConnectionStartsWithHeaderAndGeometry)
{
    TestListener listener;
    std::string first;
    std::string second;
    int connection = 0;
    listener.Serve(
        [&](int socket) {
            // The handler serves two connections in turn, and the counter tells them apart. The
            // first ends after a single message, which plays the viewer that leaves; the second is
            // read to its end.
            if (connection++ == 0) {
                first = TestListener::ReadMessage(socket);
                return; // closed after the header
            }
            second = TestListener::ReadAll(socket);
        },
        2);
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<trajectoriesDataset>\n\t<header/>\n";
    TheTestLog().Clear();
    {
        GlanceHandler h(TestContext(), "127.0.0.1", listener.Port(), Quick());
        testing::internal::CaptureStderr();
        h.Write(header);
        h.Write(std::string("\t<geometry>\n\t</geometry>\n"));
        // Frames until the closed connection shows: the first sends after the close still
        // reach the kernel, a later one fails.
        int frame = 0;
        // The limit of 2000 frames keeps the test from looping forever if the loss is never
        // noticed; the pause gives the closed connection time to show.
        while (h.GetClient()->IsConnected() && frame < 2000) {
            h.Write("<frame ID=\"" + std::to_string(frame++) + "\">\n</frame>\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(h.GetClient()->IsConnected());
        EXPECT_EQ(Count(TheTestLog().Text(), "WARNING: \t"), 1);
        EXPECT_NE(TheTestLog().Text().find("WARNING: \tstreaming to [127.0.0.1:" + std::to_string(listener.Port()) +
                                           "] failed: the viewer is gone. The run goes on without streaming"),
                  std::string::npos);
        // The next block reconnects (no interval here) and follows header and geometry again.
        h.Write(std::string("<frame ID=\"77\">\n</frame>\n"));
        EXPECT_TRUE(h.GetClient()->IsConnected());
        h.Write(std::string("</trajectoriesDataset>\n"));
        // Ends the capture begun above and drops its text, since the wording of the socket errors
        // is not under test here.
        testing::internal::GetCapturedStderr();
    }
    listener.Join();
    // ReadMessage keeps the length line. The 14 bytes are three line feeds, a tab, the 9
    // characters of the header tag and a line feed.
    EXPECT_EQ(first, "14\n\n\n\n\t<header/>\n");
    std::vector<std::string> messages;
    ASSERT_TRUE(SplitMessages(second, messages)) << second;
    // Frames written before the loss was noticed are not sent again: after header and geometry
    // comes only the block that caused the reconnection, then the stripped closing tag.
    EXPECT_EQ(messages, (std::vector<std::string>{"\n\n\n\t<header/>\n", "\t<geometry>\n\t</geometry>\n",
                                                  "<frame ID=\"77\">\n</frame>\n", "\n"}));
    EXPECT_NE(TheTestLog().Text().find("INFO: \tstreaming to [127.0.0.1:" + std::to_string(listener.Port()) +
                                       "] again"),
              std::string::npos);
    // Still one: neither the reconnection nor the blocks after it add a warning.
    EXPECT_EQ(Count(TheTestLog().Text(), "WARNING: \t"), 1);
}

TEST(GlanceHandler, ReconnectionsStopAfterTheLimit)
{
    TestListener listener;
    listener.Serve([](int socket) { TestListener::ReadMessage(socket); });
    TheTestLog().Clear();
    GlanceHandler h(TestContext(), "127.0.0.1", listener.Port(), Quick());
    testing::internal::CaptureStderr();
    h.Write(std::string("a"));
    listener.Join(); // connection and listener closed: every reconnection is refused
    // Writes until the loss is noticed, for 200 blocks at most, since the first sends after the
    // close may still succeed.
    for (int i = 0; i < 200 && h.GetClient()->IsConnected(); i++) {
        h.Write(std::string("b"));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < 10; i++)
        h.Write(std::string("c"));
    const std::string err = testing::internal::GetCapturedStderr();
    // Ten more blocks were written, yet only two connection attempts were made, the limit set in
    // Quick; after that a block no longer tries to connect.
    EXPECT_EQ(Count(err, "connect() failed"), 2);
    EXPECT_EQ(Count(TheTestLog().Text(), "WARNING: \t"), 1);
    EXPECT_NE(TheTestLog().Text().find("stopped after 2 failed reconnections"), std::string::npos);
}
