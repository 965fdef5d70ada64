#ifndef ZEN_ROUTING_QUICKESTPATHROUTER_H
#define ZEN_ROUTING_QUICKESTPATHROUTER_H

#include "routing/GlobalRouter.h"

class AccessPoint;
class Building;
class NavLine;
class Pedestrian;
class Point;

// Quickest path router: the global router's graph and first choice, plus an estimate of the
// travel time through a line that accounts for the queue in front of it. Among the next hops of
// a line a pedestrian takes the one it expects to pass soonest, and a pedestrian stuck in a jam
// is redirected to a quicker visible exit of its room.
//
// Help lines have no open state and lie in one subroom. Here a help line is always open, counts
// as a line with the same subroom on both sides (on-line distance 0.012 m), is exempt from the
// narrow-door rule, and its queue search and obstacle count look at its one subroom only.
class QuickestPathRouter : public GlobalRouter {
public:
    QuickestPathRouter();
    ~QuickestPathRouter() override;

    int FindExit(Pedestrian* ped) override;
    void Init(Building* building) override;
    // Switches the pedestrian to a quicker visible exit of its room and subroom, if there is one;
    // a pedestrian with a goal only to that goal's exit.
    virtual void Redirect(Pedestrian* ped);

    // The line choice of FindExit; never -1: without any candidate the run ends.
    int FindNextExit(Pedestrian* ped);
    // Among the next hops of ap towards the pedestrian's destination, the one expected quickest;
    // -1 when ap has none.
    int GetQuickestRoute(Pedestrian* ped, AccessPoint* ap);
    // Expected time (s) to the pedestrian's final destination through the line exitID; infinite
    // (INFINITE_DISTANCE) when the queue is hidden or a needed speed is zero.
    double GetEstimatedTravelTimeVia(Pedestrian* ped, int exitID);
    // Finds the queueing pedestrian that stands for the jam in front of the line exitID.
    // state: 0 no queue (ref null), 1 reference found (ref set), 2 queue or line hidden (ref null).
    void SelectReferencePedestrian(Pedestrian* ped, Pedestrian** ref, int exitID, int* state);
    // Pedestrians of the line's subroom(s), other than id1 and id2 and not heading for the line,
    // within 0.3 m of the segment a-b (metres); counting stops above 4.
    int GetObstaclesCountBetween(const Point& a, const Point& b, NavLine* line, int id1, int id2);

    // Relative gain of a time tNew over tCur (seconds, >= 0): CBA(gain(tCur), gain(tNew)).
    static double RelativeGain(double tCur, double tNew);
    // gain(t) = 1 / t.
    static double gain(double t);
    // CBA(a, b) = (b - a) / (a + b).
    static double CBA(double a, double b);
    // distance / speed (metres, m/s) as a time in seconds: 0 for no distance, infinite
    // (INFINITE_DISTANCE) for a zero or undefined speed, never NaN and never above infinity.
    static double TravelTime(double distance, double speed);
};

#endif
