#ifndef ZEN_ROUTING_DUMMYROUTER_H
#define ZEN_ROUTING_DUMMYROUTER_H

#include "agent/Router.h"

class Building;
class Pedestrian;

// Placeholder router: always answers exit index 1 and sets no exit line. A pedestrian that has
// no exit line cannot be served by it (the run ends with an error).
class DummyRouter : public Router {
public:
    // context: the run's log (not owned, must outlive this).
    explicit DummyRouter(RunContext& context) : Router(context) {}
    ~DummyRouter() override = default;

    // Sets exit index 1 and returns 1; a pedestrian without an exit line is fatal (throws FatalError) (status 1).
    int FindExit(Pedestrian* p) override;
    // Stores the building and warns that this router must not be used.
    void Init(Building* b) override;

    Building* GetBuilding() const { return _building; }

private:
    Building* _building = nullptr; // not owned; null until Init
};

#endif
