/*
 * Extends Line with the shared door element text, in which the unique id serves both as ID and as
 * the second half of the caption: file id 3 and unique id 17 give 3_17.
 */
#include "geometry/NavLine.h"

#include "base/OutputHandler.h"

NavLine::NavLine() : Line() {}

NavLine::NavLine(const Point& p1, const Point& p2) : Line(p1, p2) {}

NavLine::NavLine(const NavLine& orig) : Line(orig) {}

NavLine::~NavLine() = default;

std::string NavLine::WriteDoorElement(int fileId) const
{
    std::string geometry = StringFormat("\t\t<door ID=\"%d\" color = \"250\" caption=\"%d_%d\">\n",
                                        GetUniqueID(), fileId, GetUniqueID());
    geometry += WritePoint(GetPoint1());
    geometry += WritePoint(GetPoint2());
    geometry += "\t\t</door>\n";
    return geometry;
}
