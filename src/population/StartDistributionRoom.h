#ifndef ZEN_POPULATION_STARTDISTRIBUTIONROOM_H
#define ZEN_POPULATION_STARTDISTRIBUTIONROOM_H

#include <string>

// A placement request of the persons file: put a number of pedestrians in a room.
class StartDistributionRoom {
public:
    StartDistributionRoom() = default;
    virtual ~StartDistributionRoom() = default;

    int GetNumberOfPedestrian() const { return _nPeds; }
    void SetNumberOfPedestrians(int n) { _nPeds = n; }
    const std::string& GetRoomCaption() const { return _roomCaption; }
    void SetRoomCaption(const std::string& caption) { _roomCaption = caption; }

private:
    std::string _roomCaption = "no caption";
    int _nPeds = -1; // number of pedestrians requested
};

#endif
