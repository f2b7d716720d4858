// ceventdispatcher.cpp - posting and dispatching events. Each event is
// deleted right after its handler has seen it; an event without handler is
// deleted without effect.
#include "base/ceventdispatcher.h"

CEventDispatcher::CEventDispatcher() : m_fClock(0.0f)
{
}

CEventDispatcher::~CEventDispatcher()
{
    // Events still queued at the end are never handled; they are not leaked.
    for (CEvent *event : m_Immediate)
    {
        delete event;
    }
    for (CEvent *event : m_Delayed)
    {
        delete event;
    }
}

bool CEventDispatcher::Init()
{
    return true;
}

void CEventDispatcher::Destroy()
{
}

void CEventDispatcher::Register(int type, CEventHandler *handler)
{
    m_Handlers.insert(std::make_pair(type, handler));
}

void CEventDispatcher::Post(CEvent *event, float delay)
{
    if (delay > 0.0f)
    {
        event->SetTime(m_fClock + delay);
        m_Delayed.push_back(event);
    }
    else
    {
        m_Immediate.push_back(event);
    }
}

void CEventDispatcher::Dispatch()
{
    if (!m_Delayed.empty())
    {
        DispatchDelayed();
    }
    while (!m_Immediate.empty())
    {
        CEvent *event = m_Immediate.front();
        m_Immediate.pop_front();
        Handle(event);
    }
}

// Due events leave the queue before any is handled, so that a handler may
// post delayed events of its own.
void CEventDispatcher::DispatchDelayed()
{
    std::deque<CEvent *> due;
    for (auto it = m_Delayed.begin(); it != m_Delayed.end();)
    {
        if (m_fClock >= (*it)->GetTime())
        {
            due.push_back(*it);
            it = m_Delayed.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (CEvent *event : due)
    {
        Handle(event);
    }
}

void CEventDispatcher::Handle(CEvent *event)
{
    auto handler = m_Handlers.find(event->GetType());
    if (handler != m_Handlers.end() && handler->second != nullptr)
    {
        handler->second->OnEvent(event);
    }
    delete event;
}
