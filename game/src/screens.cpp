// screens.cpp - the scene table of the program and the scene change the
// screens post.
#include "src/screens.h"

#include "src/ccreditscene.h"
#include "src/cevent.h"
#include "src/cgamescene.h"
#include "src/cloadingscene.h"
#include "src/clogoscene.h"
#include "src/copeningscene.h"
#include "src/croomscene.h"
#include "src/cscene.h"
#include "src/cscorescene.h"
#include "src/csystem.h"
#include "src/ctitlescene.h"

namespace
{
// One creator per scene type: each call makes a fresh scene of that type on the heap.
template <class Scene> CScene *Create()
{
    return new Scene();
}

void RegisterIfEmpty(int id, SceneCreator creator)
{
    // Registering hands back the creator the id had before; when there was one, it is put back, so
    // the first creator registered for an id wins and a later RegisterScreens changes nothing.
    SceneCreator previous = RegisterSceneCreator(id, creator);
    if (previous != nullptr)
    {
        RegisterSceneCreator(id, previous);
    }
}
} // namespace

void RegisterScreens()
{
    RegisterIfEmpty(SCENE_MATCH, Create<CGameScene>);
    RegisterIfEmpty(SCENE_LOADING, Create<CLoadingScene>);
    RegisterIfEmpty(SCENE_LOGO, Create<CLogoScene>);
    RegisterIfEmpty(SCENE_OPENING, Create<COpeningScene>);
    RegisterIfEmpty(SCENE_ROOM, Create<CRoomScene>);
    RegisterIfEmpty(SCENE_CREDIT, Create<CCreditScene>);
    RegisterIfEmpty(SCENE_TITLE, Create<CTitleScene>);
    RegisterIfEmpty(SCENE_SCORE, Create<CScoreScene>);
}

void PostSceneChange(int sceneId)
{
    // Without the system no event is made and nothing is posted, so the scene stays as it is.
    CSystem *system = CSingleton<CSystem>::GetInstance();
    if (system)
    {
        CSceneChangeEvent *event = new CSceneChangeEvent();
        event->SetSceneId(sceneId);
        system->Post(event, 0.0f);
    }
}
