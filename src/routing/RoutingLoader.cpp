/*
 * Reads two optional XML files into the building and the routing engine. The traffic file sets
 * room states and opens or closes doors; the routing file adds help lines to the building and
 * their subrooms, and hands trips to the engine. Entries are applied one by one as they are read,
 * so those before a refused entry have already taken effect. RoutingGraph takes open doors and
 * help lines as it finds them when it is built, so both loads have to come before that to count in
 * the routes.
 */
#include "routing/RoutingLoader.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <tinyxml2.h>

#include "agent/RoutingEngine.h"
#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "base/RunContext.h"
#include "base/XmlInput.h"
#include "building/Building.h"
#include "building/BuildingXml.h"
#include "building/Hline.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

namespace {

// Tokens of a trip text: separated by ':', empty pieces dropped.
std::vector<std::string> SplitTrip(const std::string& text)
{
    // For example, "3::7:" gives the tokens "3" and "7", and a text of colons alone gives none.
    std::vector<std::string> tokens;
    std::string token;
    for (const char ch : text) {
        if (ch == ':') {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        } else {
            token += ch;
        }
    }
    // The last token has no colon after it to push it, so it is added here.
    if (!token.empty())
        tokens.push_back(token);
    return tokens;
}

} // namespace

// The engine may be null; that matters only once a trip is read.
RoutingLoader::RoutingLoader(RunContext& context, Building& building, RoutingEngine* engine)
    : _context(context), _building(building), _engine(engine)
{
}

void RoutingLoader::LoadTraffic(const std::string& filename)
{
    _context.Log().Write("INFO:\tLoading  the traffic info file");
    // Without a file the rooms and doors keep the states they already have.
    if (filename.empty()) {
        _context.Log().Write("INFO:\t No file supplied !");
        _context.Log().Write("INFO:\tdone with loading traffic info file");
        return;
    }
    XMLDocument doc;
    const XMLElement* root = LoadXmlRoot(_context.Log(), doc, filename, "traffic", "traffic");
    BuildingXml::CheckVersion(_context.Log(), root, "traffic");

    const XMLElement* xRooms = root->FirstChildElement("rooms");
    if (xRooms != nullptr) {
        for (const XMLElement* xRoom = xRooms->FirstChildElement("room"); xRoom != nullptr;
             xRoom = xRoom->NextSiblingElement("room")) {
            const int roomIndex = BuildingXml::Truncated(xRoom, "room_id", -1);
            // Rooms are addressed by position from 0, so with 4 rooms the indexes 0 to 3 pass and
            // 4 is refused. The fallback of -1 is refused by the same test.
            if (roomIndex < 0 || roomIndex >= _building.GetNumberOfRooms())
                BuildingXml::RefusePosition(_context.Log(), _building, "room state in traffic file <" + filename + ">", xRoom, "room_id", roomIndex,
                               nullptr);
            Room* room = _building.GetRoom(roomIndex);
            const std::string state = BuildingXml::String(xRoom, "state", "good");
            // Only the exact text "good", also used when the attribute is missing, gives a clean
            // room; other texts count as smoked.
            room->SetState(state == "good" ? ROOM_CLEAN : ROOM_SMOKED);
        }
    }

    const XMLElement* xDoors = root->FirstChildElement("doors");
    // Keyed by the door object rather than by the text in the file, so a door named once by
    // trans_id and once by caption is recognised as the same one.
    std::map<const Transition*, std::pair<std::string, int>> states; // state and line of each door given
    if (xDoors != nullptr) {
        for (const XMLElement* xDoor = xDoors->FirstChildElement("door"); xDoor != nullptr;
             xDoor = xDoor->NextSiblingElement("door")) {
            WarnUnknownAttributes(_context.Log(), xDoor, {"trans_id", "state", "caption"}, filename);
            const int transId = BuildingXml::Int(xDoor, "trans_id", -1);
            const char* stateText = xDoor->Attribute("state");
            // A door entry without a state means open. Other spellings are refused, so the later
            // else branch can only mean close.
            const std::string state = stateText != nullptr ? stateText : "open";
            if (state != "open" && state != "close")
                Fatal("ERROR: \t<door> in line %d of file <%s>: the state <%s> is not open or close",
                      xDoor->GetLineNum(), filename.c_str(), state.c_str());
            const std::string caption = BuildingXml::String(xDoor, "caption", "-1");
            Transition* transition = nullptr;
            // A given trans_id decides alone; the caption is considered only when the id is -1.
            if (transId != -1) {
                // The id is looked up before GetTransition is called, so that the message can name
                // the line of the file and list the ids that exist.
                if (_building.GetAllTransitions().count(transId) == 0) {
                    // The written message, then the door element and the ids there are.
                    _context.Log().Write("ERROR: Wrong 'index' [%d] > [%d] in Routing::GetTransition()", transId,
                               static_cast<int>(_building.GetAllTransitions().size()));
                    std::string ids;
                    for (const auto& entry : _building.GetAllTransitions())
                        ids += (ids.empty() ? "" : ", ") + std::to_string(entry.first);
                    Fatal("ERROR: \tdoor in line %d of traffic file <%s>: trans_id %d names no transition of the "
                          "geometry (their ids: %s)",
                          xDoor->GetLineNum(), filename.c_str(), transId, ids.empty() ? "none" : ids.c_str());
                }
                transition = _building.GetTransition(transId);
            } else if (caption != "-1" && state == "close") {
                transition = _building.GetTransition(caption);
            }
            if (transition == nullptr)
                continue;
            // The same door given two states: no entry may silently overrule another.
            const auto earlier = states.emplace(transition, std::make_pair(state, xDoor->GetLineNum()));
            if (!earlier.second && earlier.first->second.first != state)
                Fatal("ERROR: \t<door> in line %d of file <%s>: the door %d (%s) is set to %s, but line %d sets "
                      "it to %s",
                      xDoor->GetLineNum(), filename.c_str(), transition->GetID(), transition->GetCaption().c_str(),
                      state.c_str(), earlier.first->second.second, earlier.first->second.first.c_str());
            if (state == "open")
                transition->Open();
            else
                transition->Close();
        }
    }
    _context.Log().Write("INFO:\t done with loading traffic info file");
}

