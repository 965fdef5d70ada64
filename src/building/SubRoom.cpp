/*
 * Stores the walls, obstacles, doors and help lines of one area and answers questions of size,
 * connection and sight on them. Sight tests read the walls and obstacles directly, while area and
 * centroid read the outline, which a derived kind must have stored through SetPolygon beforehand.
 * Doors and help lines are referred to, not owned, and must outlive their use here. Their unique
 * ids are what links one subroom to another.
 */
#include "building/SubRoom.h"

#include <cmath>
#include <cstdlib>

#include "base/FatalError.h"
#include "base/OutputHandler.h"
#include "building/Crossing.h"
#include "building/Hline.h"
#include "geometry/NavLine.h"
#include "building/Obstacle.h"
#include "building/Transition.h"
#include "agent/Pedestrian.h"

SubRoom::SubRoom()
    : _subRoomID(-1), _uid(-1), _roomID(-1), _goalIDs(), _area(0.0),
      _planeEquation{0.0, 0.0, 0.0}, _obstacles(), _crossings(), _transitions(), _hlines(),
      _walls(), _polygon()
{
}

// Defaulted here because the header only declares Obstacle, and unique_ptr needs the complete type
// to delete it.
SubRoom::~SubRoom() = default;

// Growing the vector can move the walls, so references and pointers to them taken earlier may
// become invalid.
void SubRoom::AddWall(const Wall& wall) { _walls.push_back(wall); }

int SubRoom::GetNumberOfWalls() const { return static_cast<int>(_walls.size()); }

const Wall& SubRoom::GetWall(int index) const
{
    if (index < 0 || index >= GetNumberOfWalls()) {
        Fatal("ERROR: Wrong 'index' in SubRoom::GetWall()");
    }
    return _walls[static_cast<size_t>(index)];
}

void SubRoom::CalculateArea()
{
    // Sums trapezoids under the edges; the sign depends on the direction of the outline and is
    // dropped at the end. A 2 by 3 rectangle at the origin sums to 12 in size, hence area 6. An
    // empty outline gives 0.
    double sum = 0.0;
    const size_t n = _polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const Point& a = _polygon[i];
        const Point& b = _polygon[(i + 1) % n];
        sum += (a.GetX() - b.GetX()) * (b.GetY() + a.GetY());
    }
    _area = std::fabs(sum) * 0.5;
}

Point SubRoom::GetCentroid() const
{
    const size_t n = _polygon.size();
    if (n == 0) {
        Fatal("ERROR: \tSubRoom::GetCentroid(): SubRoom %d Room %d has no outline", _subRoomID,
              _roomID);
    }
    double sumC = 0.0;
    double px = 0.0;
    double py = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const Point& a = _polygon[i];
        const Point& b = _polygon[(i + 1) % n];
        const double c = a.GetX() * b.GetY() - a.GetY() * b.GetX();
        sumC += c;
        px += (a.GetX() + b.GetX()) * c;
        py += (a.GetY() + b.GetY()) * c;
    }
    // sumC is twice the signed area, so this is six times the area. Its sign cancels against that
    // of px and py, and either direction of the outline works. The 2 by 3 rectangle has sumC 12,
    // px 36 and py 54, giving (1, 1.5).
    const double a6 = 3.0 * sumC;
    return Point(px / a6, py / a6);
}

void SubRoom::SetPlanEquation(double a, double b, double c)
{
    _planeEquation[0] = a;
    _planeEquation[1] = b;
    _planeEquation[2] = c;
}

// Evaluates the plane from SetPlanEquation; it is independent of the elevation that
// GetFloorElevation returns.
double SubRoom::GetElevation(const Point& p) const
{
    return _planeEquation[0] * p.GetX() + _planeEquation[1] * p.GetY() + _planeEquation[2];
}

// The point is ignored, as the floor here is level; Stair overrides this with a slope.
double SubRoom::GetFloorElevation(const Point&) const { return _floorZ; }

void SubRoom::AddObstacle(std::unique_ptr<Obstacle> obstacle)
{
    // Taken before the move empties the parameter.
    _obstacles.push_back(obstacle.get());
    _ownedObstacles.push_back(std::move(obstacle));
}

void SubRoom::AddCrossing(Crossing* crossing)
{
    _crossings.push_back(crossing);
    // The id is copied now, so the crossing must already have its final one; a later change would
    // not reach the goal list.
    _goalIDs.push_back(crossing->GetUniqueID());
}

void SubRoom::AddTransition(Transition* transition)
{
    _transitions.push_back(transition);
    _goalIDs.push_back(transition->GetUniqueID());
}

void SubRoom::AddHline(Hline* hline)
{
    _hlines.push_back(hline);
    _goalIDs.push_back(hline->GetUniqueID());
}

Crossing* SubRoom::GetCrossing(int index) const
{
    if (index < 0 || index >= static_cast<int>(_crossings.size())) {
        Fatal("ERROR: \tWrong 'index' [%d] in SubRoom::GetCrossing(), %d crossings", index,
              static_cast<int>(_crossings.size()));
    }
    return _crossings[static_cast<size_t>(index)];
}

