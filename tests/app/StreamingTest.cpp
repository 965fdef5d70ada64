/*
 * Runs zensim with streaming switched on against a small TCP listener in the test and compares
 * what arrives with the trajectory file. The listener has to serve before the program starts,
 * because a run that finds no viewer ends with an error, and the received text is read only after
 * Join. The scenarios are a viewer that stays to the end, one that leaves after the first message,
 * none at all, and port numbers that the option parser refuses.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/RunZensim.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include "common/TestListener.h"

// Whole-program tests of streaming: zensim against a plain length-prefixed TCP reader.
namespace {

const std::string kCorridor = std::string(ZEN_EXAMPLES) + "/corridor/ini.xml";

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// Starts with a space so that it can be appended to the other options.
std::string Streaming(int port)
{
    return " --streaming-port=" + std::to_string(port) + " -O 127.0.0.1";
}

} // namespace

TEST(Streaming, TheViewerGetsTheBlocksOfTheTrajectoryFile)
{
    TestListener listener;
    std::string received;
    listener.Serve([&](int socket) { received = TestListener::ReadAll(socket); });
    const std::string file = ScratchFile("trajectories.xml");
    const ZensimRun run = RunZensim("-q " + kCorridor + " -T " + file + Streaming(listener.Port()));
    listener.Join();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\tonline streaming enabled \n"), std::string::npos);

    std::vector<std::string> m;
    ASSERT_TRUE(SplitMessages(received, m));
    ASSERT_GE(m.size(), 4u);
    EXPECT_EQ(m[0].rfind("\n\n\n\t<header formatVersion", 0), 0u);
    // The footer: when the run ended and who was left, then the line break of the closing tag.
    const std::string footer = m.back();
    EXPECT_EQ(footer.rfind("<runEnd time=\"", 0), 0u) << footer;
    // Position behind the first line break. Without one, npos + 1 wraps to 0, the whole footer is
    // compared and the check fails.
    const size_t cut = footer.find('\n') + 1;
    EXPECT_EQ(footer.substr(cut), "\n");
    // The file is the same blocks, each followed by a line break, with declaration and root tags.
    std::string rebuilt = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + m[0].substr(0, 2) +
                          "<trajectoriesDataset>" + m[0].substr(2) + "\n";
    // The first and last messages are left out: the header is split after two characters to let
    // the root tag in, and the footer is cut so that the closing tag stands between its two parts.
    for (size_t i = 1; i + 1 < m.size(); i++)
        rebuilt += m[i] + "\n";
    rebuilt += footer.substr(0, cut) + "</trajectoriesDataset>" + footer.substr(cut) + "\n";
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files in full.
    EXPECT_TRUE(rebuilt == ReadFile(file));
    std::remove(file.c_str());
}

TEST(Streaming, AViewerThatLeavesCostsOneWarningAndNeitherTheRunNorItsFile)
{
    const std::string plain = ScratchFile("plain.xml");
    const std::string streamed = ScratchFile("streamed.xml");
    // A frame every step of 0.01 s: plenty of blocks are sent after the viewer has gone.
    const ZensimRun alone = RunZensim("-q " + kCorridor + " -d 0.01 -D 100 -T " + plain);
    ASSERT_EQ(alone.status, 0) << alone.output;

    TestListener listener;
    std::string first;
    listener.Serve([&](int socket) { first = TestListener::ReadMessage(socket); }); // then closed
    const ZensimRun run = RunZensim("-q " + kCorridor + " -d 0.01 -D 100 -T " + streamed + Streaming(listener.Port()));
    listener.Join();
    std::vector<std::string> header;
    // ReadMessage keeps the length prefix, so a single message can be split like a whole stream.
    ASSERT_TRUE(SplitMessages(first, header)) << first;
    EXPECT_EQ(header.at(0).rfind("\n\n\n\t<header", 0), 0u) << first;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Pedestrians not evacuated [0]"), std::string::npos);
    EXPECT_EQ(Count(run.output, "WARNING: \tstreaming to [127.0.0.1:"), 1) << run.output;
    // The run without streaming gives the number of warnings that the scenario prints anyway; the
    // lost viewer may add exactly one.
    EXPECT_EQ(Count(run.output, "WARNING: \t"), Count(alone.output, "WARNING: \t") + 1);
    const std::string text = ReadFile(plain);
    // Two empty files would compare equal too; the size rules that out.
    ASSERT_GT(text.size(), 100000u);
    EXPECT_TRUE(ReadFile(streamed) == text) << "the streamed run wrote another trajectory file";
    std::remove(plain.c_str());
    std::remove(streamed.c_str());
}

TEST(Streaming, NoViewerAtTheStartEndsWithStatus1)
{
    const int port = UnusedPort();
    const ZensimRun run = RunZensim("-q " + kCorridor + " -T " + ScratchFile("t.xml") + Streaming(port));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("\nsocket creation failed for host [127.0.0.1] on port [" + std::to_string(port) +
                              "]!\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("ERROR: \tno viewer listens on [127.0.0.1:" + std::to_string(port) + "]"),
              std::string::npos);
    // Without this summary line the run has stopped before its normal end.
    EXPECT_EQ(run.output.find("Pedestrians not evacuated"), std::string::npos);
    std::remove(ScratchFile("t.xml").c_str());
}

TEST(Streaming, PortsOutsideTheTcpRangeEndWithStatus1AtOptionParsing)
{
    // 0 and -1 lie below the range, 70000 above its upper end of 65535.
    for (const char* port : {"0", "-1", "70000"}) {
        SCOPED_TRACE(port);
        const ZensimRun run = RunZensim(std::string("--streaming-port=") + port + " -q " + kCorridor);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(std::string("ERROR: \tin ArgumentParser::ParseArgs() the streaming port <") + port +
                                  "> has to be between 1 and 65535!!!\n"),
                  std::string::npos)
            << run.output;
        // Nothing after the options: the initialisation file is not even read.
        EXPECT_EQ(run.output.find("Parsing the ini file"), std::string::npos);
    }
}
