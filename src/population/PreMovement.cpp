/*
 * Works in two passes: it first walks the parsed persons file and notes which element applies to
 * each pedestrian id, then takes the ids in ascending order, draws a time from each element and
 * sets it on the pedestrian. Nothing is drawn in the first pass, so an element that a later one
 * replaces uses up no random numbers. The population must already hold the placed pedestrians,
 * because an id with an element but no pedestrian ends the run. Elements are held as pointers into
 * the document, which must stay alive during the call.
 */
#include "population/PreMovement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include <tinyxml2.h>

#include "agent/Pedestrian.h"
#include "base/RandomSource.h"
#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "base/ValueRange.h"
#include "population/Population.h"

namespace {

// Truncated distributions are drawn again until the value lies in [min, max]; after this many
// tries (a range far out in a tail) the value is taken as the nearer bound.
constexpr int kTries = 1000;
constexpr double kPi = 3.14159265358979323846;

double Number(const tinyxml2::XMLElement* e, const char* name, const std::string& origin,
              const ValueRange& range)
{
    const char* text = e->Attribute(name);
    if (text == nullptr)
        Fatal("ERROR: \t%s: missing attribute '%s'", origin.c_str(), name);
    return range.Read(text, std::string("the pre-movement ") + name, origin);
}

// A number in [0, 1] from one draw.
double Uniform01(RandomSource& random) { return random.Draw() / 2147483647.0; }

// A standard normal value from two draws (Box-Muller).
double StandardNormal(RandomSource& random)
{
    // The floor matters only for a draw of 0, whose logarithm would be minus infinity; it limits
    // the square root below to about 37.2.
    const double u1 = std::max(Uniform01(random), 1e-300);
    // Drawn in a statement of its own so that u1 always takes the earlier draw; within one
    // expression the order of the two calls would be unspecified and the same seed could give
    // other times.
    const double u2 = Uniform01(random);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
}

} // namespace

// The number of draws used depends on the element: none for constant, one for uniform, two per try
// for normal and lognormal. Changing that shifts the times of all pedestrians with higher ids.
double PreMovement::Draw(const tinyxml2::XMLElement* e, const std::string& origin, RandomSource& random)
{
    const ValueRange seconds = ValueRange::AtLeast(0).Unit("s");
    const char* kind = e->Attribute("distribution");
    if (kind == nullptr)
        Fatal("ERROR: \t%s: missing attribute 'distribution' (constant, uniform, normal or lognormal)",
              origin.c_str());
    if (std::strcmp(kind, "constant") == 0)
        return Number(e, "value", origin, seconds);
    const double lo = Number(e, "min", origin, seconds);
    const double hi = Number(e, "max", origin, seconds);
    if (hi < lo)
        Fatal("ERROR: \t%s: min (%g s) is above max (%g s)", origin.c_str(), lo, hi);
    // With min 10, max 30 and a uniform number of 0.25 the time is 15 s. Equal bounds give that
    // bound, though a draw is still used.
    if (std::strcmp(kind, "uniform") == 0)
        return lo + Uniform01(random) * (hi - lo);
    const bool normal = std::strcmp(kind, "normal") == 0;
    if (!normal && std::strcmp(kind, "lognormal") != 0)
        Fatal("ERROR: \t%s: unknown distribution '%s' (constant, uniform, normal or lognormal)",
              origin.c_str(), kind);
    // Unlike the bounds, the centre may be negative or outside [min, max]. For lognormal it is on
    // the log scale: mu 0 means a median of 1 s.
    const double mean = Number(e, normal ? "mean" : "mu", origin, ValueRange::Any());
    // Sigma 0 is accepted and makes every try give the same value, so a centre outside the bounds
    // runs through all tries and ends at a bound.
    const double sigma = Number(e, "sigma", origin, ValueRange::AtLeast(0));
    double t = 0.0;
    for (int i = 0; i < kTries; ++i) {
        const double z = mean + sigma * StandardNormal(random);
        // The bounds are compared in seconds, after the exponential: z = 3 is tested as about 20.1
        // s.
        t = normal ? z : std::exp(z);
        if (t >= lo && t <= hi)
            return t;
    }
    // Only the last try is left in t here: 12 s with bounds 40 and 60 becomes 40 s.
    return std::min(std::max(t, lo), hi);
}

int PreMovement::Apply(const tinyxml2::XMLElement* root, const std::string& file, Population& population,
                       RandomSource& random, OutputHandler& log)
{
    if (root == nullptr)
        return 0;
    // The element of every pedestrian id, as the distributor numbers the placed pedestrians.
    std::map<int, const tinyxml2::XMLElement*> elements;
    std::map<int, std::string> origins;
    std::vector<const tinyxml2::XMLElement*> subroomRequests, roomRequests;
    if (const tinyxml2::XMLElement* distribution = root->FirstChildElement("distribution")) {
        for (const tinyxml2::XMLElement* dist = distribution->FirstChildElement("dist"); dist != nullptr;
             dist = dist->NextSiblingElement("dist"))
            (dist->Attribute("subroom_id") != nullptr ? subroomRequests : roomRequests).push_back(dist);
    }
    // Ids count from 1 across both lists. If the file has a room request for 5 and then a subroom
    // request for 3, the subroom request gets ids 1 to 3 and the room request 4 to 8.
    int next = 1;
    for (const std::vector<const tinyxml2::XMLElement*>* list : {&subroomRequests, &roomRequests}) {
        for (const tinyxml2::XMLElement* dist : *list) {
            const int number = dist->IntAttribute("number", 0);
            if (number <= 0)
                continue;
            const tinyxml2::XMLElement* pre = dist->FirstChildElement("pre_movement");
            // The id advances for requests without the element too; otherwise later requests would
            // set times on the wrong pedestrians.
            for (int i = 0; i < number; ++i, ++next) {
                if (pre == nullptr)
                    continue;
                elements[next] = pre;
                origins[next] = "<pre_movement> of <dist room_caption=\"" +
                                std::string(dist->Attribute("room_caption") ? dist->Attribute("room_caption") : "") +
                                "\"> in file <" + file + ">";
            }
        }
    }
    // Must follow the requests: writing to the same key is what lets a person's own element
    // replace that of the request.
    for (const tinyxml2::XMLElement* person = root->FirstChildElement("person"); person != nullptr;
         person = person->NextSiblingElement("person")) {
        const tinyxml2::XMLElement* pre = person->FirstChildElement("pre_movement");
        if (pre == nullptr)
            continue;
        const int id = person->IntAttribute("id", -1);
        elements[id] = pre;
        origins[id] = "<pre_movement> of <person id=\"" + std::to_string(id) + "\"> in file <" + file + ">";
    }

    int count = 0;
    // The map iterates by ascending id, which fixes who gets which draw whatever the order of
    // elements in the file.
    for (const auto& entry : elements) {
        Pedestrian* ped = population.Find(entry.first);
        if (ped == nullptr)
            Fatal("ERROR: \t%s: there is no pedestrian %d", origins[entry.first].c_str(), entry.first);
        const double t = Draw(entry.second, origins[entry.first], random);
        ped->SetPremovementTime(t);
        log.Write("INFO: \tpedestrian %d starts after its pre-movement time of %.2f s", entry.first, t);
        ++count;
    }
    return count;
}
