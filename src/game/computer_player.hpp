// The computer's turn: choosing an aim point by the rule variant, steering
// round obstacles, turning the aim, and shooting when the power bar reaches
// a window fitted to the distance.
#pragma once

#include "records.hpp"

namespace kamiro {

// One frame of a computer player while it aims (state 0) or chooses its power (state 1).
void computerplayer(tplayerball& p);

// The intersections of the line through P1 and P2 with the sphere of radius
// r round P3, into game().p1 and game().p2; how many there are.
int sphere_line_intersection(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3,
                             float r);
int getnearballs(const tcircle& c);
int intheway(const tplayerball& p, const tcircle& c);
int intheway2(const tplayerball& p, const tcircle& c);
// How a computer player turns its aim towards a goal: the difference folded
// into -180..180, the step a frame (a twentieth of it), and where it stops.
float yawdifference(float goal, float yaw);
float aimturnstep(float difference);
inline constexpr float kAimSettled = 0.2f;
// The power-bar window [min, max] for a distance (outside the contest).
void powerWindow(float pivotdist, int& minFrame, int& maxFrame);

}  // namespace kamiro
