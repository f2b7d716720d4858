// cframetimer.h - the time between frames, on the performance counter or,
// without one, on the millisecond clock.
#ifndef GAME_SRC_CFRAMETIMER_H
#define GAME_SRC_CFRAMETIMER_H

#include "plcore/getypes.h"

class CFrameTimer
{
public:
    CFrameTimer();
    virtual ~CFrameTimer() = default;

    void Init();
    // Seconds since the previous tick. The first tick after Init measures
    // from the counter's origin, a very large delta.
    double Tick();
    double GetDelta() const { return m_dDelta; }

private:
    bool m_bHasPerformanceCounter;
    double m_dLastTime;
    GeInt64 m_iFrequency;
    GeInt64 m_iLastCounter;
    double m_dDelta;
};

#endif
