// cstopwatch.cpp - the stopwatch's start, stop and resume on counter
// readings, and its frame-rate measurement.
#include "common/cstopwatch.h"

#include "platform/mmsystem.h"
#include "platform/win32.h"

namespace
{
const double kRateInterval = 0.5; // seconds between frame-rate updates
// This is the tick rate of timeGetTime, the millisecond clock that Now falls back to.
const GeInt64 kMillisecondFrequency = 1000;
} // namespace

CStopwatch::CStopwatch()
    : m_fFramesPerSecond(0.0f), m_fFrameTime(0.0f), m_fLastFrameElapsed(0.0f), m_fLastRateElapsed(0.0f),
      m_uFrames(0), m_iStart(0), m_iStop(0), m_iFrequency(kMillisecondFrequency), m_bRunning(false)
{
    LARGE_INTEGER frequency;
    // When the performance frequency can be read, it replaces the millisecond default.
    if (QueryPerformanceFrequency(&frequency))
    {
        m_iFrequency = frequency.QuadPart;
    }
}

void CStopwatch::Start()
{
    m_iStart = Now();
    m_bRunning = true;
    // Start also clears the frame measurement, so Update measures from this start.
    m_fFrameTime = 0.0f;
    m_fLastFrameElapsed = 0.0f;
    m_fLastRateElapsed = 0.0f;
    m_uFrames = 0;
}

void CStopwatch::Stop()
{
    if (m_bRunning)
    {
        m_iStop = Now();
        m_bRunning = false;
    }
}

void CStopwatch::Resume()
{
    if (!m_bRunning)
    {
        // Moving the start forward by the paused time leaves the pause out of GetElapsed. Started
        // at 100, stopped at 300, resumed at 500: the start becomes 300, and at 600 the elapsed
        // time is 300 ticks.
        m_iStart += Now() - m_iStop;
        m_bRunning = true;
    }
}

double CStopwatch::GetElapsed() const
{
    GeInt64 end = m_bRunning ? Now() : m_iStop;
    // Ticks divided by ticks per second give seconds.
    return (double)(end - m_iStart) / (double)m_iFrequency;
}

void CStopwatch::Update()
{
    GeReal t = (GeReal)GetElapsed();
    m_fFrameTime = t - m_fLastFrameElapsed;
    m_fLastFrameElapsed = t;
    ++m_uFrames;
    if (t - m_fLastRateElapsed > kRateInterval)
    {
        // The rate is the number of frames since the last rate update over the seconds since then.
        // For example, 31 frames over 0.52 s gives about 59.6.
        m_fFramesPerSecond = (GeReal)m_uFrames / (t - m_fLastRateElapsed);
        m_uFrames = 0;
        m_fLastRateElapsed = t;
    }
}

GeInt64 CStopwatch::Now() const
{
    LARGE_INTEGER counter;
    if (QueryPerformanceCounter(&counter))
    {
        return counter.QuadPart;
    }
    // This fallback is counted in milliseconds.
    return (GeInt64)timeGetTime();
}
