/*
 * Turns the attributes of parsed XML elements into strings, numbers and points, and ends the run
 * through Fatal when a required or given value cannot be used. Truncated builds on Double, String
 * on Text, and ReadEndPoints on ReadPoint, so each kind of value is refused in one place.
 * CheckVersion and RefusePosition write their detail lines to the log before the fatal message.
 * Nothing is kept between calls, so they may come in any order.
 */
#include "building/BuildingXml.h"

#include <tinyxml2.h>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "base/ValueRange.h"
#include "base/XmlInput.h"
#include "building/Building.h"
#include "building/Room.h"

using tinyxml2::XMLElement;

namespace {

// Being noreturn, it lets the readers continue straight to their return after a failed parse. text
// must not be null, since it is printed with %s; the callers have already returned the fallback in
// that case.
[[noreturn]] void NotANumber(const XMLElement* e, const char* name, const char* text, const char* kind)
{
    Fatal("ERROR: \t<%s> in line %d: the attribute '%s' <%s> is not %s", e->Name(), e->GetLineNum(), name, text,
          kind);
}

} // namespace

std::string BuildingXml::Text(const XMLElement* e, const char* name)
{
    return ReadAttribute(e, {name, false, ""});
}

int BuildingXml::Int(const XMLElement* e, const char* name, int fallback)
{
    // Attribute is used instead of Text because its null tells a missing attribute from an empty
    // one: only the missing one takes the fallback, the empty one goes on to the parser.
    const char* text = e->Attribute(name);
    if (text == nullptr)
        return fallback;
    int value = 0;
    if (!ParseWholeDecimal(text, value))
        NotANumber(e, name, text, "a whole number");
    return value;
}

double BuildingXml::Double(const XMLElement* e, const char* name, double fallback)
{
    const char* text = e->Attribute(name);
    if (text == nullptr)
        return fallback;
    double value = 0;
    if (!ParseDecimal(text, value))
        NotANumber(e, name, text, "a finite decimal number");
    return value;
}

int BuildingXml::Truncated(const XMLElement* e, const char* name, int fallback)
{
    // The fallback passes through double unharmed, as a double holds every 32-bit int exactly. A
    // given "2.9" becomes 2, where Int would end the run.
    const double value = Double(e, name, static_cast<double>(fallback));
    return TruncateToInt(value, fallback);
}

std::string BuildingXml::String(const XMLElement* e, const char* name, const std::string& fallback)
{
    const std::string text = Text(e, name);
    return text.empty() ? fallback : text;
}

Point BuildingXml::ReadPoint(const XMLElement* e, const std::string& owner)
{
    // Both required: a vertex without one (py typed as y) would otherwise stand at 0 and show up
    // far away as an overlap. NaN or infinite coordinates would end up in every outline, distance
    // and trajectory, so they end the run too, as does any other text that is not a number.
    for (const char* name : {"px", "py"}) {
        if (Text(e, name).empty()) {
            Fatal("ERROR: \t<%s> in line %d of %s: missing attribute '%s': every %s needs both px and py "
                  "(metres)",
                  e->Name(), e->GetLineNum(), owner.c_str(), name, e->Name());
        }
    }
    // The loop has already ended the run for a missing or empty attribute, so what is left to
    // refuse here is text that does not parse as a finite number.
    const char* x = e->Attribute("px");
    const char* y = e->Attribute("py");
    double px = 0;
    double py = 0;
    if (!ParseDecimal(x, px) || !ParseDecimal(y, py)) {
        Fatal("ERROR: \telement '%s' in line %d: px [%s] and py [%s] must be finite numbers",
              e->Name(), e->GetLineNum(), x != nullptr ? x : "", y != nullptr ? y : "");
    }
    return Point(px, py);
}

bool BuildingXml::ReadEndPoints(const XMLElement* e, Point& p1, Point& p2, const std::string& owner)
{
    // With a single vertex, first and last are the same element and both points coincide; vertices
    // between the two are ignored. On false, p1 and p2 keep their old values.
    const XMLElement* first = e->FirstChildElement("vertex");
    const XMLElement* last = e->LastChildElement("vertex");
    if (first == nullptr || last == nullptr)
        return false;
    p1 = ReadPoint(first, owner);
    p2 = ReadPoint(last, owner);
    return true;
}

void BuildingXml::CheckVersion(OutputHandler& log, const XMLElement* root, const char* kind)
{
    const std::string text = Text(root, "version");
    // Stays false for a missing, an unreadable and a too low version alike, so all three reach the
    // same fatal end below; only the first two log a line of their own before it.
    bool valid = false;
    if (text.empty()) {
        log.Write("ERROR: \t%s: missing attribute 'version'", root->Name());
    } else {
        double version = 0;
        if (!ParseDecimal(text.c_str(), version))
            log.Write("ERROR: \t%s: attribute 'version' is not a number: '%s'", root->Name(),
                       text.c_str());
        else
            valid = version >= 0.4;
    }
    if (!valid) {
        log.Write("ERROR: \tOnly version > 0.4 supported");
        Fatal("ERROR: \tparsing %s file failed!", kind);
    }
}

void BuildingXml::RefusePosition(OutputHandler& log, const Building& building, const std::string& element, const XMLElement* e,
                                 const char* attribute, int value, const Room* room)
{
    // The value is not checked again here: the caller has already failed to find it. A null room
    // means the room lookup failed, otherwise the subroom lookup within that room did. Fatal does
    // not return, so the code after this block can rely on room being set.
    if (room == nullptr) {
        log.Write("ERROR: Wrong 'index' in CBuiling::GetRoom() index: %d size: %d", value,
                   building.GetNumberOfRooms());
        // The last valid position is the count less one, so 3 rooms print "0 to 2". The hint about
        // -1 is added only when element begins with "transition".
        Fatal("ERROR: \t%s in line %d: %s %d names no room: rooms are named by their position in the file, "
              "here 0 to %d%s",
              element.c_str(), e->GetLineNum(), attribute, value, building.GetNumberOfRooms() - 1,
              element.rfind("transition", 0) == 0 ? " (-1 for the outside)" : "");
    }
    log.Write("ERROR: Room::GetSubRoom() Wrong subroom index [%d] for room index [%d] ", value, room->GetID());
    Fatal("ERROR: \t%s in line %d: %s %d names no subroom of room %d <%s>: subrooms are named by their "
          "position in their room, here 0 to %d",
          element.c_str(), e->GetLineNum(), attribute, value, room->GetID(), room->GetCaption().c_str(),
          room->GetNumberOfSubRooms() - 1);
}
