// cscene.cpp - the scene base's input defaults and the table of scene
// creators by id.
#include "base/cscene.h"

namespace
{
const int kSceneIdCount = SCENE_LOGO + 1;
SceneCreator sceneCreators[kSceneIdCount];
} // namespace

void CScene::OnKey(int, int)
{
}

void CScene::OnMouse(int, int, int, DWORD)
{
}

SceneCreator RegisterSceneCreator(int id, SceneCreator creator)
{
    if (id <= SCENE_NONE || id >= kSceneIdCount)
    {
        return nullptr;
    }
    SceneCreator previous = sceneCreators[id];
    sceneCreators[id] = creator;
    return previous;
}

CScene *CreateScene(int id)
{
    if (id <= SCENE_NONE || id >= kSceneIdCount || sceneCreators[id] == nullptr)
    {
        return nullptr;
    }
    return sceneCreators[id]();
}
