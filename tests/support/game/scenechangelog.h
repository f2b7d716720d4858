// scenechangelog.h - writes down the scene changes the application's
// dispatcher hands out, for tests of the scenes that post them.
#ifndef TESTS_SUPPORT_GAME_SCENECHANGELOG_H
#define TESTS_SUPPORT_GAME_SCENECHANGELOG_H

#include <vector>

#include "base/cevent.h"
#include "base/ceventdispatcher.h"

class SceneChangeLog : public CEventHandler
{
public:
    void OnEvent(CEvent *event) override { ids.push_back(static_cast<CSceneChangeEvent *>(event)->GetSceneId()); }
    // Hands out what the dispatcher holds, then gives (and forgets) the
    // changes written down since the last call.
    std::vector<int> Take(CEventDispatcher *dispatcher)
    {
        dispatcher->Dispatch();
        std::vector<int> taken;
        taken.swap(ids);
        return taken;
    }
    std::vector<int> ids;
};

#endif
