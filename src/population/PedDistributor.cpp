#include "population/PedDistributor.h"

#include "building/Floors.h"
#include "population/PreMovement.h"
#include "population/StairSpeeds.h"

#include <algorithm>
#include <map>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include <tinyxml2.h>

#include "base/CheckReport.h"
#include "base/FatalError.h"
#include "base/ThreadHandOver.h"
#include "base/OutputHandler.h"
#include "base/ValueRange.h"
#include "base/XmlInput.h"
#include "building/Building.h"
#include "building/BuildingCheck.h"
#include "building/Crossing.h"
#include "geometry/JEllipse.h"
#include "building/Obstacle.h"
#include "building/Room.h"
#include "building/SubRoom.h"
#include "building/Transition.h"
#include "geometry/Wall.h"
#include "agent/Equal.h"
#include "agent/Pedestrian.h"
#include "base/RandomSource.h"
#include "base/RunContext.h"
#include "agent/Router.h"
#include "agent/RoutingEngine.h"
#include "population/Population.h"

namespace {

// Minimal clearance of a grid candidate from walls, doors and obstacles (metres).
const double kClearance = 0.12;
// Minimal distance of a middle-line candidate from the doors of a narrow subroom (metres).
const double kDoorClearance = 0.005;
// A subroom narrower than this (metres) gets its candidates on its middle line.
const double kNarrow = 0.7;
// Most grid nodes the walk of start positions may visit in one subroom (about 1 km² with the
// default steps); a larger bounding box would keep the distributor busy for hours.
const double kMaxGridNodes = 1e7;

// A whole number that is the whole text; anything else ends the run naming what and where.
int ParseInt(const char* text, const std::string& what, const std::string& origin)
{
    return ReadWholeNumber(text, what, origin);
}

// A finite decimal number that is the whole text; anything else ends the run naming it.
double ParseDouble(const char* text, const std::string& what, const std::string& origin)
{
    return ValueRange::Any().Read(text, what, origin);
}

// A uniform distribution draws from [mu - sigma, mu + sigma]: when that interval or its width is
// not finite (NaN, infinite or overflowing values), no draw can ever land in it, so such a
// parameter is refused before any pedestrian is drawn.
void RequireFiniteRange(const char* name, double mu, double sigma)
{
    if (std::isfinite(mu - sigma) && std::isfinite(mu + sigma) && std::isfinite(2.0 * sigma))
        return;
    Fatal("ERROR: 	The distribution of %s (mu = %g, sigma = %g) has no finite range", name, mu,
        sigma);
}

// The attribute's text, or null when it is missing; an empty text is given (and no number).
const char* GivenAttribute(const tinyxml2::XMLElement* element, const char* name)
{
    return ReadAttribute(element, {name, false, nullptr, EmptyAttribute::Given});
}

// The person id's text, or null when it is missing or empty: such an entry is skipped.
const char* PersonIdAttribute(const tinyxml2::XMLElement* person)
{
    return ReadAttribute(person, {"id"});
}

// The text of the named child element, or null when the child or its text is missing.
const char* ChildText(const tinyxml2::XMLElement* element, const char* name)
{
    const tinyxml2::XMLElement* const child = element->FirstChildElement(name);
    if (child == nullptr)
        return nullptr;
    const char* const text = child->GetText();
    if (text == nullptr || text[0] == '\0')
        return nullptr;
    return text;
}

// Loads the persons file and returns its root; every failure is fatal (throws FatalError).
const tinyxml2::XMLElement* LoadPersons(OutputHandler& log, tinyxml2::XMLDocument& doc, const std::string& file)
{
    if (doc.LoadFile(file.c_str()) != tinyxml2::XML_SUCCESS) {
        log.Write("ERROR: \t%s", doc.ErrorStr());
        Fatal("ERROR: \t could not parse the person file");
    }
    const tinyxml2::XMLElement* const root = doc.RootElement();
    if (root == nullptr) {
        Fatal("ERROR:\tRoot element does not exist");
    }
    if (std::strcmp(root->Name(), "persons") != 0) {
        Fatal("ERROR:\tRoot element value is not 'persons'");
    }
    return root;
}

// The router with the configured id, else the default (local shortest) router with a warning.
// A pedestrian never goes on without a router: no default router either is fatal (throws FatalError).
Router* ResolveRouter(OutputHandler& log, const RoutingEngine* engine, int routerID, int pedID)
{
    Router* router = nullptr;
    if (routerID != -1)
        router = engine->GetRouter(routerID);
    if (router == nullptr) {
        log.Write("WARNING: \tNo router was set for ped [%d]. Default router will be used!", pedID);
        router = engine->GetRouter(ROUTING_LOCAL_SHORTEST);
    }
    if (router == nullptr) {
        Fatal("ERROR: \tPed [%d]: no router with id [%d] and no default router (local_shortest) "
              "is configured",
              pedID, routerID);
    }
    return router;
}

// True when p keeps at least the clearance (metres) from every wall of the list.
bool FarFromWalls(const std::vector<Wall>& walls, const Point& p, double clearance)
{
    for (const Wall& wall : walls) {
        if (wall.DistTo(p) < clearance)
            return false;
    }
    return true;
}

// True when p keeps at least the clearance (metres) from every door of the subroom.
bool FarFromDoors(const SubRoom* subroom, const Point& p, double clearance)
{
    for (const Transition* transition : subroom->GetAllTransitions()) {
        if (transition->DistTo(p) < clearance)
            return false;
    }
    for (const Crossing* crossing : subroom->GetAllCrossings()) {
        if (crossing->DistTo(p) < clearance)
            return false;
    }
    return true;
}

// A candidate on the middle line of a narrow subroom: inside it, at least wallClearance
// (metres) from its walls and off its doors.
bool FreeOnMiddleLine(const SubRoom* subroom, const Point& p, double wallClearance)
{
    return subroom->IsInSubRoom(p) && FarFromWalls(subroom->GetAllWalls(), p, wallClearance)
        && FarFromDoors(subroom, p, kDoorClearance);
}

// Index of the room in the building's list (the request tables are kept per position).
size_t RoomPosition(const Building* building, const Room* room)
{
    const std::vector<Room*>& rooms = building->GetAllRooms();
    return static_cast<size_t>(std::find(rooms.begin(), rooms.end(), room) - rooms.begin());
}

// The placed pedestrian with that id, or null.
Pedestrian* PlacedPedestrian(const PedDistributor::Placed& placed, int id)
{
    for (const auto& room : placed)
        for (const PedDistributor::PlacedList& list : room)
            for (const std::unique_ptr<Pedestrian>& ped : list)
                if (ped->GetID() == id)
                    return ped.get();
    return nullptr;
}

// Pedestrians placed so far.
int PlacedCount(const PedDistributor::Placed& placed)
{
    size_t count = 0;
    for (const auto& room : placed)
        for (const PedDistributor::PlacedList& list : room)
            count += list.size();
    return static_cast<int>(count);
}

// Takes the pedestrian out of its placed list (the others keep their order); null when no list
// holds it.
std::unique_ptr<Pedestrian> TakePlaced(PedDistributor::Placed& placed, const Pedestrian* ped)
{
    for (auto& room : placed) {
        for (PedDistributor::PlacedList& list : room) {
            const auto it = std::find_if(list.begin(), list.end(),
                                         [ped](const std::unique_ptr<Pedestrian>& p) { return p.get() == ped; });
            if (it != list.end()) {
                std::unique_ptr<Pedestrian> taken = std::move(*it);
                list.erase(it);
                return taken;
            }
        }
    }
    return nullptr;
}

} // namespace

