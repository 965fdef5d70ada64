/*
 * Tests how one attribute of an XML element is read under a rule that says whether it is required,
 * what replaces it and whether an empty text counts. Small documents are parsed from strings, so
 * no files are needed; the file name passed along appears in the error message.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <tinyxml2.h>

#include "base/XmlInput.h"
#include "common/ExpectFatal.h"

namespace {

// One row of the table: a document, the rule applied to its root element and the text that should
// come back.
struct AttributeCase {
    const char* name;     // test name
    const char* element;  // document with one element
    AttributeRule rule;
    const char* expected; // null: no text
};

void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.name; }

class ReadAttributeTest : public testing::TestWithParam<AttributeCase> {};

TEST_P(ReadAttributeTest, GivesTheTextOrTheFallback)
{
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(GetParam().element), tinyxml2::XML_SUCCESS);
    const char* value = ReadAttribute(doc.RootElement(), GetParam().rule, "f.xml");
    // A null result means no text at all and is kept apart from an empty text, which is a valid
    // result.
    if (GetParam().expected == nullptr)
        EXPECT_EQ(value, nullptr);
    else
        EXPECT_STREQ(value, GetParam().expected);
}

// The two empty cases read the same element and differ in the rule: by default an empty attribute
// gives way to the fallback, while marked as given it comes back as an empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadAttributeTest,
    testing::Values(AttributeCase{"present", "<e a=\"7\"/>", {"a"}, "7"},
                    AttributeCase{"missing", "<e/>", {"a", false, "dflt"}, "dflt"},
                    AttributeCase{"missingNoFallback", "<e/>", {"a"}, nullptr},
                    AttributeCase{"emptyIsMissing", "<e a=\"\"/>", {"a", false, "dflt"}, "dflt"},
                    AttributeCase{"emptyIsGiven", "<e a=\"\"/>", {"a", true, nullptr, EmptyAttribute::Given}, ""},
                    AttributeCase{"requiredPresent", "<e a=\"x\"/>", {"a", true}, "x"}),
    [](const testing::TestParamInfo<AttributeCase>& info) { return info.param.name; });

TEST(ReadAttribute, AMissingRequiredAttributeEndsTheRunNamingElementFileAndAttribute)
{
    tinyxml2::XMLDocument doc;
    // One element serves both failures: cell_size is absent and enabled is present but empty.
    ASSERT_EQ(doc.Parse("<linkedcells enabled=\"\"/>"), tinyxml2::XML_SUCCESS);
    EXPECT_FATAL(ReadAttribute(doc.RootElement(), {"cell_size", true}, "ini.xml"),
                 "ERROR: \t<linkedcells> in file <ini.xml>: missing attribute 'cell_size'");
    // Required and empty where empty counts as missing.
    EXPECT_FATAL(ReadAttribute(doc.RootElement(), {"enabled", true}, "ini.xml"),
                 "missing attribute 'enabled'");
}

} // namespace
