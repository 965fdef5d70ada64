#ifndef ZEN_BASE_XMLINPUT_H
#define ZEN_BASE_XMLINPUT_H

#include <initializer_list>
#include <string>

class OutputHandler;

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}

// Reading of the input files: loading a document and turning its texts into integers.

// Loads file into doc and returns its root element, which must be named rootName; kind names the
// file in the messages ("ini", "geometry", ...). Any failure is fatal (throws FatalError); a
// document that does not parse first logs the parser's description to log.
tinyxml2::XMLElement* LoadXmlRoot(OutputHandler& log, tinyxml2::XMLDocument& doc, const std::string& file,
                                  const char* rootName, const char* kind);

// The one attribute reader of the input files. An attribute that is missing, or empty when
// empty counts as missing, is not given: it reads as the fallback (which may be null), or, when
// it is required, ends the run with "ERROR: \t<element> in file <file>: missing attribute 'name'".
enum class EmptyAttribute { Given, Missing };
struct AttributeRule {
    const char* name;
    bool required = false;
    const char* fallback = nullptr;
    EmptyAttribute empty = EmptyAttribute::Missing;
};
// file: the file the element belongs to, for the message.
const char* ReadAttribute(const tinyxml2::XMLElement* e, const AttributeRule& rule,
                          const std::string& file = std::string());

// One WARNING for every attribute of e whose name is not among known, naming the element, its
// line and the file: "WARNING: \t<dist> in line 5 of file <persons.xml>: unknown attribute
// 'router' is ignored", to log. A misspelt or misplaced attribute would otherwise be dropped
// silently.
void WarnUnknownAttributes(OutputHandler& log, const tinyxml2::XMLElement* e, std::initializer_list<const char*> known,
                           const std::string& file);

// value truncated towards zero and clamped to the range of int; NaN gives nanValue.
int TruncateToInt(double value, int nanValue);

#endif
