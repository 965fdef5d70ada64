#ifndef ZEN_MODEL_WALLCOLLISION_H
#define ZEN_MODEL_WALLCOLLISION_H

#include <vector>

#include "geometry/Point.h"

class SubRoom;

// The last guard of the walkable area after the integration of a step: a move whose segment
// crosses a barrier (a wall, an obstacle wall or a closed transition), or ends on it, is stopped
// on the side it came from, a small clearance off the barrier, and slides along it; the velocity
// component into the barrier is removed. The repulsion of the force model keeps pedestrians off
// the walls in normal flow; this step acts only when a crowd pushes someone through.
class WallCollision {
public:
    // Distance (metres) a stopped centre keeps from the barrier that stopped it.
    static constexpr double kClearance = 0.001;
    // How close (metres) to a door's end a pedestrian may stand, and its move meet the jamb, and
    // still be let through the door.
    static constexpr double kJamb = 0.002;

    // A barrier from a to b (metres).
    struct Segment {
        Point a, b;
    };
    // The lists a subroom's move is checked against, kept by the caller (one per thread) and
    // reused from move to move: this runs for every pedestrian in every step.
    struct Scratch {
        std::vector<Segment> barriers;
        std::vector<Segment> doors;
    };

    // The end point of the move from `from` to `to` (metres) among the barriers, on from's side
    // of every barrier it would cross; velocity (m/s) loses its component into each barrier hit.
    // A move that cannot be resolved (a corner hit several times) stays at from with velocity 0.
    static Point Stop(const Point& from, const Point& to, const std::vector<Segment>& barriers,
                      Point& velocity);
    // The same next to open doors: a move from within kJamb of a door's end that meets a wall in
    // line with the door within kJamb of that end (a pedestrian heading for the door's end point,
    // standing on it) is
    // turned, with its length, through the point kClearance inside the door, so it passes.
    static Point Stop(const Point& from, const Point& to, const std::vector<Segment>& barriers,
                      const std::vector<Segment>& doors, Point& velocity);
    // The same with the barriers of a subroom: its walls, its obstacles' walls and its closed
    // transitions, and those of every subroom behind one of its open doors (a move through a
    // door's end must not end beyond the wall line on the other side). Crossings and open
    // transitions are passable. scratch: emptied and filled here.
    static Point Stop(const SubRoom& subroom, const Point& from, const Point& to, Point& velocity,
                      Scratch& scratch);
    // Appends the barriers of the subroom to out.
    static void Barriers(const SubRoom& subroom, std::vector<Segment>& out);

private:
    // Whether the move from `from` to `to` meets the wall within kJamb of the end of one of the
    // doors in line with it; if so, end is the move turned through that door.
    static bool ThroughJamb(const Point& from, const Point& to, const Segment& wall,
                            const std::vector<Segment>& doors, Point& end);
    // Index of the first barrier the move from `from` to `to` crosses or ends on, or -1; side:
    // +1 or -1, the side of the barrier's line (left of a to b positive) where from lies.
    static int FirstHit(const Point& from, const Point& to, const std::vector<Segment>& barriers,
                        double& side);
};

#endif
