#ifndef ZEN_ROUTING_QUICKESTPATHROUTER_H
#define ZEN_ROUTING_QUICKESTPATHROUTER_H

#include <atomic>
#include <map>
#include <vector>

#include "routing/GlobalRouter.h"

class AccessPoint;
class Building;
class NavLine;
class Pedestrian;
class Point;
class Population;

// Quickest path router: the global router's graph and first choice, plus an estimate of the
// travel time through a line that accounts for the queue in front of it. Among the next hops of
// a line a pedestrian takes the one it expects to pass soonest, and a pedestrian stuck in a jam
// is redirected to a quicker visible exit of its room.
//
// Help lines have no open state and lie in one subroom. Here a help line is always open, counts
// as a line with the same subroom on both sides (on-line distance 0.012 m), is exempt from the
// narrow-door rule, and its queue search and obstacle count look at its one subroom only.
//
// FindExit chooses by travel time across rooms: it compares the routes over the door graph to
// every exit (walking time at the pedestrian's desired speed plus the expected wait at every
// door of the route: the pedestrians heading for it that are nearer to it than this one, divided
// by its flow capacity, kSpecificFlow per metre of width), through each open line of the
// pedestrian's subroom in sight, takes the quickest, and looks again every kInterval seconds and
// on entering a subroom, switching only for a route quicker by kSwitchShare and kSwitchTime.
// A pedestrian that sees no line of its subroom walks round the corners by the global router's
// way points. The methods below FindExit are the parts of the line-by-line quickest choice.
class QuickestPathRouter : public GlobalRouter {
public:
    // Persons per second and metre of door width (IMO MSC.1/Circ.1533: 1.33).
    static constexpr double kSpecificFlow = 1.33;
    // Seconds between two looks at the routes of a pedestrian.
    static constexpr double kInterval = 2.0;
    // Least gain of a switch to another route: this share of the current route's time and this
    // many seconds.
    static constexpr double kSwitchShare = 0.10;
    static constexpr double kSwitchTime = 1.0;

    // context: the run's log and random source; population: whose subroom listing the queues are
    // counted on (neither owned, both must outlive this).
    QuickestPathRouter(RunContext& context, const Population& population);
    ~QuickestPathRouter() override;

    int FindExit(Pedestrian* ped) override;
    // FindExit reads the pedestrian, what the router keeps for it and the queues at the doors,
    // which it counts from the routes of all pedestrians once per clock time: in a pass on
    // threads from the routes as the pass began, as the first choice of the list order would.
    bool ChoosesAlone() const override { return true; }
    bool ReadsOtherRoutes() const override { return true; }
    void BeginPassOnThreads(double now) override;
    void EndPassOnThreads() override;
    // The written line-by-line choice: FindNextExit, then a redirection in a jam or when due.
    int FindExitLineByLine(Pedestrian* ped);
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

    // Expected time (s) of the pedestrian at pos (metres) to the exit (unique line id) through
    // the line firstHop of its subroom: walking at its desired speed plus the waits at the
    // doors of the route; infinite when the exit cannot be reached that way.
    double RouteTime(Pedestrian* ped, const Point& pos, int firstHop, int exit);
    // The exit (unique line id) the pedestrian's route leads to, -1 before its first choice.
    int GetChosenExit(const Pedestrian* ped) const;

private:
    // One route: the first line and the exit (unique ids), and its expected time (s).
    struct Route {
        int firstHop = -1;
        int exit = -1;
        double time = INFINITE_DISTANCE;
    };
    // What is kept of a pedestrian between two looks.
    struct Choice {
        int exit = -1;          // unique id of the exit
        int subroomUID = -1;    // where it was chosen
        double next = 0.0;      // s: the time of the next look
    };
    // The quickest route through each open line of sub that pos sees, to every exit the
    // pedestrian may take (only its goal when it has one); onlyExit >= 0 limits it to that one.
    Route QuickestRoute(Pedestrian* ped, SubRoom* sub, int onlyExit);
    using Queues = std::map<int, std::vector<double>>;
    // The pedestrians heading for every line, by their distances to it (sorted), for the
    // clock time now (rebuilt once per time and crowd size); in a pass on threads, the queues
    // the pass began with.
    const Queues& QueuesAt(double now);
    // The pedestrians in the building.
    size_t CountInBuilding() const;
    // Refills queues (keeping its lines, emptied) from the routes of everybody in the building.
    void FillQueues(Queues& queues) const;
    // Seconds of waiting at the door (unique id) for one that is distance metres from it.
    double WaitAt(const Queues& queues, int door, double distance) const;

    const Population& _population;                  // not owned
    std::vector<int> _exits;                        // unique ids of the exits, in id order
    std::map<int, Choice> _choices;                 // by pedestrian id
    Queues _queues;                                 // by line: sorted distances of those heading for it
    double _queuesTime = -1.0;                      // s: the clock time of _queues
    size_t _queuesCount = 0;                        // pedestrians in the building then
    // A pass on threads: the queues it reads (_queues, or _passQueues when those were out of
    // date), whether a choice read them (then the fresh ones replace _queues at its end), and
    // the clock time and crowd size they were counted for.
    bool _inPass = false;
    const Queues* _passRead = nullptr;
    Queues _passQueues;
    std::atomic<bool> _passQueuesRead{false};
    double _passTime = -1.0;
    size_t _passCount = 0;
};

#endif
