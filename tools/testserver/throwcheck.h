// throwcheck.h - the checks the games make of a relayed throw (307) and of
// its creature (313), made by the server on the 306 and 312 it would relay:
// a throw the games would drop must not count as the turn's throw. (Places
// are checked by the games' own rules: rules/boardsides.h.)
#ifndef TOOLS_TESTSERVER_THROWCHECK_H
#define TOOLS_TESTSERVER_THROWCHECK_H

#include "framing.h"

// Fruit kind 1..4, power 0..100, elevation 0..90 and aim yaw -90..90, every
// number finite.
bool ThrowIsSound(const Frame &thrown);
// Angle and wave finite and from 0 up.
bool CreatureIsSound(const Frame &creature);

#endif