PedDistributor::PedDistributor(RunContext& context)
    : _context(context),
      _random(&context.GetRandom()),
      _v0(std::make_unique<Equal>(1.24, 0.26, *_random)),
      _bmax(std::make_unique<Equal>(0.25, 0.001, *_random)),
      _bmin(std::make_unique<Equal>(0.2, 0.001, *_random)),
      _atau(std::make_unique<Equal>(0.53, 0.001, *_random)),
      _amin(std::make_unique<Equal>(0.18, 0.001, *_random)),
      _tau(std::make_unique<Equal>(0.5, 0.001, *_random))
{
}

PedDistributor::PedDistributor(double v0Mu, double v0Sigma, double bmaxMu, double bmaxSigma,
                               double bminMu, double bminSigma, double atauMu, double atauSigma,
                               double aminMu, double aminSigma, double tauMu, double tauSigma,
                               RunContext& context)
    : _context(context),
      _random(&context.GetRandom()),
      _v0(std::make_unique<Equal>(v0Mu, v0Sigma, *_random)),
      _bmax(std::make_unique<Equal>(bmaxMu, bmaxSigma, *_random)),
      _bmin(std::make_unique<Equal>(bminMu, bminSigma, *_random)),
      _atau(std::make_unique<Equal>(atauMu, atauSigma, *_random)),
      _amin(std::make_unique<Equal>(aminMu, aminSigma, *_random)),
      _tau(std::make_unique<Equal>(tauMu, tauSigma, *_random))
{
    RequireFiniteRange("v0", v0Mu, v0Sigma);
    RequireFiniteRange("b_max", bmaxMu, bmaxSigma);
    RequireFiniteRange("b_min", bminMu, bminSigma);
    RequireFiniteRange("a_tau", atauMu, atauSigma);
    RequireFiniteRange("a_min", aminMu, aminSigma);
    RequireFiniteRange("tau", tauMu, tauSigma);
}

PedDistributor::~PedDistributor() = default;

std::string PedDistributor::writeParameter() const
{
    std::string s = "\tParameter der Fußgänger:\n";
    s += StringFormat("\t\tv0 ~ N(%f, %f)\n", _v0->GetMean(), _v0->GetSigma());
    s += StringFormat("\t\tb_max ~ N(%f, %f)\n", _bmax->GetMean(), _bmax->GetSigma());
    s += StringFormat("\t\tb_min ~ N(%f, %f)\n", _bmin->GetMean(), _bmin->GetSigma());
    s += StringFormat("\t\ta_min ~ N(%f, %f)\n", _amin->GetMean(), _amin->GetSigma());
    s += StringFormat("\t\ta_tau ~ N(%f, %f)\n", _atau->GetMean(), _atau->GetSigma());
    s += StringFormat("\t\ttau ~ N(%f, %f)\n", _tau->GetMean(), _tau->GetSigma());
    return s;
}

void PedDistributor::InitDistributor(const std::string& file)
{
    _personsFile = file;
    _context.Log().Write("INFO: \tLoading and parsing the persons file");

    _persons = std::make_unique<tinyxml2::XMLDocument>();
    const tinyxml2::XMLElement* const root = LoadPersons(_context.Log(), *_persons, file);

    const tinyxml2::XMLElement* const distribution = root->FirstChildElement("distribution");
    if (distribution == nullptr) {
        Fatal("ERROR: \tThe persons file has no element 'distribution'");
    }
    for (const tinyxml2::XMLElement* dist = distribution->FirstChildElement("dist"); dist != nullptr;
         dist = dist->NextSiblingElement("dist")) {
        WarnUnknownAttributes(_context.Log(), dist, {"room_caption", "number", "subroom_id"}, file);
        // Only a missing attribute is refused; an empty one reads as the text it is.
        const char* const caption = ReadAttribute(dist, {"room_caption", false, nullptr, EmptyAttribute::Given});
        const char* const number = ReadAttribute(dist, {"number", false, nullptr, EmptyAttribute::Given});
        if (caption == nullptr || number == nullptr) {
            Fatal("ERROR: \tThe element 'dist' of 'distribution' needs the attributes "
                  "'room_caption' and 'number'");
        }
        const std::string origin = "<dist room_caption=\"" + std::string(caption) + "\"> in file <" + file + ">";
        const int count = ReadWholeNumber(number, "the number of pedestrians", origin);
        // 0 asks for nobody (and is skipped with its message); fewer than nobody is an error.
        if (count < 0)
            Fatal("ERROR: \tthe number of pedestrians <%s> of %s is out of range: it has to be 0 or more", number,
                  origin.c_str());
        const char* const subroomID = ReadAttribute(dist, {"subroom_id", false, nullptr, EmptyAttribute::Given});
        if (subroomID != nullptr) {
            StartDistributionSubroom request;
            request.SetRoomCaption(caption);
            request.SetNumberOfPedestrians(count);
            request.SetSubroomID(ReadWholeNumber(subroomID, "the subroom id", origin));
            _subroomRequests.push_back(request);
        } else {
            StartDistributionRoom request;
            request.SetRoomCaption(caption);
            request.SetNumberOfPedestrians(count);
            _roomRequests.push_back(request);
        }
    }
    _context.Log().Write("INFO: \t done with loading and parsing the persons file");
}

