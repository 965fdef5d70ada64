/*
 * Read runs once and stores factors on the stairs and own speeds on the pedestrians; Apply then
 * derives each desired speed anew from the pedestrian's subroom, position and exit line, so these
 * must be current when it is called. Between steps the only memory is the level speed kept on the
 * pedestrian: positive while a stair speed is in force, -1 once the pedestrian is back on the
 * level.
 */
#include "population/StairSpeeds.h"

#include <tinyxml2.h>

#include "agent/Pedestrian.h"
#include "base/FatalError.h"
#include "base/ValueRange.h"
#include "building/Building.h"
#include "population/Population.h"
#include "building/Room.h"
#include "building/Stair.h"
#include "building/SubRoom.h"
#include "geometry/NavLine.h"

bool StairSpeeds::Read(const tinyxml2::XMLElement* root, const std::string& file, Building* building,
                       Population& population)
{
    if (root == nullptr)
        return false;
    bool slows = false;
    // Zero is excluded, as it would stop walkers on the stair; a factor above 1, up to 2, makes
    // them faster.
    const ValueRange factor = ValueRange::Above(0).AtMost(2);
    if (const tinyxml2::XMLElement* stairs = root->FirstChildElement("stairs")) {
        const std::string origin = "<stairs> in file <" + file + ">";
        const char* upText = stairs->Attribute("up_factor");
        const char* downText = stairs->Attribute("down_factor");
        // An absent attribute falls back to its default, so an empty element is enough to switch
        // the slowing on.
        const double up = upText ? factor.Read(upText, "the speed factor up_factor", origin) : Stair::kDefaultUpFactor;
        const double down =
            downText ? factor.Read(downText, "the speed factor down_factor", origin) : Stair::kDefaultDownFactor;
        // A stair that already slows walkers keeps the factors it has, so the run-wide values
        // never override its own.
        for (Room* room : building->GetAllRooms())
            for (SubRoom* sub : room->GetAllSubRooms())
                if (Stair* stair = dynamic_cast<Stair*>(sub))
                    if (!stair->SlowsWalkers())
                        stair->SetSpeedFactors(up, down);
    }
    // Checked apart from the element above, because stairs can slow walkers through their own
    // factors when the persons file has no such element.
    for (Room* room : building->GetAllRooms())
        for (SubRoom* sub : room->GetAllSubRooms())
            if (Stair* stair = dynamic_cast<Stair*>(sub))
                slows = slows || stair->SlowsWalkers();

    const ValueRange speed = ValueRange::Above(0).AtMost(10).Unit("m/s");
    for (const tinyxml2::XMLElement* person = root->FirstChildElement("person"); person != nullptr;
         person = person->NextSiblingElement("person")) {
        const char* upText = person->Attribute("stair_up");
        const char* downText = person->Attribute("stair_down");
        if (upText == nullptr && downText == nullptr)
            continue;
        const int id = person->IntAttribute("id", -1);
        const std::string origin = "<person id=\"" + std::to_string(id) + "\"> in file <" + file + ">";
        Pedestrian* ped = population.Find(id);
        if (ped == nullptr)
            Fatal("ERROR: \t%s: there is no pedestrian %d for its stair speeds", origin.c_str(), id);
        // -1 marks a direction without an own speed; Apply tests for values above 0 and uses the
        // stair's factor there.
        ped->SetStairSpeeds(upText ? speed.Read(upText, "the stair speed stair_up", origin) : -1.0,
                            downText ? speed.Read(downText, "the stair speed stair_down", origin) : -1.0);
        // One person's speed is enough, since Apply honours it even on stairs that slow nobody
        // else.
        slows = true;
    }
    return slows;
}

void StairSpeeds::Apply(const Building& building, Population& population)
{
    for (const std::unique_ptr<Pedestrian>& owned : population.GetAll()) {
        Pedestrian* ped = owned.get();
        const Stair* stair = nullptr;
        // Ids outside the building leave the stair null, so such a pedestrian is treated as being
        // on the level.
        if (ped->GetRoomID() >= 0 && ped->GetRoomID() < building.GetNumberOfRooms()) {
            const Room* room = building.GetRoom(ped->GetRoomID());
            if (ped->GetSubRoomID() >= 0 && ped->GetSubRoomID() < room->GetNumberOfSubRooms())
                stair = dynamic_cast<const Stair*>(room->GetSubRoom(ped->GetSubRoomID()));
        }
        const bool ownUp = ped->GetStairUpSpeed() > 0.0;
        const bool ownDown = ped->GetStairDownSpeed() > 0.0;
        const NavLine* target = ped->GetExitLine();
        // Without a target the direction of travel is unknown, so the level speed applies even on
        // a stair.
        if (stair == nullptr || target == nullptr || !(stair->SlowsWalkers() || ownUp || ownDown)) {
            // On the level again.
            if (ped->GetLevelV0() > 0.0) {
                // Restored before the mark is cleared, since the next line overwrites the stored
                // value. Clearing it lets the next stair store the level speed afresh.
                ped->SetV0Norm(ped->GetLevelV0());
                ped->SetLevelV0(-1.0);
            }
            continue;
        }
        // Stored only on the first step on a stair. Storing it every step would compound the
        // factor: 1.2 m/s at factor 0.5 would become 0.6, then 0.3.
        if (ped->GetLevelV0() <= 0.0)
            ped->SetLevelV0(ped->GetV0Norm());
        const double level = ped->GetLevelV0();
        // Up when the target lies towards the up point.
        const bool up = (target->GetCentre() - ped->GetPos()).ScalarP(stair->GetUp() - stair->GetDown()) > 0.0;
        // With the down point at (0,0), the up point at (0,4), the pedestrian at (0,1) and the
        // target at (0,3), the product is 2 * 4 = 8, so it goes up. A product of 0 counts as down.
        // An own speed replaces the result outright and is not multiplied by the factor.
        const double v0 = up ? (ownUp ? ped->GetStairUpSpeed() : level * stair->GetUpFactor())
                             : (ownDown ? ped->GetStairDownSpeed() : level * stair->GetDownFactor());
        ped->SetV0Norm(v0);
    }
}
