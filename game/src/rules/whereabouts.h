// whereabouts.h - how far from where the others know a player stands it may
// have walked: its place at the match's start or its last aim, and the
// walks of the turns it has begun since. Only aims and turn starts count:
// they reach every game and the server alike, whereas stands and walk steps
// are cosmetic and may be dropped for one receiver (a lagging link, a full
// packet pool). So every game and the test server take or refuse a relayed
// place alike: only within what the turns' walks allow, which for a player
// that aims every turn is the turn's walk from where it began the turn.
#ifndef GAME_SRC_RULES_WHEREABOUTS_H
#define GAME_SRC_RULES_WHEREABOUTS_H

class Whereabouts
{
public:
    Whereabouts();

    // The player stood at (x, z) where everybody sees it: placed there at
    // the match's start, or a relayed aim of it there was taken. Its next
    // turn's walk counts from here.
    void KnownAt(float x, float z);
    // Its turn begins with that step allowance: one more turn's walk from
    // where it was last known to stand.
    void BeginTurn(float allowance);
    // Whether (x, z) lies within the walks of the turns begun since it was
    // last known to stand, from there.
    bool CanReach(float x, float z) const;

private:
    float m_knownX, m_knownZ; // the last place known to everybody
    bool m_knownSinceTurn;    // known there since the last turn began
    float m_fromX, m_fromZ;   // where the running turns' walks count from
    float m_reach;            // how far those turns' walks may take it
};

#endif