void RoutingLoader::LoadRouting(const std::string& filename)
{
    _context.Log().Write("INFO:\tLoading extra routing information");
    // Without a file no help lines and no trips are added.
    if (filename.empty()) {
        _context.Log().Write("INFO:\t No file supplied !");
        _context.Log().Write("INFO:\t done with loading extra routing information");
        return;
    }
    XMLDocument doc;
    const XMLElement* root = LoadXmlRoot(_context.Log(), doc, filename, "routing", "routing");
    BuildingXml::CheckVersion(_context.Log(), root, "routing");

    const XMLElement* xHlines = root->FirstChildElement("Hlines");
    if (xHlines != nullptr) {
        for (const XMLElement* xHline = xHlines->FirstChildElement("Hline"); xHline != nullptr;
             xHline = xHline->NextSiblingElement("Hline")) {
            WarnUnknownAttributes(_context.Log(), xHline, {"id", "room_id", "subroom_id"}, filename);
            const int id = BuildingXml::Truncated(xHline, "id", -1);
            Point p1;
            Point p2;
            if (!BuildingXml::ReadEndPoints(xHline, p1, p2, StringFormat("Hline %d", id))) {
                Fatal("ERROR: \tHline %d: no 'vertex' element", id);
            }
            const std::string name = StringFormat("Hline %d in routing file <%s>", id, filename.c_str());
            const int roomIndex = BuildingXml::Int(xHline, "room_id", -1);
            // The room must be settled first, because the subroom index is then checked against
            // the number of subrooms in that room.
            if (roomIndex < 0 || roomIndex >= _building.GetNumberOfRooms())
                BuildingXml::RefusePosition(_context.Log(), _building, name, xHline, "room_id", roomIndex, nullptr);
            Room* room = _building.GetRoom(roomIndex);
            const int subroomIndex = BuildingXml::Int(xHline, "subroom_id", -1);
            if (subroomIndex < 0 || subroomIndex >= room->GetNumberOfSubRooms())
                BuildingXml::RefusePosition(_context.Log(), _building, name, xHline, "subroom_id", subroomIndex, room);
            SubRoom* subroom = room->GetSubRoom(subroomIndex);
            // Owned here until the building takes it.
            auto owned = std::make_unique<Hline>();
            // This plain pointer stays valid after the move below, since only ownership changes
            // hands and the object stays where it is.
            Hline* hline = owned.get();
            // The unique id comes from the building, while the id in the file is kept separately.
            // RoutingGraph keys its vertices by the unique id, so a help line sharing a file id
            // with another line does not share its vertex.
            hline->SetUniqueID(_building.TakeLineID());
            hline->SetID(id);
            hline->SetPoint1(p1);
            hline->SetPoint2(p2);
            hline->SetRoom(room);
            hline->SetSubRoom(subroom);
            _building.AddHline(std::move(owned));
            // The subroom gets the plain pointer to a line owned by the building. This entry is
            // what lets the graph find the line when it goes through the subroom.
            subroom->AddHline(hline);
        }
    }

    const XMLElement* xTrips = root->FirstChildElement("trips");
    if (xTrips != nullptr) {
        for (const XMLElement* xTrip = xTrips->FirstChildElement("trip"); xTrip != nullptr;
             xTrip = xTrip->NextSiblingElement("trip")) {
            const std::string idText = BuildingXml::Text(xTrip, "id");
            // Both an absent id and the value -1 are refused. The id serves the check and the
            // messages; the engine receives only the tokens.
            if (idText.empty() || BuildingXml::Int(xTrip, "id", -1) == -1) {
                Fatal("ERROR:\t id missing for trip");
            }
            const char* text = xTrip->GetText();
            // GetText returns null for an element without text, and a std::string must not be made
            // from null, hence the empty text.
            const std::vector<std::string> tokens = SplitTrip(text != nullptr ? text : "");
            // This also catches a text made only of colons, so the engine is never given an empty
            // trip.
            if (tokens.empty()) {
                Fatal("ERROR: \ttrip %s: no text (ids separated by ':')", idText.c_str());
            }
            // Checked per trip rather than at the start, so a routing file with help lines alone
            // loads without an engine.
            if (_engine == nullptr) {
                Fatal("ERROR: \ttrip %s: no routing engine to hand the trip to",
                      idText.c_str());
            }
            // Trips reach the engine in file order, with their tokens still as text.
            _engine->AddTrip(tokens);
        }
    }
    _context.Log().Write("INFO:\tdone with loading extra routing information");
}
