#ifndef ZEN_POPULATION_STARTDISTRIBUTIONSUBROOM_H
#define ZEN_POPULATION_STARTDISTRIBUTIONSUBROOM_H

#include "population/StartDistributionRoom.h"

// A placement request for one subroom of a room (the subroom's index in the room).
class StartDistributionSubroom : public StartDistributionRoom {
public:
    StartDistributionSubroom() = default;

    int GetSubroomID() const { return _subroomID; }
    void SetSubroomID(int id) { _subroomID = id; }

private:
    int _subroomID = -1;
};

#endif
