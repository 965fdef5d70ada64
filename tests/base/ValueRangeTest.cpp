#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/FatalError.h"
#include "base/ValueRange.h"
#include "common/TestLog.h"

namespace {

// The message of the FatalError of Read, empty when the text is accepted.
std::string ReadMessage(const ValueRange& range, const char* text)
{
    try {
        range.Read(text, "the value", "option -x");
    } catch (const FatalError& e) {
        return e.what();
    }
    return std::string();
}

} // namespace

TEST(ValueRange, BoundsAndTheirText)
{
    struct Case {
        ValueRange range;
        const char* text;
        double inside;
        double outside;
    };
    const Case cases[] = {
        {ValueRange::Above(0), "above 0", 1e-9, 0},
        {ValueRange::AtLeast(0), "0 or more", 0, -1e-9},
        {ValueRange::Above(0).AtMost(10).Unit("m/s"), "above 0 and at most 10 [m/s]", 10, 10.000001},
        {ValueRange::AtLeast(0).Below(1), "0 or more and below 1", 0.999, 1},
        {ValueRange::Any(), "a finite number", -1e300, INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.range.Text(), c.text);
        EXPECT_TRUE(c.range.Contains(c.inside));
        EXPECT_FALSE(c.range.Contains(c.outside));
        EXPECT_FALSE(c.range.Contains(NAN));
    }
}

TEST(ValueRange, ReadRefusesTextsWithoutANumberAndValuesOutside)
{
    const ValueRange speed = ValueRange::Above(0).AtMost(10).Unit("m/s");
    TheTestLog().Clear();
    EXPECT_EQ(ReadMessage(speed, "1.5m/s"), ""); // the longest valid prefix, as C reads it
    EXPECT_EQ(ReadMessage(speed, "fast"),
              "ERROR: \tthe value <fast> of option -x is not a number: it has to be above 0 and at most 10 [m/s]");
    EXPECT_EQ(ReadMessage(speed, "-1"),
              "ERROR: \tthe value <-1> of option -x is out of range: it has to be above 0 and at most 10 [m/s]");
    EXPECT_EQ(ReadMessage(speed, "inf"),
              "ERROR: \tthe value <inf> of option -x is out of range: it has to be above 0 and at most 10 [m/s]");
    EXPECT_NE(TheTestLog().Text().find("ERROR: \tthe value <fast>"), std::string::npos);
}

TEST(ValueRange, WholeNumbersStayInTheRangeOfInt)
{
    EXPECT_EQ(ReadWholeNumber("-5", "the seed", "<seed>"), -5);
    EXPECT_EQ(ReadWholeNumber("42abc", "the seed", "<seed>"), 42);
    for (const char* text : {"abc", "", "4294967298", "-2147483649"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ReadWholeNumber(text, "the seed", "<seed>"), FatalError);
    }
}
