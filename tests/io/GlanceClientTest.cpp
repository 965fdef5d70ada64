/*
 * Exercises the viewer client over real loopback connections and checks the bytes that arrive, the
 * texts on standard error and the connection state after a failure. The usual path is that a
 * listener starts serving, a client connects and sends, the client closes, and Join waits for the
 * handler to finish. That order matters: ReadAll reads until the connection ends, so a client left
 * open would hold Join up. What a handler stores is read only after Join, because the handler
 * works while the test itself is sending.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "base/FatalError.h"
#include "io/GlanceClient.h"
#include "common/TestListener.h"
#include "common/TestLog.h"

namespace {

// What a listener receives for the given messages sent by one client.
std::string Received(const std::vector<std::string>& messages, size_t chunk = 65536,
                     std::chrono::milliseconds pause = std::chrono::milliseconds(0))
{
    // The client lives in the inner block so that its destruction ends the connection before Join.
    // The handler writes into received by reference, so the string is complete only after Join.
    TestListener listener;
    std::string received;
    listener.Serve([&](int socket) { received = TestListener::ReadAll(socket, chunk, pause); });
    {
        GlanceClient client(TestContext(), "127.0.0.1", static_cast<unsigned short>(listener.Port()));
        for (const std::string& m : messages)
            EXPECT_TRUE(client.sendData(m.c_str()));
    }
    listener.Join();
    return received;
}

} // namespace

TEST(GlanceClient, WireFormatIsADecimalLengthLineThenTheBytes)
{
    // The opening tag with its line feed takes 15 bytes and the closing one 9, hence 1234 - 24
    // filler letters for a message of exactly 1234 bytes.
    const std::string frame = "<frame ID=\"3\">\n" + std::string(1234 - 24, 'a') + "</frame>\n";
    ASSERT_EQ(frame.size(), 1234u);
    struct Case {
        const char* name;
        std::vector<std::string> messages;
        std::string expected;
    };
    // The length line is the only thing that separates messages. In the last case the second
    // payload is itself a line feed, so "1\n" is followed by one more "\n", and an empty block
    // still sends its length, "0\n".
    const Case cases[] = {
        {"empty block", {""}, "0\n"},
        {"1234-byte frame", {frame}, "1234\n" + frame},
        {"two blocks back to back", {"ab", "\n"}, "2\nab1\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Received(c.messages), c.expected);
    }
}

TEST(GlanceClient, OneMegabyteBlockReadSlowlyArrivesIntact)
{
    std::string block(1 << 20, '\0');
    // 16384 is not a multiple of 26 (the remainder is 4), so neighbouring chunks start with
    // different letters and swapped chunks would show in the comparison.
    for (size_t i = 0; i < block.size(); i++)
        block[i] = static_cast<char>('a' + i % 26);
    // 64 reads of 16 KiB with a pause after each: the sender has to wait for the reader.
    const std::string received = Received({block}, 16384, std::chrono::milliseconds(1));
    // The length 1048576 has seven digits, which with the line feed makes the 8 bytes in front of
    // the block.
    ASSERT_EQ(received.size(), 8 + block.size());
    EXPECT_EQ(received.substr(0, 8), "1048576\n");
    // Comparing to a bool keeps a failure from printing two texts of a megabyte each.
    EXPECT_TRUE(received.compare(8, std::string::npos, block) == 0);
}

TEST(GlanceClient, NameAndDottedAddressBothConnect)
{
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        TestListener listener;
        listener.Serve([](int socket) { TestListener::ReadAll(socket); });
        GlanceClient client(TestContext(), host, static_cast<unsigned short>(listener.Port()));
        EXPECT_TRUE(client.IsConnected());
        // The client is still in scope at Join, so this explicit close is what ends the handler's
        // ReadAll.
        client.close();
        EXPECT_FALSE(client.IsConnected());
        listener.Join();
    }
}

TEST(GlanceClient, NoListenerIsFatalWithTheMessageOnStandardError)
{
    const int port = UnusedPort();
    testing::internal::CaptureStderr();
    // The constructor itself connects, so a refused connection surfaces here as an exception and
    // no client object exists afterwards.
    EXPECT_THROW(GlanceClient(TestContext(), "127.0.0.1", static_cast<unsigned short>(port)), FatalError);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("connect() failed"), std::string::npos) << err;
    EXPECT_NE(err.find("\nsocket creation failed for host [127.0.0.1] on port [" + std::to_string(port) + "]!\n"),
              std::string::npos)
        << err;
}

TEST(GlanceClient, UnresolvableHostsGiveMinusOne)
{
    TestListener listener;
    listener.Serve([](int socket) { TestListener::ReadAll(socket); });
    // The constructor needs a listener that accepts; this connection only provides an object on
    // which createClientSocket can be called.
    GlanceClient client(TestContext(), "127.0.0.1", static_cast<unsigned short>(listener.Port()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(client.createClientSocket(nullptr, 1), -1);
    EXPECT_EQ(client.createClientSocket("255.255.255.255", 1), -1);
    EXPECT_EQ(client.createClientSocket("no-such-host.invalid", 1), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "invalid parameterlookupHostAddress() failed"
              "lookupHostAddress() failed"
              "lookupHostAddress() failed");
    client.close();
    listener.Join();
}

TEST(GlanceClient, NullTextIsRefusedAndTheConnectionKept)
{
    TestListener listener;
    std::string received;
    listener.Serve([&](int socket) { received = TestListener::ReadAll(socket); });
    {
        GlanceClient client(TestContext(), "127.0.0.1", static_cast<unsigned short>(listener.Port()));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(client.sendData(nullptr));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "invalid message buffer!");
        EXPECT_TRUE(client.IsConnected());
        EXPECT_TRUE(client.sendData("ok"));
    }
    listener.Join();
    // Nothing precedes "2\nok", so the refused null text did not even send a length line.
    EXPECT_EQ(received, "2\nok");
}

TEST(GlanceClient, AViewerThatStopsReadingCostsOnlyTheSendTimeout)
{
    TestListener listener;
    // Atomic because the handler polls it while the test sets it.
    std::atomic<bool> release{false};
    listener.Serve([&](int) {
        // Accepts and never reads, until the sender has given up.
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    GlanceClient client(TestContext(), "127.0.0.1", static_cast<unsigned short>(listener.Port()), 0.2);
    // Far more than the socket buffers of both ends hold.
    const std::string block(64 << 20, 'x');
    testing::internal::CaptureStderr();
    EXPECT_FALSE(client.sendData(block.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sending message failedleaving sendMessage()");
    // After a block cut off midway the reader would count later bytes as the rest of it, so the
    // connection is given up and the next send fails as well.
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.sendData("later"));
    // Has to come before Join: the handler loops until it sees the flag, and Join would otherwise
    // never return.
    release = true;
    listener.Join();
}

TEST(GlanceClient, ReconnectClosesTheOldSocketAndConnectsAgain)
{
    TestListener listener;
    std::vector<std::string> received;
    // The second argument lets the listener take two connections; the handler runs once for each
    // and appends one entry, so the order of the entries is the order of the connections.
    listener.Serve([&](int socket) { received.push_back(TestListener::ReadAll(socket)); }, 2);
    {
        GlanceClient client(TestContext(), "127.0.0.1", static_cast<unsigned short>(listener.Port()));
        EXPECT_TRUE(client.sendData("one"));
        // The listener reads the first connection to its end before it accepts the second: a
        // socket left open would show as a timed-out read.
        EXPECT_TRUE(client.Reconnect());
        EXPECT_TRUE(client.sendData("two"));
    }
    listener.Join();
    EXPECT_EQ(received, (std::vector<std::string>{"3\none", "3\ntwo"}));
}