std::vector<Point> PedDistributor::PossiblePositions(SubRoom* subroom) const
{
    std::vector<Point> positions;
    const std::vector<Point>& poly = subroom->GetPolygon();
    if (poly.empty())
        return positions;

    double dx = kClearance + _amin->GetMean();
    double dy = kClearance + _bmax->GetMean();
    if (_minimalSpacing > 0.0) {
        dx = std::max(dx, _minimalSpacing);
        dy = std::max(dy, _minimalSpacing);
    }
    // A step that does not advance would walk the grid forever.
    if (dx <= 0.0 || dy <= 0.0) {
        Fatal("ERROR: \tThe grid of start positions needs positive steps, got dx = %f and "
              "dy = %f (0.12 plus the mean of a_min and of b_max)",
              dx, dy);
    }

    double xmin = poly[0].GetX(), xmax = poly[0].GetX();
    double ymin = poly[0].GetY(), ymax = poly[0].GetY();
    for (const Point& p : poly) {
        xmin = std::min(xmin, p.GetX());
        xmax = std::max(xmax, p.GetX());
        ymin = std::min(ymin, p.GetY());
        ymax = std::max(ymax, p.GetY());
    }

    // The walk must end: a finite box, steps that still advance at its far ends, and a bounded
    // number of nodes.
    const double nodes = ((xmax - xmin) / dx + 1.0) * ((ymax - ymin) / dy + 1.0);
    const double far = std::max({ std::fabs(xmin), std::fabs(xmax), std::fabs(ymin), std::fabs(ymax) });
    if (!(nodes <= kMaxGridNodes) || !(far + std::min(dx, dy) > far)) {
        Fatal("ERROR: \tSubroom %d of room %d is too large for the grid of start positions: "
              "x from %g to %g, y from %g to %g",
            subroom->GetSubRoomID(), subroom->GetRoomID(), xmin, xmax, ymin, ymax);
    }

    if (ymax - ymin < kNarrow)
        return PositionsOnFixY(xmin, xmax, ymin, ymax, subroom, kClearance, kClearance, dx);
    if (xmax - xmin < kNarrow)
        return PositionsOnFixX(xmin, xmax, ymin, ymax, subroom, kClearance, kClearance, dy);

    // Column by column; y is stepped before each test, so a column starts at ymin + dy. The
    // columns are searched on threads, each into a list of its own, joined in column order.
    std::vector<double> columns;
    for (double x = xmin; x < xmax; x += dx)
        columns.push_back(x);
    std::vector<std::vector<Point>> found(columns.size());
    const long count = static_cast<long>(columns.size());
    const int threads = static_cast<int>(std::max<size_t>(1, std::min(static_cast<size_t>(_threads), columns.size() / 4)));
    HandOver(&columns);
#pragma omp parallel num_threads(threads)
    {
        TakeOver(&columns);
#pragma omp for schedule(dynamic, 2)
        for (long c = 0; c < count; ++c) {
            const double x = columns[static_cast<size_t>(c)];
            std::vector<Point>& column = found[static_cast<size_t>(c)];
            for (double y = ymin; y < ymax;) {
                y += dy;
                const Point pos(x, y);
                if (!subroom->IsInSubRoom(pos))
                    continue;
                if (!FarFromWalls(subroom->GetAllWalls(), pos, kClearance))
                    continue;
                if (!FarFromDoors(subroom, pos, kClearance))
                    continue;
                bool clear = true;
                for (const Obstacle* obstacle : subroom->GetAllObstacles()) {
                    if (!FarFromWalls(obstacle->GetAllWalls(), pos, kClearance)
                        || (obstacle->GetClosed() == 1 && obstacle->Contains(pos))) {
                        clear = false;
                        break;
                    }
                }
                if (clear)
                    column.push_back(pos);
            }
        }
        HandOver(&found);
    }
    TakeOver(&found);
    size_t total = 0;
    for (const std::vector<Point>& column : found)
        total += column.size();
    positions.reserve(total);
    for (std::vector<Point>& column : found) {
        positions.insert(positions.end(), column.begin(), column.end());
        std::vector<Point>().swap(column);
    }
    return positions;
}

std::vector<Point> PedDistributor::PositionsOnFixX(double xmin, double xmax, double ymin,
                                                   double ymax, SubRoom* subroom, double d1,
                                                   double d2, double step) const
{
    std::vector<Point> positions;
    const double x = (xmin + xmax) / 2.0;
    const double wallClearance = std::max(d1, d2);
    for (double y = ymin; y < ymax; y += step) {
        const Point pos(x, y);
        if (FreeOnMiddleLine(subroom, pos, wallClearance))
            positions.push_back(pos);
    }
    return positions;
}

