/*
 * Covers the reading of numbers from text, from the bounds of a value range to the strict decimal
 * parsers. Range tests check the wording of the bounds, the values at their edges and the messages
 * of refused texts. A parameterised table then runs each text through both the decimal and the
 * whole number parser, so that the difference between the two is visible in one row.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "base/FatalError.h"
#include "base/RunContext.h"
#include "base/ValueRange.h"
#include "common/TestLog.h"

namespace {

// The message of the FatalError of Read, empty when the text is accepted.
std::string ReadMessage(const ValueRange& range, const char* text)
{
    try {
        range.Read(text, "the value", "option -x");
    } catch (FatalError& e) {
        // Reporting puts the message into the shared test log, where the fast case below looks for
        // it.
        TestContext().Report(e); // as a run reports it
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
    // Each row pairs a value at or near the bound with one just beyond it. An open bound refuses
    // the bound itself, so above 0 takes 1e-9 but not 0, while a closed one takes it, so at most
    // 10 takes 10 but not 10.000001.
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
        // Not a number lies in no range, not even the one that takes any finite number.
        EXPECT_FALSE(c.range.Contains(NAN));
    }
}

TEST(ValueRange, ReadRefusesTextsWithoutANumberAndValuesOutside)
{
    const ValueRange speed = ValueRange::Above(0).AtMost(10).Unit("m/s");
    // The log is shared between tests, so it is emptied first; otherwise an older line could
    // satisfy the search at the end.
    TheTestLog().Clear();
    EXPECT_EQ(ReadMessage(speed, "1.5"), "");
    // The unit is part of the message, not of the input: a number followed by its unit is refused
    // as text.
    EXPECT_EQ(ReadMessage(speed, "1.5m/s"),
              "ERROR: \tthe value <1.5m/s> of option -x is not a number: it has to be above 0 and at most 10 [m/s]");
    EXPECT_EQ(ReadMessage(speed, "fast"),
              "ERROR: \tthe value <fast> of option -x is not a number: it has to be above 0 and at most 10 [m/s]");
    EXPECT_EQ(ReadMessage(speed, "-1"),
              "ERROR: \tthe value <-1> of option -x is out of range: it has to be above 0 and at most 10 [m/s]");
    // Infinity is turned down as no number, before the bounds are looked at, so the message
    // differs from that for -1.
    EXPECT_EQ(ReadMessage(speed, "inf"),
              "ERROR: \tthe value <inf> of option -x is not a number: it has to be above 0 and at most 10 [m/s]");
    EXPECT_NE(TheTestLog().Text().find("ERROR: \tthe value <fast>"), std::string::npos);
}

TEST(ValueRange, WholeNumbersStayInTheRangeOfInt)
{
    EXPECT_EQ(ReadWholeNumber("-5", "the seed", "<seed>"), -5);
    EXPECT_EQ(ReadWholeNumber(" 42 ", "the seed", "<seed>"), 42);
    // The last two texts are proper integers outside a 32-bit int: 4294967298 is 2 more than 2 to
    // the power 32 and would wrap to 2 if it were cut down, and -2147483649 is one below the
    // smallest int.
    for (const char* text : {"abc", "", "42abc", "1e999", "4294967298", "-2147483649"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ReadWholeNumber(text, "the seed", "<seed>"), FatalError);
    }
}

// The strict reading of every number of the options and input files: the whole text is one
// decimal number (blanks around it allowed), finite and held at full precision.
struct DecimalCase {
    const char* text;
    bool accepted;  // by ParseDecimal
    double value;   // when accepted
    bool whole;     // accepted by ParseWholeDecimal too (then value is that number)
};

// The parameter as ctest shows it beside the test name: stable text, not the bytes.
void PrintTo(const DecimalCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class StrictNumberTest : public testing::TestWithParam<DecimalCase> {};

TEST_P(StrictNumberTest, TakesOnlyAWholeFiniteDecimalText)
{
    const DecimalCase& c = GetParam();
    // The start value is one that no row contains, so the checks also prove that a refused text
    // leaves the output argument untouched.
    double value = -12345;
    EXPECT_EQ(ParseDecimal(c.text, value), c.accepted);
    EXPECT_EQ(value, c.accepted ? c.value : -12345);
    int whole = -12345;
    // Being whole is judged by the spelling, not by the value: 5. and 1e3 are accepted as decimals
    // but refused here.
    EXPECT_EQ(ParseWholeDecimal(c.text, whole), c.whole);
    EXPECT_EQ(whole, c.whole ? static_cast<int>(c.value) : -12345);
}

// Rows near a limit come in pairs: 2147483647 still fits an int, while 2147483648 is accepted as a
// decimal only. Very small values have a limit as well: 1e-300 is read, but 1e-320, below the
// smallest normal double, is refused instead of being rounded or turned into zero.
const DecimalCase kDecimalCases[] = {
    {"3", true, 3, true},
    {"-7", true, -7, true},
    {"+2", true, 2, true},
    {" 42\n", true, 42, true},
    {"0.5", true, 0.5, false},
    {".5", true, 0.5, false},
    {"5.", true, 5, false},
    {"1e3", true, 1000, false},
    {"-2.5E-2", true, -0.025, false},
    {"0", true, 0, true},
    {"0.0", true, 0, false},
    {"1e-300", true, 1e-300, false},
    {"2147483647", true, 2147483647.0, true},
    {"2147483648", true, 2147483648.0, false},
    {"-2147483648", true, -2147483648.0, true},
    {"nan", false, 0, false},
    {"NaN", false, 0, false},
    {"inf", false, 0, false},
    {"-inf", false, 0, false},
    {"infinity", false, 0, false},
    {"1e999", false, 0, false},
    {"-1e999", false, 0, false},
    {"1e-320", false, 0, false},
    {"", false, 0, false},
    {"  ", false, 0, false},
    {"3abc", false, 0, false},
    {"3 4", false, 0, false},
    {"0x1A", false, 0, false},
    {"0x1p3", false, 0, false},
    {"1e", false, 0, false},
    {"1e+", false, 0, false},
    {".", false, 0, false},
    {"-", false, 0, false},
    {"e5", false, 0, false},
    {"1,5", false, 0, false},
    {"99999999999", true, 99999999999.0, false},
};

// Test names may hold letters, digits and underscores, so other characters become underscores. The
// index keeps the names apart where that makes texts equal, as for a lone point and a lone minus.
// The text -7 at index 1 gives case1__7.
std::string DecimalCaseName(const testing::TestParamInfo<DecimalCase>& info)
{
    std::string name = "case" + std::to_string(info.index) + "_";
    for (const char* c = info.param.text; *c != '\0'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Texts, StrictNumberTest, testing::ValuesIn(kDecimalCases), DecimalCaseName);
