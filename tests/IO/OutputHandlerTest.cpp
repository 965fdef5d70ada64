/*
 * Checks what the output handlers write, to captured standard output and to a file in the
 * temporary directory, and that StringFormat cuts nothing. Each Write adds a newline of its own,
 * so a text that brings one is followed by an empty line.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "common/ExpectFatal.h"
#include "IO/FileHandler.h"
#include "IO/OutputHandler.h"
#include "IO/STDIOHandler.h"
#include "common/TestFiles.h"

TEST(OutputHandler, TextEndingInNewlineIsFollowedByEmptyLine)
{
    testing::internal::CaptureStdout();
    STDIOHandler h;
    h.Write(std::string("a\n"));
    h.Write("%d-%s", 7, "x");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\n\n7-x\n");
}

TEST(OutputHandler, FileHandlerEmptiesExistingFileAndNeverCutsLongMessages)
{
    const std::string path = testing::TempDir() + "zen_filehandler_" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream old(path);
        old << "old content\n";
    }
    const std::string longText(3000, 'z');
    {
        // The block ends the handler's life before the file is read back.
        FileHandler h(path.c_str());
        h.Write("%s|", longText.c_str());
        h.Write(std::string("a\n"));
        h.Write(std::string("b"));
    }
    EXPECT_EQ(ReadFile(path), longText + "|\na\n\nb\n");
    std::remove(path.c_str());
}

TEST(OutputHandlerErrors, FileHandlerOnUnopenableFileEndsWithStatus1)
{
    // The brackets are escaped because the expected message is matched as a regular expression.
    EXPECT_FATAL(FileHandler("/nonexistent-dir/x/log.txt"),
                "Error!!! File \\[/nonexistent-dir/x/log.txt\\] could not be opened!");
}

TEST(OutputHandler, StringFormatKeepsEveryLengthWhole)
{
    // Around the size of the formatting buffer, and far beyond it.
    for (const size_t length : {0u, 1u, 1022u, 1023u, 1024u, 1025u, 5000u}) {
        const std::string text(length, 'q');
        EXPECT_EQ(StringFormat("<%s|%d>", text.c_str(), 42), "<" + text + "|42>") << length;
    }
}