std::vector<Point> PedDistributor::PositionsOnFixY(double xmin, double xmax, double ymin,
                                                   double ymax, SubRoom* subroom, double d1,
                                                   double d2, double step) const
{
    std::vector<Point> positions;
    const double y = (ymin + ymax) / 2.0;
    const double wallClearance = std::max(d1, d2);
    for (double x = xmin; x < xmax; x += step) {
        const Point pos(x, y);
        if (FreeOnMiddleLine(subroom, pos, wallClearance))
            positions.push_back(pos);
    }
    return positions;
}

std::unique_ptr<Pedestrian> PedDistributor::NewPedestrian(int id) const
{
    auto ped = std::make_unique<Pedestrian>();
    ped->SetID(id);
    // The order of the draws fixes the population for a given seed.
    const double av = _atau->GetRand();
    const double amin = _amin->GetRand();
    const double bmax = _bmax->GetRand();
    const double bmin = _bmin->GetRand();
    JEllipse ellipse;
    ellipse.SetAv(av);
    ellipse.SetAmin(amin);
    ellipse.SetBmax(bmax);
    ellipse.SetBmin(bmin);
    ped->SetEllipse(ellipse);
    const double tau = _tau->GetRand();
    ped->SetTau(tau);
    const double v0 = _v0->GetRand();
    ped->SetV0Norm(v0);
    return ped;
}

void PedDistributor::DistributeInSubRoom(SubRoom* subroom, int n, CandidatePositions& positions,
                                         int roomID, int* nextID, PlacedList& into) const
{
    const int available = static_cast<int>(positions.Size());
    if (available < n) {
        Fatal("ERROR: \tVerteilung von %d Fußgängern in Subroom %d nicht möglich! Maximale "
              "Anzahl: %d\n",
              n, subroom->GetSubRoomID(), available);
    }
    _context.Log().Write("\t\tVerteilung von %d Fußgängern! Maximale Anzahl: %d", n, available);
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<Pedestrian> ped = NewPedestrian(*nextID);
        const size_t index = static_cast<size_t>(_random->Draw()) % positions.Size();
        ped->SetPos(positions.Take(index));
        ped->SetRoomID(roomID, "");
        ped->SetSubRoomID(subroom->GetSubRoomID());
        into.push_back(std::move(ped));
        ++*nextID;
    }
}

// Subroom requests: exactly the number asked for in that subroom.
int PedDistributor::DistributeSubroomRequests(Building* building, Candidates& positions, Placed& placed,
                                              int* nextID) const
{
    int distributed = 0;
    for (const StartDistributionSubroom& request : _subroomRequests) {
        Room* const room = building->GetRoom(request.GetRoomCaption());
        const size_t r = RoomPosition(building, room);
        std::vector<CandidatePositions>& roomPositions = positions[r];
        const int number = request.GetNumberOfPedestrian();
        const int subroomIndex = request.GetSubroomID();
        // A request for nobody (fewer is refused when read) is skipped.
        if (number < 1) {
            _context.Log().Write("WARNING: \tthe <dist> of room <%s> asks for no pedestrian: skipped", room->GetCaption().c_str());
            continue;
        }
        if (subroomIndex < 0 || subroomIndex >= room->GetNumberOfSubRooms()) {
            Fatal("ERROR: \tThe element 'dist' names subroom_id [%d], which is not a subroom of "
                  "the room [%s] (it has %d subrooms)",
                  subroomIndex, room->GetCaption().c_str(), room->GetNumberOfSubRooms());
        }
        CandidatePositions& list = roomPositions[static_cast<size_t>(subroomIndex)];
        const int available = static_cast<int>(list.Size());
        if (available < number) {
            Fatal("ERROR: \tVerteilung von %d Fußgängern in Room %d nicht möglich! Maximale "
                  "Anzahl: %d\n",
                  number, room->GetID(), available);
        }
        _context.Log().Write("INFO: \tVerteilung von %d Fußgängern in [%d/%d]! Maximale Anzahl: %d", number,
                   room->GetID(), subroomIndex, available);
        DistributeInSubRoom(room->GetSubRoom(subroomIndex), number, list, room->GetID(), nextID,
                            placed[r][static_cast<size_t>(subroomIndex)]);
        distributed += number;
    }

    return distributed;
}

// Room requests: shares proportional to the subroom areas, corrected to the exact number.
int PedDistributor::DistributeRoomRequests(Building* building, Candidates& positions, Placed& placed,
                                           int* nextID) const
{
    int distributed = 0;
    for (const StartDistributionRoom& request : _roomRequests) {
        Room* const room = building->GetRoom(request.GetRoomCaption());
        const size_t r = RoomPosition(building, room);
        std::vector<CandidatePositions>& roomPositions = positions[r];
        const int number = request.GetNumberOfPedestrian();
        if (number <= 0) {
            _context.Log().Write("WARNING: \tthe <dist> of room <%s> asks for no pedestrian: skipped", room->GetCaption().c_str());
            continue;
        }
        const std::vector<SubRoom*>& subrooms = room->GetAllSubRooms();
        double area = 0.0;
        int maxPeds = 0;
        for (size_t k = 0; k < subrooms.size(); ++k) {
            area += subrooms[k]->GetArea();
            maxPeds += static_cast<int>(roomPositions[k].Size());
        }
        if (maxPeds < number) {
            Fatal("ERROR: \t Distribution of %d pedestrians in Room %d not possible! Maximale "
                  "number: %d\n",
                  number, room->GetID(), maxPeds);
        }
        std::vector<int> counts(subrooms.size(), 0);
        int sum = 0;
        for (size_t k = 0; k < subrooms.size(); ++k) {
            // A room without area gets no proportional share; the loops below fill it.
            const double share = area > 0.0 ? subrooms[k]->GetArea() * number / area : 0.0;
            const int free = static_cast<int>(roomPositions[k].Size());
            counts[k] = std::min(static_cast<int>(share + 0.5), free);
            sum += counts[k];
        }
        for (size_t k = 0; sum < number; k = (k + 1) % subrooms.size()) {
            if (counts[k] < static_cast<int>(roomPositions[k].Size())) {
                ++counts[k];
                ++sum;
            }
        }
        for (size_t k = 0; sum > number; k = (k + 1) % subrooms.size()) {
            if (counts[k] > 0) {
                --counts[k];
                --sum;
            }
        }
        for (size_t k = 0; k < subrooms.size(); ++k) {
            if (counts[k] > 0)
                DistributeInSubRoom(subrooms[k], counts[k], roomPositions[k], room->GetID(), nextID,
                                    placed[r][k]);
        }
        distributed += number;
    }
    return distributed;
}

