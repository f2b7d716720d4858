// whereabouts.cpp - the walk counted by the games' own allowance.
#include "rules/whereabouts.h"

#include "rules/boardsides.h"

Whereabouts::Whereabouts()
    : m_knownX(0.0f), m_knownZ(0.0f), m_knownSinceTurn(false), m_fromX(0.0f), m_fromZ(0.0f), m_reach(0.0f)
{
}

void Whereabouts::KnownAt(float x, float z)
{
    m_knownX = x;
    m_knownZ = z;
    m_knownSinceTurn = true;
}

void Whereabouts::BeginTurn(float allowance)
{
    const float turnReach = WalkReach(allowance);
    // An aim or start place since the last turn restarts the walk there with one turn's reach (100
    // gives 199).
    if (m_knownSinceTurn)
    {
        m_fromX = m_knownX;
        m_fromZ = m_knownZ;
        m_reach = turnReach;
        m_knownSinceTurn = false;
    }
    else
    {
        // Otherwise the turns' walks add up from the old place: two turns of 100 without an aim
        // give 398.
        m_reach += turnReach;
    }
}

bool Whereabouts::CanReach(float x, float z) const
{
    return WithinReach(m_fromX, m_fromZ, x, z, m_reach);
}
