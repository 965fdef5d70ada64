#ifndef ZEN_TESTS_TRAJECTORYAUDIT_H
#define ZEN_TESTS_TRAJECTORYAUDIT_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "geometry/Point.h"

// The walkable area of a geometry file (with the door states of an optional traffic file):
// the subroom outlines less the closed obstacles, the segments nobody may cross (walls, obstacle
// walls, closed transitions) and the open exits.
class WalkableArea {
public:
    explicit WalkableArea(const std::string& geometry, const std::string& traffic = "");

    // How far p lies outside the walkable area (metres, 0 inside it).
    double Outside(const Point& p) const;
    // Distance from p to the nearest open exit (metres; huge when there is none).
    double DistanceToOpenExit(const Point& p) const;
    // True when the move from a to b crosses a barrier: its end points lie on opposite sides of
    // a wall, obstacle wall or closed transition, and the move meets it within its ends, farther
    // from them than the move is long (a path round an end is no crossing). Slow creeping across
    // counts as well as a jump.
    bool Crosses(const Point& a, const Point& b) const;
    // Distance from p to the nearest barrier: wall, obstacle wall or closed transition (metres).
    double DistanceToBarrier(const Point& p) const;

private:
    struct Segment {
        Point a, b;
    };
    std::vector<std::vector<Point>> _areas;
    std::vector<std::vector<Point>> _obstacles;
    std::vector<Segment> _barriers;
    std::vector<Segment> _exits;
};

// What a trajectory file shows against the whole-run invariants.
struct AuditResult {
    size_t frames = 0;
    size_t positions = 0;            // agent entries over all frames
    size_t outsidePositions = 0;     // entries more than the tolerance outside the walkable area
    double worstOutside = 0;         // metres
    std::string worstAt;             // "frame f agent id" of the worst entry
    std::set<int> outsideAgents;     // agents outside the walkable area in some frame
    std::set<int> crossingAgents;    // agents whose move between two frames crosses a barrier
    std::set<int> vanishedAway;      // agents that disappeared farther than reach from an open exit
    std::set<int> vanishedAtExit;    // agents that disappeared at an open exit
    std::set<int> lastFrame;         // agents of the last frame
    int countRises = 0;              // frames with more agents than the one before
    int newAgents = 0;               // agents that first appear after frame 0
    int unreadable = 0;              // entries whose position is not a finite number
    // Agents that went through a wall in one way or another.
    std::set<int> WallCrossers() const;
    // One line for a failure message or the report.
    std::string Summary() const;
};

// Checks every frame of a trajectory file: positions within tolerance (metres) of the walkable
// area, no move between two frames across a barrier, nobody disappearing farther than reach (metres) from an open
// exit, no agent count rising, no agent appearing after the first frame.
// The agents' positions (metres) in every frame of a trajectory file, by agent id.
std::vector<std::map<int, Point>> FramePositions(const std::string& trajectories);

AuditResult AuditTrajectories(const WalkableArea& area, const std::string& trajectories,
                              double tolerance, double reach);

#endif