Transition* SubRoom::GetTransition(int index) const
{
    if (index < 0 || index >= static_cast<int>(_transitions.size())) {
        Fatal("ERROR: \tWrong 'index' [%d] in SubRoom::GetTransition(), %d transitions", index,
              static_cast<int>(_transitions.size()));
    }
    return _transitions[static_cast<size_t>(index)];
}

Hline* SubRoom::GetHline(int index) const
{
    if (index < 0 || index >= static_cast<int>(_hlines.size())) {
        Fatal("ERROR: \tWrong 'index' [%d] in SubRoom::GetHline(), %d help lines", index,
              static_cast<int>(_hlines.size()));
    }
    return _hlines[static_cast<size_t>(index)];
}

int SubRoom::GetNumberOfGoalIDs() const { return static_cast<int>(_goalIDs.size()); }

// Crossings are compared only with crossings and transitions only with transitions, so equal
// numbers of different kinds do not connect. A subroom with at least one door is connected with
// itself.
bool SubRoom::IsDirectlyConnectedWith(const SubRoom* other) const
{
    for (const Crossing* mine : _crossings)
        for (const Crossing* theirs : other->_crossings)
            if (mine->GetUniqueID() == theirs->GetUniqueID())
                return true;
    for (const Transition* mine : _transitions)
        for (const Transition* theirs : other->_transitions)
            if (mine->GetUniqueID() == theirs->GetUniqueID())
                return true;
    return false;
}

// Only this subroom's own walls, obstacles and help lines are tested. Doors do not block, and
// walls of neighbouring subrooms are not considered.
bool SubRoom::IsVisible(const Point& p1, const Point& p2, bool considerHlines) const
{
    const auto blocks = [&](const Line& line) {
        return Line::SegmentsIntersect(p1, p2, line.GetPoint1(), line.GetPoint2());
    };
    for (const Wall& wall : _walls)
        if (blocks(wall))
            return false;
    for (const Obstacle* obstacle : _obstacles)
        for (const Wall& wall : obstacle->GetAllWalls())
            if (blocks(wall))
                return false;
    if (considerHlines)
        for (const Hline* hline : _hlines)
            if (blocks(*hline))
                return false;
    return true;
}

bool SubRoom::IsVisible(Line* l1, Line* l2, bool considerHlines) const
{
    // Sight lines by their end points: no segment is built.
    const Point from[5] = {l1->GetPoint1(), l1->GetPoint1(), l1->GetPoint2(), l1->GetPoint2(),
                           l1->GetCentre()};
    // Read together with the array above: entries 0 to 3 pair each end of l1 with each end of l2,
    // entry 4 joins the centres.
    const Point to[5] = {l2->GetPoint1(), l2->GetPoint2(), l2->GetPoint1(), l2->GetPoint2(),
                         l2->GetCentre()};
    const auto meets = [&](int k, const Line& line) {
        return Line::SegmentsIntersect(from[k], to[k], line.GetPoint1(), line.GetPoint2());
    };
    // A flag once cleared stays cleared, and later tests skip that sight line.
    bool clear[5] = {true, true, true, true, true};

    // A sight line running along a wall between two parallel lines is not blocked by it.
    const bool parallel = l1->NormalVec() == l2->NormalVec();
    for (const Wall& wall : _walls) {
        for (int k = 0; k < 5; ++k) {
            if (!clear[k] || !meets(k, wall))
                continue;
            if (parallel && wall.NormalVec() == Line::NormalVec(from[k], to[k]))
                continue;
            clear[k] = false;
        }
    }

    // Obstacle walls and help lines that touch one of the two lines do not block.
    auto block = [&](const Line& line) {
        // One of the two lines may itself be a help line in the list; without this exit it would
        // block the sight lines, which all start or end on it.
        if (!(line != *l1) || !(line != *l2))
            return;
        for (int k = 0; k < 5; ++k)
            if (clear[k] && meets(k, line))
                clear[k] = false;
    };
    for (const Obstacle* obstacle : _obstacles)
        for (const Wall& wall : obstacle->GetAllWalls())
            block(wall);
    if (considerHlines)
        for (const Hline* hline : _hlines)
            block(*hline);

    for (int k = 0; k < 5; ++k)
        if (clear[k])
            return true;
    return false;
}

bool SubRoom::IsInSubRoom(Pedestrian* ped) const
{
    const Point& pos = ped->GetPos();
    const NavLine* exitLine = ped->GetExitLine();
    // This goes before the outline test and depends only on the pedestrian, so near its exit line
    // it counts as inside whichever subroom uses this version. A true result there does not tell
    // which side it stands on. Without an exit line, the outline alone decides.
    if (exitLine != nullptr && exitLine->DistTo(pos) <= 0.005)
        return true;
    return IsInSubRoom(pos);
}
