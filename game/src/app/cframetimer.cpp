// cframetimer.cpp - frame timing: counter differences in seconds.
#include "app/cframetimer.h"

#include "platform/mmsystem.h"
#include "platform/win32.h"

// Measures the seconds between Tick calls: Init checks once for a performance counter and caches
// its frequency, and Tick then differences counter readings or millisecond clock readings, keeping
// the last one.
CFrameTimer::CFrameTimer()
    : m_bHasPerformanceCounter(false), m_dLastTime(0.0), m_iFrequency(0), m_iLastCounter(0), m_dDelta(0.0)
{
}

void CFrameTimer::Init()
{
    LARGE_INTEGER frequency;
    m_bHasPerformanceCounter = QueryPerformanceFrequency(&frequency) != FALSE;
    if (m_bHasPerformanceCounter)
    {
        m_iFrequency = frequency.QuadPart;
    }
}

double CFrameTimer::Tick()
{
    if (m_bHasPerformanceCounter)
    {
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        // E.g. a frequency of 10,000,000 and a difference of 166,667 counts gives about 0.0167 s.
        m_dDelta = (double)(counter.QuadPart - m_iLastCounter) / (double)m_iFrequency;
        m_iLastCounter = counter.QuadPart;
    }
    else
    {
        double now = timeGetTime() * 0.001;
        m_dDelta = now - m_dLastTime;
        m_dLastTime = now;
    }
    return m_dDelta;
}
