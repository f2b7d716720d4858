// whereabouts.h - where the others know a player stands, from what was
// relayed of it: the last place of it taken, and how far the walk steps
// relayed since may have taken it. Every game and the test server count the
// same relayed stream alike, so that they take or refuse a relayed place
// alike: only within what the turn's walk allows from where the player
// began the turn, so that no jump along the side passes for a walk.
#ifndef GAME_SRC_RULES_WHEREABOUTS_H
#define GAME_SRC_RULES_WHEREABOUTS_H

class Whereabouts
{
public:
    Whereabouts();

    // The player was seen to stand at (x, z): placed there at the match's
    // start, or a relayed stand or aim of it there was taken.
    void StandsAt(float x, float z);
    // Its turn begins with that step allowance: the turn's walk counts from
    // where it may be now.
    void BeginTurn(float allowance);
    // A walk step of it was relayed: it may stand one step farther than
    // seen, up to the turn's whole walk in one turn.
    void Walked();
    // Whether (x, z) lies within the turn's walk from where the turn began.
    bool CanReach(float x, float z) const;

private:
    float m_x, m_z;       // the last place seen
    float m_unseen;       // how far it may have walked since
    float m_turnReach;    // how far the turn's allowance walks
    float m_turnWalked;   // walk steps of the running turn, up to its reach
    float m_turnX, m_turnZ, m_turnSlack; // where the turn began, give or take
};

#endif
