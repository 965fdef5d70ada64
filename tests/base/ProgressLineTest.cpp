/*
 * Tests the line that tells how far a simulation has come, written either as separate lines at
 * intervals of simulated time or as one line redrawn after a carriage return. Step() reports a
 * step, Finish() writes the closing line, and Text() gives the wording for a given elapsed wall
 * time. The clock is a function passed in, so a test controls the wall time and can expect exact
 * paces. Output goes to a temporary file, whose text Split() and Draws() take apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "base/OutputHandler.h"
#include "base/STDIOHandler.h"
#include "base/ProgressLine.h"
#include "common/TestLog.h"

namespace {

// A temporary file that collects what a progress line writes.
class Sink {
public:
    Sink() : _file(std::tmpfile()) {}
    ~Sink() { std::fclose(_file); }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    std::FILE* File() const { return _file; }

    std::string Text() const
    {
        // Reading on to the end leaves the position where the next write appends, so a test can
        // look at the text midway and go on.
        std::fflush(_file);
        std::rewind(_file);
        std::string text;
        for (int c; (c = std::fgetc(_file)) != EOF;)
            text += static_cast<char>(c);
        return text;
    }

private:
    std::FILE* _file;
};

// A separator at the end adds no empty part, while empty parts in between are kept: "a\n\nb\n"
// split at line breaks gives "a", "" and "b".
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// The in-place draws: the texts after each carriage return.
std::vector<std::string> Draws(const std::string& text)
{
    std::vector<std::string> draws = Split(text, '\r');
    if (!draws.empty() && draws.front().empty())
        draws.erase(draws.begin()); // before the first carriage return
    return draws;
}

} // namespace

TEST(ProgressLine, PlainLineTellsTimePedestriansFramesPaceAndTimeLeft)
{
    Sink sink;
    double now = 100.0;
    {
        ProgressLine line(TestContext(), sink.File(), ProgressLine::Mode::Plain, 20.0, 0.5, 10, [&now] { return now; });
        // 25 steps of 0.5 s, each taking 0.1 s of wall time.
        for (int i = 0; i < 25; ++i) {
            // The clock moves before Step(), which gets the start time of the step just done. At i
            // = 10 that is t = 5 with 11 steps behind it, 10 - 10 / 3 = 7 inside and 1 + 10 / 2 =
            // 6 frames.
            now = 100.0 + (i + 1) * 0.1;
            line.Step(i * 0.5, 10 - i / 3, 1 + i / 2);
        }
        now = 102.5;
        line.Finish(2, 13);
    }
    const std::vector<std::string> lines = Split(sink.Text(), '\n');
    // The steps at t = 0, 5 and 10 give a line each, the run ends at 12 before the next mark, and
    // Finish() adds the fourth.
    ASSERT_EQ(lines.size(), 4u) << sink.Text();
    // At t = 5: 5.5 simulated seconds in 1.1 s of wall time, 15 s to go at that pace.
    EXPECT_EQ(lines[1], "t 5.00/20 s | inside 7, evacuated 3 | frames 6 | 5.0x real time | ~3.0 s left");
    EXPECT_EQ(lines[2].rfind("t 10.00/20 s | ", 0), 0u);
    EXPECT_EQ(lines[3], "t 12.00/20 s | inside 2, evacuated 8 | frames 13 | 5.0x real time | done in 2.5 s");
    EXPECT_EQ(sink.Text().find('\r'), std::string::npos);
}

TEST(ProgressLine, PlainLineEveryFiveSimulatedSecondsWhateverTheStep)
{
    for (const double dt : {0.01, 0.1, 0.3, 0.7, 5.0}) {
        SCOPED_TRACE(dt);
        Sink sink;
        double now = 0.0;
        ProgressLine line(TestContext(), sink.File(), ProgressLine::Mode::Plain, 20.0, dt, 3, [&now] { return now; });
        std::vector<double> expected; // first step start at or after 0, 5, 10, 15
        double mark = 0.0;
        for (int n = 1;; ++n) {
            const double t = (n - 1) * dt;
            if (t >= 20.0)
                break;
            // The tolerance still counts a step whose product rounds to just below the mark.
            if (t >= mark - 1e-9) {
                expected.push_back(t);
                // The mark moves along a fixed grid, not on from the printed time. With dt = 0.7
                // the lines come at 0, 5.6, 10.5 and 15.4; counting on from 5.6 would put the
                // third at 11.2.
                mark += 5.0;
            }
            now += 0.01;
            line.Step(t, 3, 1);
        }
        std::vector<double> printed;
        for (const std::string& text : Split(sink.Text(), '\n')) {
            double t = -1.0;
            ASSERT_EQ(std::sscanf(text.c_str(), "t %lf/", &t), 1) << text;
            printed.push_back(t);
        }
        ASSERT_EQ(printed.size(), 4u);
        for (size_t i = 0; i < printed.size(); ++i)
            EXPECT_NEAR(printed[i], expected[i], 0.005);
    }
}

TEST(ProgressLine, InPlaceRedrawsAtMostFourTimesPerSecond)
{
    Sink sink;
    double now = 0.0;
    ProgressLine line(TestContext(), sink.File(), ProgressLine::Mode::InPlace, 500.0, 0.01, 50, [&now] { return now; });
    // 30 steps of 0.125 s of wall time: a draw at the first and then at every second step.
    for (int i = 0; i < 30; ++i) {
        // 0.125 is exact in binary, so two steps make exactly 0.25 s and rounding cannot tip the
        // count of draws.
        now += 0.125;
        line.Step(i * 0.01, 50, 1);
    }
    const std::string running = sink.Text();
    EXPECT_EQ(running.find('\n'), std::string::npos);
    EXPECT_EQ(Draws(running).size(), 15u);
    EXPECT_EQ(running.front(), '\r');
    line.Finish(50, 1);
    const std::string text = sink.Text();
    // The last draw was at 3.625 s and Finish() comes at 3.75 s: the closing line does not wait
    // for the quarter second.
    EXPECT_EQ(Draws(text).size(), 16u);
    EXPECT_EQ(text.find('\n'), text.size() - 1);
    EXPECT_NE(Draws(text).back().find("done in 3.8 s"), std::string::npos) << text;
}

TEST(ProgressLine, InPlaceBlanksWhatALongerLineLeftAndKeepsToTheTerminalWidth)
{
    Sink sink;
    double now = 0.0;
    ProgressLine line(TestContext(), sink.File(), ProgressLine::Mode::InPlace, 500.0, 0.01, 5, [&now] { return now; });
    now = 0.5;
    line.Step(0.0, 5, 1000000);
    const std::string first = sink.Text().substr(1);
    now = 1.0; // the same pace
    line.Step(0.01, 5, 1); // seven digits fewer
    std::vector<std::string> draws = Draws(sink.Text());
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0], first);
    // Text() takes the wall time since the line was created, here 1.0 s. Without the blanks that
    // make up the difference in length, the end of the longer line would stay on the screen.
    const std::string second = line.Text(1.0, false);
    ASSERT_LT(second.size(), first.size());
    EXPECT_EQ(draws[1], second + std::string(first.size() - second.size(), ' '));

    Sink narrow;
    ProgressLine cut(TestContext(), narrow.File(), ProgressLine::Mode::InPlace, 500.0, 0.01, 7, [&now] { return now; });
    cut.SetWidth(40);
    cut.Step(0.0, 7, 1);
    cut.Finish(0, 1);
    draws = Draws(narrow.Text());
    ASSERT_EQ(draws.size(), 2u);
    // One of the 40 columns stays free.
    EXPECT_EQ(draws[0].size(), 39u);
    EXPECT_EQ(draws[1], cut.Text(0.0, true).substr(0, 39) + "\n");
}

TEST(ProgressLine, LogLineOnTheSameTerminalErasesTheLineFirst)
{
    for (const bool shares : {true, false}) {
        SCOPED_TRACE(shares);
        Sink sink;
        double now = 0.0;
        ProgressLine line(TestContext(), sink.File(), ProgressLine::Mode::InPlace, 500.0, 0.01, 5, [&now] { return now; });
        line.SetSharesTerminalWithLog(shares);
        line.Step(0.0, 5, 1);
        const size_t length = sink.Text().size() - 1;
        // The log sink erases the line through ClearForLog before writing to standard output.
        testing::internal::CaptureStdout();
        STDIOHandler(TestContext()).Write(std::string("WARNING: \tsomething"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: \tsomething\n");
        // No wall time has passed, yet an erased line is drawn again at once.
        line.Step(0.01, 5, 1);
        const std::string text = sink.Text();
        // On a shared terminal the log message first blanks the line, and the next step redraws
        // it. Otherwise the line is untouched and the second step comes too early for a redraw, so
        // the file still holds just the first draw and its carriage return.
        if (shares) {
            const std::string erased = "\r" + std::string(length, ' ') + "\r";
            EXPECT_EQ(text.find(erased), length + 1) << text;
            EXPECT_EQ(text.substr(length + 1 + erased.size()), "\r" + line.Text(0.0, false));
        } else {
            EXPECT_EQ(text.size(), length + 1);
        }
    }
}

TEST(ProgressLine, UnfinishedInPlaceLineEndsWithALineBreak)
{
    Sink sink;
    {
        ProgressLine line(TestContext(), sink.File(), ProgressLine::Mode::InPlace, 10.0, 0.01, 5, [] { return 0.0; });
        line.Step(0.0, 5, 1);
    }
    const std::string text = sink.Text();
    ASSERT_FALSE(text.empty());
    // The destructor supplies the break, so that later terminal output starts on a fresh line.
    EXPECT_EQ(text.find('\n'), text.size() - 1);

    Sink plain;
    {
        ProgressLine line(TestContext(), plain.File(), ProgressLine::Mode::Plain, 10.0, 0.01, 5, [] { return 0.0; });
        line.Step(0.0, 5, 1);
    }
    // A plain line already has its break; another from the destructor would show up as an empty
    // second part.
    EXPECT_EQ(Split(plain.Text(), '\n').size(), 1u);
}

TEST(ProgressLine, NoPaceBeforeAnyWallTimeOrStep)
{
    Sink sink;
    // The clock stands still, so a pace would mean dividing by a wall time of 0; "--" is shown
    // instead, even once the step below has added simulated time.
    ProgressLine line(TestContext(), sink.File(), ProgressLine::Mode::Plain, 500.0, 0.01, 3, [] { return 7.0; });
    // Not a single step: the loop was not entered.
    line.Finish(3, 1);
    EXPECT_EQ(sink.Text(), "t 0.00/500 s | inside 3, evacuated 0 | frames 1 | --x real time | done in 0.0 s\n");
    line.Step(0.0, 3, 1);
    EXPECT_EQ(line.Text(0.0, false), "t 0.00/500 s | inside 3, evacuated 0 | frames 1 | --x real time | -- left");
}

TEST(ProgressLine, Durations)
{
    struct Case {
        double seconds;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Rounding comes before the choice of unit: 59.6 becomes 60 and so 1 min 00 s, and 9.96
    // becomes 10 s without a decimal. From an hour on, left-over seconds are dropped: 1e12 s is
    // 277777777 h, 46 min and 40 s. Negative, infinite and undefined values give "--".
    const Case cases[] = {
        {0.04, "0.0 s"},        {4.24, "4.2 s"},          {9.96, "10 s"},          {59.4, "59 s"},
        {59.6, "1 min 00 s"},   {184.0, "3 min 04 s"},    {3599.4, "59 min 59 s"}, {3599.6, "1 h 00 min"},
        {3720.0, "1 h 02 min"}, {1e12, "277777777 h 46 min"}, {-1.0, "--"},    {inf, "--"},
        {std::nan(""), "--"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressLine::Duration(c.seconds), c.text) << c.seconds;
}
