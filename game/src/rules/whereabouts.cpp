// whereabouts.cpp - the walk counted by the games' own allowance.
#include "rules/whereabouts.h"

#include "rules/boardsides.h"

Whereabouts::Whereabouts()
    : m_x(0.0f), m_z(0.0f), m_unseen(0.0f), m_turnReach(WalkReach(kTurnStepAllowance)), m_turnWalked(0.0f),
      m_turnX(0.0f), m_turnZ(0.0f), m_turnSlack(0.0f)
{
}

void Whereabouts::StandsAt(float x, float z)
{
    m_x = x;
    m_z = z;
    m_unseen = 0.0f;
}

void Whereabouts::BeginTurn(float allowance)
{
    m_turnX = m_x;
    m_turnZ = m_z;
    m_turnSlack = m_unseen;
    m_turnReach = WalkReach(allowance);
    m_turnWalked = 0.0f;
}

void Whereabouts::Walked()
{
    // A game sends up to two walk messages a step (both ways held) and
    // walks one step: counting each keeps the unseen walk at or above the
    // real one, and the turn's reach bounds it whatever a sender floods.
    if (m_turnWalked >= m_turnReach)
        return;
    m_turnWalked += kWalkStepLength;
    m_unseen += kWalkStepLength;
}

bool Whereabouts::CanReach(float x, float z) const
{
    return WithinReach(m_turnX, m_turnZ, x, z, m_turnReach + m_turnSlack);
}
