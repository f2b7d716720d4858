// boarddigest.h - what every client of a network match must agree on at a
// turn end, as one line of text: the turn and its shot result, the wind the
// shared random sequence gave the next turn, each tile's owner and planted
// object, each player's tile count and the kinds of fruit each player holds.
// Clients compare these lines; anything that only one computer shows (the
// camera, effects, animations, positions between relayed moves) stays out.
// A player's fruit kinds are compared as a set of three: the throw does not
// say which slot it came from, so the others refill a slot that held the
// thrown kind. (They can still part when a player throws from the special
// tile's slot while another slot holds the same kind and later loses that
// tile: the scripted players never change slots.)
#ifndef TESTS_SUPPORT_GAME_BOARDDIGEST_H
#define TESTS_SUPPORT_GAME_BOARDDIGEST_H

#include <string>

class CGameScene;

std::string BoardDigest(const CGameScene &scene);

// Tells, step by step, when a turn has ended: the decision gave way to the
// next turn, or the match is over.
class TurnEndWatch
{
public:
    // Call once after each update step; true in the step a turn ended.
    bool Ended(const CGameScene &scene);

private:
    int m_state = 0;
};

#endif