int PedDistributor::Distribute(Building* building, RoutingEngine* engine, Population& population) const
{
    _context.Log().Write("INFO: \tInit Distribute");
    if (engine == nullptr) {
        Fatal("ERROR: \tThe building has no routing engine: cannot distribute the pedestrians");
    }
    int nextID = 1;
    int distributed = 0;

    // Candidate positions per room position and subroom index; placements shrink these lists,
    // so no position is used twice.
    const std::vector<Room*>& rooms = building->GetAllRooms();
    Candidates positions(rooms.size());
    // The placed pedestrians stay here until every check has passed, so a fatal error on the way
    // deletes them and leaves nothing behind for a caller that goes on in the same process.
    Placed placed(rooms.size());
    for (size_t r = 0; r < rooms.size(); ++r) {
        for (SubRoom* subroom : rooms[r]->GetAllSubRooms())
            positions[r].emplace_back(PossiblePositions(subroom));
        placed[r].resize(rooms[r]->GetAllSubRooms().size());
    }

    // Subroom requests first, whatever their place in the file, then room requests.
    distributed += DistributeSubroomRequests(building, positions, placed, &nextID);
    distributed += DistributeRoomRequests(building, positions, placed, &nextID);

    // Default router for everybody; person and group settings may change it.
    Router* const defaultRouter = engine->GetRouter(ROUTING_LOCAL_SHORTEST);
    for (const auto& room : placed)
        for (const PlacedList& list : room)
            for (const std::unique_ptr<Pedestrian>& ped : list)
                ped->SetRouter(defaultRouter);

    // The document InitDistributor read; without one, the file is read now.
    tinyxml2::XMLDocument doc;
    const tinyxml2::XMLElement* const root =
        _persons != nullptr ? _persons->RootElement() : LoadPersons(_context.Log(), doc, _personsFile);

    std::set<int> personIDs; // a second element for the same id would silently redo the first
    for (const tinyxml2::XMLElement* person = root->FirstChildElement("person"); person != nullptr;
         person = person->NextSiblingElement("person")) {
        if (const char* idText = PersonIdAttribute(person)) {
            const int id = ReadWholeNumber(idText, "the person id", "<person> in file <" + _personsFile + ">");
            if (id != -1 && !personIDs.insert(id).second)
                Fatal("ERROR: \t<person> in file <%s>: a second element for the person id <%d>: person ids "
                      "have to be unique",
                      _personsFile.c_str(), id);
        }
        if (ApplyPerson(building, engine, person, placed))
            ++distributed;
    }

    const tinyxml2::XMLElement* const header = root->FirstChildElement("header");
    const char* const numberText = header != nullptr ? ChildText(header, "number") : nullptr;
    if (numberText == nullptr) {
        Fatal("ERROR: \tThe persons file needs the element 'header' with a child 'number'");
    }
    const int expected = ParseInt(numberText, "the number of pedestrians", "<header><number> in file <" + _personsFile + ">");

    const tinyxml2::XMLElement* const groups = root->FirstChildElement("groups");
    if (groups != nullptr) {
        for (const tinyxml2::XMLElement* dist = groups->FirstChildElement("dist"); dist != nullptr;
             dist = dist->NextSiblingElement("dist"))
            ApplyGroup(placed, engine, dist, expected);
    }

    if (distributed != expected) {
        Fatal("ERROR:\tThe number of distributed pedestrians [%d] does not match \n        "
              "\tthe total number of specified pedestrians in the header [%d]!",
              distributed, expected);
    }

    // A pedestrian without a router cannot be routed: no router with the default strategy
    // was configured and nothing else was given to it.
    for (const auto& room : placed) {
        for (const PlacedList& list : room) {
            for (const std::unique_ptr<Pedestrian>& ped : list) {
                if (ped->GetRouter() == nullptr) {
                    Fatal("ERROR: \tPed [%d] has no router: configure a router with the "
                          "strategy local_shortest or give it a router id",
                          ped->GetID());
                }
            }
        }
    }
    RefuseSharedStartPoints(building, placed);

    // From here on the population owns every placed pedestrian, in the order of the subrooms;
    // each enters its subroom in the order it was placed there.
    for (auto& room : placed) {
        for (PlacedList& list : room) {
            for (std::unique_ptr<Pedestrian>& ped : list) {
                Pedestrian& entering = *ped;
                population.Add(std::move(ped));
                population.Enter(entering);
            }
        }
    }
    population.ListMembers(*building);
    return distributed;
}

