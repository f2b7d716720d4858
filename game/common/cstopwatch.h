// cstopwatch.h - a stopwatch on the performance counter (the millisecond
// clock when the counter cannot be read) that also measures a frame rate.
#ifndef GAME_COMMON_CSTOPWATCH_H
#define GAME_COMMON_CSTOPWATCH_H

#include "plcore/getypes.h"

class CStopwatch
{
public:
    CStopwatch();
    virtual ~CStopwatch() = default;

    void Start();
    void Stop();
    void Resume();
    double GetElapsed() const;
    // Once per frame: the frame's duration, and the rate every half second.
    void Update();

    GeReal GetFramesPerSecond() const { return m_fFramesPerSecond; }
    GeReal GetFrameTime() const { return m_fFrameTime; }

private:
    GeInt64 Now() const;

    GeReal m_fFramesPerSecond;
    GeReal m_fFrameTime;
    GeReal m_fLastFrameElapsed;
    GeReal m_fLastRateElapsed;
    GeUInt32 m_uFrames;
    GeInt64 m_iStart;
    GeInt64 m_iStop;
    GeInt64 m_iFrequency;
    bool m_bRunning;
};

#endif
