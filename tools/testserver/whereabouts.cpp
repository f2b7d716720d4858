// whereabouts.cpp - the walk counted by the games' own allowance: a turn
// walks at most WalkReach(kTurnStepAllowance) from where it began.
#include "whereabouts.h"

#include "rules/boardsides.h"

namespace
{
float TurnReach() { return WalkReach(kTurnStepAllowance); }
} // namespace

void Whereabouts::StandsAt(float x, float z)
{
    m_x = x;
    m_z = z;
    m_unseen = 0.0f;
}

void Whereabouts::BeginTurn()
{
    m_turnX = m_x;
    m_turnZ = m_z;
    m_turnSlack = m_unseen;
    m_turnWalked = 0.0f;
}

void Whereabouts::Walked()
{
    // A game sends up to two walk messages a step (both ways held) and
    // walks one step: counting each keeps the unseen walk at or above the
    // real one, and a turn's walk bounds it whatever a sender floods.
    if (m_turnWalked >= TurnReach())
        return;
    m_turnWalked += kWalkStepLength;
    m_unseen += kWalkStepLength;
}

bool Whereabouts::CanReach(float x, float z) const
{
    return WithinReach(m_turnX, m_turnZ, x, z, TurnReach() + m_turnSlack);
}
