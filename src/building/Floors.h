#ifndef ZEN_BUILDING_FLOORS_H
#define ZEN_BUILDING_FLOORS_H

#include <string>
#include <vector>

class Building;

// The floors of a building: the elevation of every subroom's floor (a room's zpos; along a stair,
// rising from the floor at its down point to the floor at its up point), the doors that must join
// subrooms where their floors meet, and whether two points lie on one floor. Pedestrians act on
// each other only on one floor, so floors that overlap in plan stay apart.
class Floors {
public:
    // Two elevations closer than this (metres) are one floor: less than any storey height and
    // more than the rise of a stair between two people who can touch.
    static constexpr double kSameFloor = 1.0;
    // A door joins its two subrooms only where their floors differ by less than this (metres).
    static constexpr double kDoorStep = 0.3;

    // Sets every subroom's floor elevation. An ordinary subroom lies at its room's zpos. A stair
    // end without an elevation in the geometry file ("pz" of "up"/"down") lies at the floor of the
    // subroom behind the stair's door nearest that end (not another stair, not outside), else at
    // the stair's room's zpos.
    static void Assign(Building& building);
    // Fatal (throws FatalError) for a crossing or transition whose two subrooms do not meet at
    // its centre, naming the door, the subrooms and their elevations (a stair is named as such).
    // file: the geometry file, for the message.
    static void CheckDoors(const Building& building, const std::string& file);
    // The number of distinct floor elevations of the rooms (outside not counted), at least 1.
    static int Count(const Building& building);
    // Those elevations (metres), ascending; rooms of stairs only are no floor.
    static std::vector<double> Elevations(const Building& building);
    static bool SameFloor(double z1, double z2) { return z1 - z2 < kSameFloor && z2 - z1 < kSameFloor; }
};

#endif
