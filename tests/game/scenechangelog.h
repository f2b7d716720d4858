// scenechangelog.h - writes down the scene changes the application's
// dispatcher hands out, for tests of the scenes that post them.
#ifndef TESTS_GAME_SCENECHANGELOG_H
#define TESTS_GAME_SCENECHANGELOG_H

#include <vector>

#include "src/cevent.h"

class SceneChangeLog : public CEventHandler
{
public:
    void OnEvent(CEvent *event) override { ids.push_back(static_cast<CSceneChangeEvent *>(event)->GetSceneId()); }
    std::vector<int> ids;
};

#endif
