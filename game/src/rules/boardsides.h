// boardsides.h - where the players stand and how far they walk: each player
// slot's side of the square board, one cell beyond its edge, and the walk a
// turn's step allowance buys along it. Plain numbers only, so that the test
// server checks the places it relays by these same definitions.
#ifndef GAME_SRC_RULES_BOARDSIDES_H
#define GAME_SRC_RULES_BOARDSIDES_H

enum
{
    BOARD_SIDES = 4 // one per player slot
};

// The step allowance a character gets at the start of its turn, what one
// step along its side costs, and how far the step goes.
const float kTurnStepAllowance = 100.0f;
const float kWalkStepCost = 0.5f;
const float kWalkStepLength = 1.0f;

// The middle of the slot's side of a board of boardSize x boardSize tiles:
// one cell beyond the board's edge, 120 (boardSize + 1) / 2 from the centre
// (slot 0 on +z, 1 on -z, 2 on +x, 3 on -x). The origin for a slot outside
// 0..3.
void SideMiddle(int slot, int boardSize, float *x, float *z);
// Whether the slot's player can stand at (x, z): on its own side, from
// corner to corner where the side meets its neighbours' (as far from the
// middle as the side is from the centre), within half a step. False for a
// slot outside 0..3 or a place that is not finite.
bool CanStandOnSide(int slot, int boardSize, float x, float z);
// The farthest an allowance walks: a step is taken only while what is left
// of it after the step's cost stays above 0 (100 buys 199 steps).
float WalkReach(float allowance);
// Whether (x, z) lies within reach of (fromX, fromZ), with half a step for
// the rounding of a long walk.
bool WithinReach(float fromX, float fromZ, float x, float z, float reach);

#endif
