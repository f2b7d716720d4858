// ceventdispatcher.h - one handler per event type, and two queues of owned
// events: those posted without delay, handled in posting order at the next
// dispatch, and delayed ones, handled once their due time has come.
#ifndef GAME_SRC_CEVENTDISPATCHER_H
#define GAME_SRC_CEVENTDISPATCHER_H

#include <deque>
#include <map>

#include "base/cevent.h"

class CEventDispatcher
{
public:
    CEventDispatcher();
    virtual ~CEventDispatcher();

    bool Init();
    void Destroy();
    // The first handler registered for a type stays.
    void Register(int type, CEventHandler *handler);
    // Takes ownership. A positive delay (seconds) makes it a delayed event.
    void Post(CEvent *event, float delay);
    // Once per update step: due delayed events, then every immediate one,
    // including those posted by the handlers meanwhile.
    void Dispatch();
    // The delayed queue's clock: seconds of the running game. The application
    // advances it by each update step.
    void AdvanceClock(float seconds) { m_fClock += seconds; }

private:
    void DispatchDelayed();
    void Handle(CEvent *event);

    std::map<int, CEventHandler *> m_Handlers;
    std::deque<CEvent *> m_Immediate;
    std::deque<CEvent *> m_Delayed;
    float m_fClock;
};

#endif