namespace {
// A start point: position (metres), floor elevation (metres), pedestrian id.
struct StartPoint {
    double x, y, z;
    int id;
};

// True when two of the points lie less than same (metres) apart on one floor. Binned by x into
// strips of twice that width, sorted by strip and y: a pair can only lie in one strip or in
// neighbouring ones, within same in y.
bool AnySharedStart(const std::vector<StartPoint>& points, double same)
{
    struct Key {
        double strip, y; // strip index, y (metres)
        size_t point;    // index in points
    };
    const double strip = 2.0 * same;
    std::vector<Key> order(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        order[i] = {std::floor(points[i].x / strip), points[i].y, i};
    std::sort(order.begin(), order.end(), [](const Key& a, const Key& b) {
        if (a.strip != b.strip)
            return a.strip < b.strip;
        return a.y < b.y;
    });
    const auto near = [&](const Key& a, const Key& b) {
        const StartPoint& p = points[a.point];
        const StartPoint& q = points[b.point];
        const Point d = Point(q.x, q.y) - Point(p.x, p.y);
        return d.NormSquare() < same * same && Floors::SameFloor(p.z, q.z);
    };
    // The strips as runs of order: [begin, end), the next one [end, nextEnd).
    size_t begin = 0;
    while (begin < order.size()) {
        const double s = order[begin].strip;
        size_t end = begin;
        while (end < order.size() && order[end].strip == s)
            ++end;
        size_t nextEnd = end;
        while (nextEnd < order.size() && order[nextEnd].strip == s + 1.0)
            ++nextEnd;
        for (size_t at = begin; at < end; ++at) {
            const Key& a = order[at];
            // Later ones of the same strip, while less than same above in y.
            for (size_t j = at + 1; j < end && order[j].y - a.y < same; ++j)
                if (near(a, order[j]))
                    return true;
            // The next strip, from the first one less than same below in y.
            auto it = std::lower_bound(order.begin() + static_cast<long>(end),
                                       order.begin() + static_cast<long>(nextEnd), a.y - same,
                                       [](const Key& b, double y) { return b.y < y; });
            for (; it != order.begin() + static_cast<long>(nextEnd) && it->y - a.y < same; ++it)
                if (near(a, *it))
                    return true;
        }
        begin = end;
    }
    return false;
}
}

void PedDistributor::RefuseSharedStartPoints(const Building* building, const Placed& placed)
{
    // Two bodies whose centres lie within 1 mm of each other have no direction to repel each
    // other in, and a start point is never meant to be shared: refuse them before the run.
    constexpr double kSame = 0.001;  // metres
    std::vector<StartPoint> points; // bodies on different floors (z) do not meet
    bool finite = true;
    const std::vector<Room*>& rooms = building->GetAllRooms();
    for (size_t r = 0; r < placed.size(); ++r) {
        for (size_t k = 0; k < placed[r].size(); ++k) {
            const SubRoom* const subroom = rooms[r]->GetAllSubRooms()[k];
            for (const std::unique_ptr<Pedestrian>& ped : placed[r][k]) {
                const Point& pos = ped->GetPos();
                points.push_back({pos.GetX(), pos.GetY(), subroom->GetFloorElevation(pos), ped->GetID()});
                finite = finite && std::isfinite(pos.GetX()) && std::isfinite(pos.GetY());
            }
        }
    }
    // Nearly always nobody shares a start point; the search below, which names the pair it
    // finds first, runs only when one does (or a position is not finite).
    if (finite && !AnySharedStart(points, kSame))
        return;
    // Sorted by x (then by id, so the report does not depend on the rooms' order), each
    // pedestrian is compared only with those less than kSame further in x.
    std::sort(points.begin(), points.end(), [](const StartPoint& a, const StartPoint& b) {
        if (a.x != b.x)
            return a.x < b.x;
        return a.id < b.id;
    });
    for (size_t i = 0; i < points.size(); ++i) {
        const Point a(points[i].x, points[i].y);
        for (size_t j = i + 1; j < points.size() && points[j].x - a.GetX() < kSame; ++j) {
            if ((Point(points[j].x, points[j].y) - a).NormSquare() >= kSame * kSame ||
                !Floors::SameFloor(points[i].z, points[j].z))
                continue;
            const int first = std::min(points[i].id, points[j].id);
            const int second = std::max(points[i].id, points[j].id);
            Fatal("ERROR: \tPeds [%d] and [%d] have the same start point (%f, %f): give every "
                  "pedestrian its own place",
                  first, second, a.GetX(), a.GetY());
        }
    }
}

int PedDistributor::ApplyPreMovement(Population& population) const
{
    return PreMovement::Apply(_persons != nullptr ? _persons->RootElement() : nullptr, _personsFile, population,
                              *_random, _context.Log());
}

bool PedDistributor::ApplyStairSpeeds(Building* building, Population& population) const
{
    return StairSpeeds::Read(_persons != nullptr ? _persons->RootElement() : nullptr, _personsFile, building,
                             population);
}

bool PedDistributor::ApplyPerson(Building* building, RoutingEngine* engine,
                                 const tinyxml2::XMLElement* person, Placed& placed) const
{
    WarnUnknownAttributes(_context.Log(), person, {"id", "height", "age", "goal", "wishVelo", "startX", "startY", "gender", "router",
                                   "stair_up", "stair_down"},
                          _personsFile);
    const char* const idText = PersonIdAttribute(person);
    const int id = idText != nullptr ? ParseInt(idText, "the person id", "<person> in file <" + _personsFile + ">") : -1;
    if (id == -1) {
        _context.Log().Write("WARNING:\tin the person attribute file. The id is mandatory ! skipping the entry");
        return false;
    }

    bool created = false;
    Pedestrian* ped = PlacedPedestrian(placed, id);
    // A new pedestrian is owned here until it is placed, so a refused setting frees it.
    std::unique_ptr<Pedestrian> fresh;
    if (ped == nullptr) {
        _context.Log().Write("WARNING: \t Ped [%d] does not not exit yet. I am creating a new one", id);
        fresh = NewPedestrian(id);
        ped = fresh.get();
        created = true;
    }

    const std::string origin = "<person id=\"" + std::to_string(id) + "\"> in file <" + _personsFile + ">";
    if (const char* heightText = GivenAttribute(person, "height")) {
        const double height = ParseDouble(heightText, "the height", origin);
        if (height != -1) {
            ValueRange::Above(0).Check(height, heightText, "the height", origin);
            ped->SetHeight(height);
        }
    }
    if (const char* ageText = GivenAttribute(person, "age")) {
        const double age = ParseDouble(ageText, "the age", origin);
        if (age != -1)
            ped->SetAge(age);
    }
    if (const char* gender = GivenAttribute(person, "gender")) {
        if (std::strcmp(gender, "-1") != 0)
            ped->SetGender(gender);
    }

    const char* const routerText = GivenAttribute(person, "router");
    const int routerID = routerText != nullptr ? ParseInt(routerText, "the router id", origin) : -1;
    if (routerID == -1) {
        _context.Log().Write("WARNING: \tNo router was set for ped [%d]. Default router will be used!", id);
        // Null when no default router is configured: a group may still give one, and a placed
        // pedestrian left without any is refused once all settings are applied.
        ped->SetRouter(engine->GetRouter(ROUTING_LOCAL_SHORTEST));
    } else {
        ped->SetRouter(ResolveRouter(_context.Log(), engine, routerID, id));
    }

    if (const char* goalText = GivenAttribute(person, "goal")) {
        const int goal = ParseInt(goalText, "the goal", origin);
        if (goal != -1) {
            const int current = ped->GetFinalDestination();
            if (current != -1 && current != goal) {
                _context.Log().Write("ERROR: \tconflicting final destination for Ped [%d]", id);
                Fatal("ERROR: \talready assigned to destination [%d]", current);
            }
            ped->SetFinalDestination(goal);
            engine->AddFinalDestinationID(goal);
        }
    }

    if (const char* wishVelo = GivenAttribute(person, "wishVelo")) {
        const double v0 = ParseDouble(wishVelo, "the desired speed wishVelo", origin);
        // A NaN or infinite desired speed would turn every force and position into NaN.
        if (v0 != -1) {
            if (!std::isfinite(v0)) {
                Fatal("ERROR: \tPed [%d]: the attribute 'wishVelo' [%s] is not a finite number",
                    id, wishVelo);
            }
            // Like the option -v: above 0 (a desired speed of 0 cannot be drawn) and at most 10.
            ValueRange::Above(0).AtMost(10).Unit("m/s").Check(v0, wishVelo, "the desired speed wishVelo",
                                                              origin);
            ped->SetV0Norm(v0);
        }
    }

    // A start position needs both coordinates; given, they are a point (-1 included, as the
    // building may well reach there).
    const char* const startX = GivenAttribute(person, "startX");
    const char* const startY = GivenAttribute(person, "startY");
    if ((startX != nullptr) != (startY != nullptr))
        Fatal("ERROR: \t%s: a start position needs both startX and startY, only %s is given", origin.c_str(),
              startX != nullptr ? "startX" : "startY");
    // A new pedestrian stands nowhere without one, yet would count towards the header's total.
    if (created && startX == nullptr)
        Fatal("ERROR: \t%s: the person %d is not among the distributed pedestrians and has no start position: "
              "give it startX and startY inside a subroom",
              origin.c_str(), id);
    if (startX != nullptr) {
        const Point start(ParseDouble(startX, "startX", origin), ParseDouble(startY, "startY", origin));
        ped->SetPos(start);
        // Only the building's own subrooms: the surrounding room contains every point.
        bool inSubroom = false;
        const std::vector<Room*>& rooms = building->GetAllRooms();
        for (size_t r = 0; r < rooms.size(); ++r) {
            Room* const room = rooms[r];
            if (room->GetCaption() == "outside")
                continue;
            const std::vector<SubRoom*>& subrooms = room->GetAllSubRooms();
            for (size_t k = 0; k < subrooms.size(); ++k) {
                SubRoom* const subroom = subrooms[k];
                if (!subroom->IsInSubRoom(start))
                    continue;
                // When several subrooms contain the point, the last one keeps the pedestrian.
                std::unique_ptr<Pedestrian> moving = std::move(fresh);
                if (moving == nullptr) {
                    moving = TakePlaced(placed, ped);
                    if (ped->GetRoomID() != -1)
                        _context.Log().Write("WARNING: \t Ped [%d] does not not exist yet , will be created and "
                                   "moved to the corresponding room.",
                                   id);
                }
                ped->SetRoomID(room->GetID(), room->GetCaption());
                ped->SetSubRoomID(subroom->GetSubRoomID());
                placed[r][k].push_back(std::move(moving));
                inSubroom = true;
            }
        }
        if (!inSubroom) {
            Fatal("ERROR: \tThe start position (%f, %f) of ped [%d] lies in no subroom of the "
                  "building",
                  start.GetX(), start.GetY(), id);
        }
        const SubRoom* const home = building->GetRoom(ped->GetRoomID())->GetSubRoom(ped->GetSubRoomID());
        BuildingCheck::CheckStartPoint(*home, start, id, _personsFile);
    }

    return created;
}

void PedDistributor::ApplyGroup(const Placed& placed, RoutingEngine* engine,
                                const tinyxml2::XMLElement* group, int expected) const
{
    WarnUnknownAttributes(_context.Log(), group, {"id"}, _personsFile);
    const char* const groupText = GivenAttribute(group, "id");
    const int groupID = groupText != nullptr
                            ? ParseInt(groupText, "the group id", "<dist> of <groups> in file <" + _personsFile + ">")
                            : -1;

    const char* const names[] = {"trip", "goal", "router", "members"};
    const char* texts[4];
    for (int i = 0; i < 4; ++i) {
        texts[i] = ChildText(group, names[i]);
        if (texts[i] == nullptr) {
            Fatal("ERROR: \tThe group [%d] needs the element '%s' with a value inside its "
                  "element 'dist'",
                  groupID, names[i]);
        }
    }
    const std::string where = StringFormat("<dist id=\"%d\"> of <groups> in file <%s>", groupID, _personsFile.c_str());
    const int trip = ParseInt(texts[0], "the trip", where);
    const int goal = ParseInt(texts[1], "the goal", where);
    const int routerID = ParseInt(texts[2], "the router id", where);
    const std::string members = texts[3];

    if (goal != -1 && trip != -1) {
        _context.Log().Write("ERROR: \ttrip and goal cannot be set for the same group [%d] !", groupID);
        Fatal("ERROR: \tas they might conflict!");
    }

    // Comma-separated ids or ranges of ids ("1-150", both ends included); consecutive commas
    // count as one separator.
    std::vector<int> ids;
    size_t begin = 0;
    while (begin <= members.size()) {
        size_t end = members.find(',', begin);
        if (end == std::string::npos)
            end = members.size();
        std::string token = members.substr(begin, end - begin);
        begin = end + 1;
        const size_t first = token.find_first_not_of(" \t\r\n");
        if (first == std::string::npos)
            continue;
        const size_t dash = token.find('-', first + 1);
        if (dash == std::string::npos) {
            ids.push_back(ParseInt(token.c_str(), "the member id", where));
            continue;
        }
        const int low = ParseInt(token.substr(0, dash).c_str(), "the first id of the member range", where);
        const int high = ParseInt(token.substr(dash + 1).c_str(), "the last id of the member range", where);
        if (low > high)
            Fatal("ERROR: \tthe member range <%s> of %s is empty: its first id has to be at most its last",
                  token.c_str(), where.c_str());
        // Every id of a range must name a pedestrian: a range longer than the crowd is refused
        // at its first id beyond it, before it is spelt out.
        for (long long id = low; id <= high; ++id) {
            ids.push_back(static_cast<int>(id));
            if (PlacedPedestrian(placed, static_cast<int>(id)) == nullptr)
                break;
        }
    }
    for (const int id : ids) {
        {
            Pedestrian* const ped = PlacedPedestrian(placed, id);
            if (ped == nullptr) {
                _context.Log().Write("ERROR:\tID [%d] out of range. The largest allowed ID based on the current "
                           "distribution is [%d]",
                           id, PlacedCount(placed));
                Fatal("ERROR:\tVerify that you have distributed all [%d] pedestrians", expected);
            }
            ped->SetGroup(groupID);
            if (trip != -1) {
                Fatal("ERROR: \tTrip is actually not supported for pedestrian [%d]. Please use "
                      "<goal></goal> instead",
                      id);
            }
            if (goal != -1) {
                const int current = ped->GetFinalDestination();
                if (current != -1 && current != goal) {
                    _context.Log().Write("ERROR: \tconflicting final destinations for Ped [%d]", id);
                    Fatal("ERROR: \talready assigned to a destination with ID [%d]", current);
                }
                ped->SetFinalDestination(goal);
                engine->AddFinalDestinationID(goal);
            }
            ped->SetRouter(ResolveRouter(_context.Log(), engine, routerID, id));
        }
    }
}

void PedDistributor::CheckRequests(const Building& building, CheckReport& report) const
{
    if (_persons == nullptr || _persons->RootElement() == nullptr)
        return;
    const tinyxml2::XMLElement* const distribution = _persons->RootElement()->FirstChildElement("distribution");
    if (distribution == nullptr)
        return;
    const std::vector<Room*>& rooms = building.GetAllRooms();
    std::string known;
    for (size_t r = 0; r + 1 < rooms.size(); ++r)
        known += (known.empty() ? "<" : ", <") + rooms[r]->GetCaption() + ">";
    // Start positions asked for per room, against those it has.
    std::map<const Room*, int> asked;
    std::map<const Room*, int> line;
    for (const tinyxml2::XMLElement* dist = distribution->FirstChildElement("dist"); dist != nullptr;
         dist = dist->NextSiblingElement("dist")) {
        const char* caption = dist->Attribute("room_caption");
        const char* number = dist->Attribute("number");
        if (caption == nullptr || number == nullptr)
            continue;
        SetupProblem p;
        p.file = _personsFile;
        p.line = dist->GetLineNum();
        p.element = "dist";
        p.caption = caption;
        const Room* room = nullptr;
        for (size_t r = 0; r + 1 < rooms.size() && room == nullptr; ++r)
            if (rooms[r]->GetCaption() == caption)
                room = rooms[r];
        if (room == nullptr) {
            p.written = std::string("Warning: Room not found with caption ") + caption;
            p.what = "names no room: room_caption has to be the caption of a room of the geometry (" + known + ")";
            p.fix = "write the room's caption exactly as in the geometry file (case and blanks count)";
            report.Add(p);
            continue;
        }
        if (const char* subroom = dist->Attribute("subroom_id")) {
            const long index = std::strtol(subroom, nullptr, 10);
            if (index < 0 || index >= room->GetNumberOfSubRooms()) {
                p.what = StringFormat("names subroom_id %s, which is not a subroom of the room (it has %d)", subroom,
                                      room->GetNumberOfSubRooms());
                p.fix = StringFormat("use a subroom position from 0 to %d, or leave subroom_id out",
                                     room->GetNumberOfSubRooms() - 1);
                report.Add(p);
                continue;
            }
        }
        asked[room] += std::max(0, static_cast<int>(std::strtol(number, nullptr, 10)));
        if (line.count(room) == 0)
            line[room] = dist->GetLineNum();
    }
    for (const auto& entry : asked) {
        const Room* room = entry.first;
        int available = 0;
        bool outlined = true;
        for (SubRoom* subroom : room->GetAllSubRooms()) {
            outlined = outlined && !subroom->GetPolygon().empty();
            if (outlined)
                available += static_cast<int>(PossiblePositions(subroom).size());
        }
        if (!outlined || entry.second <= available)
            continue;
        SetupProblem p;
        p.file = _personsFile;
        p.line = line[room];
        p.element = "dist";
        p.caption = room->GetCaption();
        p.what = StringFormat("asks for %d pedestrians in room %d <%s>, which has start positions for %d (a grid "
                              "of %.2f m by %.2f m at least %.2f m from walls and doors)",
                              entry.second, room->GetID(), room->GetCaption().c_str(), available,
                              kClearance + _amin->GetMean(), kClearance + _bmax->GetMean(), kClearance);
        p.fix = "lower the number, or spread the pedestrians over more rooms";
        if (!room->GetAllSubRooms().empty()) {
            const Point c = room->GetAllSubRooms().front()->GetCentroid();
            p.hasPosition = true;
            p.x = c.GetX();
            p.y = c.GetY();
        }
        report.Add(p);
    }
}
