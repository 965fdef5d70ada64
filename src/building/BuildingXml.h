#ifndef ZEN_BUILDING_BUILDINGXML_H
#define ZEN_BUILDING_BUILDINGXML_H

#include <string>

#include "geometry/Point.h"

class Building;
class OutputHandler;
class Room;

namespace tinyxml2 {
class XMLElement;
}

// The readers shared by the files of a building (geometry, traffic, routing): attributes,
// points, the version check and the refusal of a room or subroom position that names nothing.
// Every error is fatal (Fatal) with the file's own message.
class BuildingXml {
public:
    // The attribute's text; empty when it is missing.
    static std::string Text(const tinyxml2::XMLElement* e, const char* name);
    // A missing attribute takes the fallback; a given one, even empty, must be what it stands for.
    // A whole decimal number within the range of int.
    static int Int(const tinyxml2::XMLElement* e, const char* name, int fallback);
    // A finite decimal number.
    static double Double(const tinyxml2::XMLElement* e, const char* name, double fallback);
    // A finite decimal number truncated to an integer (clamped to the range of int).
    static int Truncated(const tinyxml2::XMLElement* e, const char* name, int fallback);
    // The text, or the fallback when it is missing or empty.
    static std::string String(const tinyxml2::XMLElement* e, const char* name, const std::string& fallback);

    // A point from the px and py attributes, both required and finite (metres); owner names the
    // user's element the point belongs to, for the message.
    static Point ReadPoint(const tinyxml2::XMLElement* e, const std::string& owner);
    // End points of a door or help line: the first and the last vertex child. False without any.
    static bool ReadEndPoints(const tinyxml2::XMLElement* e, Point& p1, Point& p2, const std::string& owner);
    // The root's version attribute must be a number not below 0.4; kind names the file
    // ("geometry", "traffic", "routing"); the lines before the fatal error go to log.
    static void CheckVersion(OutputHandler& log, const tinyxml2::XMLElement* root, const char* kind);
    // A position in the file that names no room (room null) or no subroom of room: the written
    // message of the lookup (to log), then the user's element and the likely cause (fatal).
    [[noreturn]] static void RefusePosition(OutputHandler& log, const Building& building, const std::string& element,
                                            const tinyxml2::XMLElement* e, const char* attribute, int value,
                                            const Room* room);
};

#endif
