#ifndef ZEN_AGENT_ROUTER_H
#define ZEN_AGENT_ROUTER_H

#include <vector>

#include "base/Macros.h"

class Building;
class Pedestrian;
class RunContext;

// Chooses the next navigation line of a pedestrian. A router does not own the building
// nor the pedestrians.
class Router {
public:
    // context: the run's log and random source (not owned, must outlive this).
    explicit Router(RunContext& context);
    virtual ~Router();

    void SetID(int id);
    int GetID() const;
    void SetStrategy(RoutingStrategy strategy);
    RoutingStrategy GetStrategy() const;

    // Appends a final destination (a transition id); duplicates are kept.
    void AddFinalDestinationID(int id);
    // Copy of the final destinations in announcement order.
    std::vector<int> GetFinalDestinations() const;

    // Sets the pedestrian's exit index and exit line; returns -1 when there is no route.
    virtual int FindExit(Pedestrian* p) = 0;
    // Prepares the router on the loaded building (not owned); called once before the run.
    virtual void Init(Building* b) = 0;

    // Choices on threads (the rerouting pass). A router that chooses alone reads and writes, in
    // FindExit, only the pedestrian it is asked about and what it keeps for that pedestrian
    // alone; everything else it reads no choice of the pass changes. Then the choices of one
    // pass may be made at the same time, in any order, with the results of the list order.
    virtual bool ChoosesAlone() const { return false; }
    // Whether its choices read the routes of other pedestrians as they stood when the pass began
    // (such a router shares a pass on threads with no other router, whose choices would change
    // those routes under it).
    virtual bool ReadsOtherRoutes() const { return false; }
    // Before and after a pass over pedestrians of this router that makes the choices on threads
    // (called on one thread; now: the clock time of the pass, s). Between the two, FindExit may
    // run on threads.
    virtual void BeginPassOnThreads(double now);
    virtual void EndPassOnThreads();
    // After BeginPassOnThreads: the choices in FindExit are made on threads (it then throws
    // NeedsListOrder instead of writing a line or building shared state). Cleared for the
    // choices the pass makes again in list order.
    void SetOnThreads(bool onThreads) { _onThreads = onThreads; }
    bool IsOnThreads() const { return _onThreads; }
    // Thrown by FindExit on threads, before it has changed anything, when the choice has to write
    // a line, build shared state or end the run: the pass makes that choice again in list order.
    struct NeedsListOrder {};

protected:
    RunContext& GetContext() const { return _context; }

private:
    RunContext& _context;                // not owned
    RoutingStrategy _strategy;           // -1 until SetStrategy
    int _id;                             // -1 until SetID
    std::vector<int> _finalDestinations; // announcement order, duplicates kept
    bool _onThreads = false;             // FindExit runs on threads (see SetOnThreads)
};

#endif
