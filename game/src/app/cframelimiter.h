// cframelimiter.h - the fixed update step: measured time is added to an
// accumulator, and each update step takes one step's worth out of it.
#ifndef GAME_SRC_CFRAMELIMITER_H
#define GAME_SRC_CFRAMELIMITER_H

class CFrameLimiter
{
public:
    CFrameLimiter();
    virtual ~CFrameLimiter() = default;

    // 60 steps per second, accumulator 0.
    void Reset();
    void SetRate(float stepsPerSecond);
    // Adds the pass's seconds; true (and one step taken out) when the
    // accumulator is not negative.
    bool Step(float seconds);
    // True while the accumulator is not negative: drawing waits.
    bool IsStepPending() const;

    float GetAccumulator() const { return m_fAccumulator; }

private:
    float m_fAccumulator;
    float m_fStep;
};

#endif
