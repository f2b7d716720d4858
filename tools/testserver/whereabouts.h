// whereabouts.h - where the test server knows a player of the match stands:
// the last place it took from the player, and how far the walk steps the
// player sent since may have taken it. From these it tells whether a place
// lies within what the turn's walking allows from where the player began
// the turn, so that no jump along the side passes for a walk.
#ifndef TOOLS_TESTSERVER_WHEREABOUTS_H
#define TOOLS_TESTSERVER_WHEREABOUTS_H

class Whereabouts
{
public:
    // The player was seen to stand at (x, z): placed there at the match's
    // start, or a stand or aim of its own there was taken.
    void StandsAt(float x, float z);
    // Its turn begins: the turn's walk counts from where it may be now.
    void BeginTurn();
    // It sent a walk step (300 or 302): it may stand one step farther than
    // seen, up to a whole turn's walk in one turn.
    void Walked();
    // Whether (x, z) lies within the turn's walk from where the turn began.
    bool CanReach(float x, float z) const;

private:
    float m_x = 0.0f, m_z = 0.0f; // the last place seen
    float m_unseen = 0.0f;        // how far it may have walked since
    float m_turnWalked = 0.0f;    // walk steps of the running turn, to a turn's walk
    float m_turnX = 0.0f, m_turnZ = 0.0f, m_turnSlack = 0.0f; // where the turn began, give or take
};

#endif
