#include "routing/Rerouting.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "agent/Pedestrian.h"
#include "agent/Removal.h"
#include "agent/Router.h"
#include "base/CrowdPass.h"
#include "base/OutputHandler.h"
#include "building/Building.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "population/Population.h"

namespace {

// What the choice of one pedestrian came to on the threads.
enum class Choice : unsigned char {
    Skipped,   // marked for removal before the pass: asked nothing
    Made,      // made, with its result
    ListOrder, // left for the list order (Router::NeedsListOrder)
    Threw      // ended with an exception, raised again at its place in the list
};

// The routers of the pedestrians to ask, each once, when all of them can choose on threads;
// empty when one cannot (or a pedestrian has none: its choice ends the run in list order).
std::vector<Router*> RoutersOnThreads(const std::vector<std::unique_ptr<Pedestrian>>& peds)
{
    std::vector<Router*> routers;
    bool readsOtherRoutes = false;
    for (const std::unique_ptr<Pedestrian>& ped : peds) {
        if (ped->IsScheduledForRemoval())
            continue;
        Router* router = ped->GetRouter();
        if (router == nullptr || !router->ChoosesAlone())
            return {};
        if (std::find(routers.begin(), routers.end(), router) == routers.end()) {
            routers.push_back(router);
            readsOtherRoutes = readsOtherRoutes || router->ReadsOtherRoutes();
        }
    }
    // The routes such a router reads would be changed under it by the choices of another one.
    if (readsOtherRoutes && routers.size() > 1)
        return {};
    return routers;
}

// The end of the pass for every router, also when a choice ends the run.
class PassOnThreads {
public:
    PassOnThreads(std::vector<Router*> routers, double now) : _routers(std::move(routers))
    {
        for (Router* router : _routers) {
            router->BeginPassOnThreads(now);
            router->SetOnThreads(true);
        }
    }
    // The choices left for the list order are made on this thread, as in a sequential pass.
    void ToListOrder()
    {
        for (Router* router : _routers)
            router->SetOnThreads(false);
    }
    ~PassOnThreads()
    {
        for (Router* router : _routers) {
            router->SetOnThreads(false);
            router->EndPassOnThreads();
        }
    }
    PassOnThreads(const PassOnThreads&) = delete;
    PassOnThreads& operator=(const PassOnThreads&) = delete;

private:
    std::vector<Router*> _routers;
};

// The routing of one pedestrian after its choice (result): without a route it is taken out.
void AfterChoice(OutputHandler& log, Pedestrian* ped, int result)
{
    if (result == -1 && !ped->IsScheduledForRemoval()) {
        log.Write("Could not found a route for pedestrian");
        Removal::WithoutExit(log, ped, "no route");
    }
}

} // namespace

void Rerouting::FirstRoutes(Population& population, const Building& building)
{
    population.ListMembers(building);
    // A copy: one without a route leaves the listing on the way, and the routers of those after
    // it see the listing without it.
    const SubRoomIndex::Members listed = population.Members().All();
    const std::vector<Pedestrian*> order(listed.begin(), listed.end());
    for (Pedestrian* ped : order) {
        if (ped->FindRoute() == -1) {
            population.RemoveWithoutRoute(building, ped);
            continue;
        }
        population.FaceExitLine(ped, *building.GetRoom(ped->GetRoomID()));
    }
}

void Rerouting::RouteRelocated(Population& population, const Building& building)
{
    for (Pedestrian* ped : population.TakePushedOut()) {
        SubRoom* subroom = population.Relocate(building, ped);
        if (subroom == nullptr)
            continue;
        ped->ClearMentalMap();
        ped->FindRoute();
        population.Place(building, ped);
    }
}

void Rerouting::Reroute(Population& population, const Building& building, OutputHandler& log)
{
    RouteRelocated(population, building);
    const std::vector<std::unique_ptr<Pedestrian>>& peds = population.GetAll();
    CrowdPass pass(population.GetThreads(), peds.size());
    std::vector<Router*> routers;
    if (pass.Threads() > 1)
        routers = RoutersOnThreads(peds);
    if (routers.empty()) {
        for (size_t i = 0; i < peds.size(); ++i) {
            Pedestrian* ped = peds[i].get();
            if (ped->IsScheduledForRemoval())
                continue;
            AfterChoice(log, ped, ped->FindRoute());
        }
        return;
    }

    // The choices on threads: each writes only its own pedestrian, its result and its state.
    // Routers that choose alone mark nobody for removal, so the pedestrians skipped are those
    // marked before the pass, as in list order.
    double now = 0.0; // the clock every pedestrian reads
    for (const std::unique_ptr<Pedestrian>& ped : peds)
        if (!ped->IsScheduledForRemoval()) {
            now = ped->GetGlobalTime();
            break;
        }
    PassOnThreads guard(routers, now);
    std::vector<int> results(peds.size(), 0);
    std::vector<Choice> choices(peds.size(), Choice::Skipped);
    std::vector<std::vector<std::pair<size_t, std::exception_ptr>>> thrown(
        static_cast<size_t>(pass.Threads()));
    pass.ForEach([&](size_t i, int thread) {
        Pedestrian* ped = peds[i].get();
        if (ped->IsScheduledForRemoval())
            return;
        try {
            results[i] = ped->FindRoute();
            choices[i] = Choice::Made;
        } catch (const Router::NeedsListOrder&) {
            choices[i] = Choice::ListOrder;
        } catch (...) {
            choices[i] = Choice::Threw;
            thrown[static_cast<size_t>(thread)].emplace_back(i, std::current_exception());
        }
    });

    // In list order: the choices left for it, the exceptions, the lines and the removals.
    guard.ToListOrder();
    std::vector<std::pair<size_t, std::exception_ptr>> exceptions;
    for (const auto& list : thrown)
        exceptions.insert(exceptions.end(), list.begin(), list.end());
    std::sort(exceptions.begin(), exceptions.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < peds.size(); ++i) {
        Pedestrian* ped = peds[i].get();
        switch (choices[i]) {
        case Choice::Skipped:
            continue;
        case Choice::Made:
            break;
        case Choice::ListOrder:
            results[i] = ped->FindRoute();
            break;
        case Choice::Threw:
            std::rethrow_exception(exceptions.front().second); // the first in list order
        }
        AfterChoice(log, ped, results[i]);
    }
}
