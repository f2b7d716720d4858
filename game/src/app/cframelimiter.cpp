// cframelimiter.cpp - the accumulator of the fixed step, in single
// precision as the game's timing is measured.
#include "app/cframelimiter.h"

namespace
{
const float kStepsPerSecond = 60.0f;
}

CFrameLimiter::CFrameLimiter() : m_fAccumulator(0.0f), m_fStep(0.0f)
{
    Reset();
}

void CFrameLimiter::Reset()
{
    SetRate(kStepsPerSecond);
    m_fAccumulator = 0.0f;
}

void CFrameLimiter::SetRate(float stepsPerSecond)
{
    m_fStep = 1.0f / stepsPerSecond;
}

bool CFrameLimiter::Step(float seconds)
{
    m_fAccumulator += seconds;
    if (m_fAccumulator >= 0.0f)
    {
        m_fAccumulator -= m_fStep;
        return true;
    }
    return false;
}

bool CFrameLimiter::IsStepPending() const
{
    return m_fAccumulator >= 0.0f;
}
