/*
 * Pins down how text reaches standard output and files, and what happens when it cannot. Write()
 * takes a finished string or a printf-style format and ends the text with a line break. A failed
 * open or write becomes a FatalError, and after a failed write the message also lists the
 * incomplete outputs. The tests of file failures clear the shared log first because they compare
 * it whole.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "common/ExpectFatal.h"
#include "base/FatalError.h"
#include "base/FileHandler.h"
#include "base/OutputHandler.h"
#include "base/STDIOHandler.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include "common/TestLog.h"

TEST(OutputHandler, TextEndingInNewlineIsFollowedByEmptyLine)
{
    testing::internal::CaptureStdout();
    STDIOHandler h{TestContext()};
    h.Write(std::string("a\n"));
    h.Write("%d-%s", 7, "x");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\n\n7-x\n");
}

TEST(OutputHandler, FileHandlerEmptiesExistingFileAndNeverCutsLongMessages)
{
    const std::string path = ScratchFile("filehandler.txt");
    {
        std::ofstream old(path);
        old << "old content\n";
    }
    const std::string longText(3000, 'z');
    {
        FileHandler h(TestContext(), path.c_str());
        // The '|' follows the 3000 characters, so a message cut short would lose it.
        h.Write("%s|", longText.c_str());
        h.Write(std::string("a\n"));
        h.Write(std::string("b"));
    }
    EXPECT_EQ(ReadFile(path), longText + "|\na\n\nb\n");
    std::remove(path.c_str());
}

TEST(OutputHandler, FileHandlerOnUnopenableFileIsFatalWithAnErrorLine)
{
    TheTestLog().Clear();
    testing::internal::CaptureStderr();
    EXPECT_FATAL_REPORTED(FileHandler(TestContext(), "/nonexistent-dir/x/log.txt"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error!!! File [/nonexistent-dir/x/log.txt] could not be opened!\n"), std::string::npos);
    EXPECT_EQ(TheTestLog().Text(),
              "ERROR: \tcannot open the file </nonexistent-dir/x/log.txt> for writing: No such file or directory\n");
}

TEST(OutputHandler, FailedFileWriteIsFatalAndNamesTheIncompleteOutputs)
{
    // /dev/full takes the open and refuses every write with ENOSPC, like a full disk.
    const std::string other = ScratchFile("other.txt");
    // Nothing is written through this handler, yet its file is listed too, ahead of the one opened
    // after it.
    FileHandler open(TestContext(), other.c_str());
    FileHandler full(TestContext(), "/dev/full");
    TheTestLog().Clear();
    testing::internal::CaptureStderr();
    // Five characters would fit in a stream buffer, so the failure shows here only if Write()
    // hands its text to the system before returning.
    EXPECT_FATAL_REPORTED(full.Write(std::string("frame")));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(TheTestLog().Text(), "ERROR: \twriting the file </dev/full> failed: No space left on device; "
                                   "incomplete outputs: <" + other + ">, </dev/full>\n");
    // Reported once: the broken file takes no more text.
    TheTestLog().Clear();
    full.Write(std::string("more"));
    EXPECT_EQ(TheTestLog().Text(), "");
    std::remove(other.c_str());
}

TEST(OutputHandler, FailedStandardOutputIsFatal)
{
    // Standard output on /dev/full for the duration of the write.
    std::fflush(stdout);
    // The descriptor is swapped beneath stdout, so text buffered earlier had to be flushed first
    // or it would go to /dev/full as well. The copy in saved is the way back.
    const int saved = dup(fileno(stdout));
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    dup2(fileno(full), fileno(stdout));
    STDIOHandler h{TestContext()};
    TheTestLog().Clear();
    testing::internal::CaptureStderr();
    bool thrown = false;
    try {
        h.Write(std::string("a line"));
    } catch (const FatalError& e) {
        thrown = true;
        EXPECT_EQ(std::string(e.what()), "ERROR: \twriting standard output failed: No space left on device; "
                                         "incomplete outputs: standard output");
    }
    testing::internal::GetCapturedStderr();
    // The failed write leaves the stream's error flag set, and later checks of stdout would still
    // see it.
    std::clearerr(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    std::fclose(full);
    EXPECT_TRUE(thrown);
}

TEST(OutputHandler, StringFormatKeepsEveryLengthWhole)
{
    // Around the size of the formatting buffer, and far beyond it.
    for (const size_t length : {0u, 1u, 1022u, 1023u, 1024u, 1025u, 5000u}) {
        // The format adds five characters: lengths 1022 to 1025 give results of 1027 to 1030, and
        // 5000 gives 5005.
        const std::string text(length, 'q');
        EXPECT_EQ(StringFormat("<%s|%d>", text.c_str(), 42), "<" + text + "|42>") << length;
    }
}
