// throwcheck.h - the checks the games make of a relayed throw (307), of its
// creature (313) and of the turn player's place (299, 305), made by the
// server on the 306, 312, 298 and 304 it would relay: a throw the games would
// drop must not count as the turn's throw, nor a place they would not take
// begin its aim.
#ifndef TOOLS_TESTSERVER_THROWCHECK_H
#define TOOLS_TESTSERVER_THROWCHECK_H

#include "framing.h"

// Fruit kind 1..4, power 0..100, elevation 0..90 and aim yaw -90..90, every
// number finite.
bool ThrowIsSound(const Frame &thrown);
// Angle and wave finite and from 0 up.
bool CreatureIsSound(const Frame &creature);
// x and z where the player can stand on a board of boardSize x boardSize
// tiles: on its own side (player 0 at z = 120 (boardSize + 1) / 2, 1 at -z,
// 2 at +x, 3 at -x), no farther along it than to its corners, within half a
// step.
bool PlaceIsSound(const Frame &at, int player, int boardSize);

#endif
