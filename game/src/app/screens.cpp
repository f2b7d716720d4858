// screens.cpp - the scene table of the program: every screen's creator by
// scene id.
#include "app/screens.h"

#include "base/cscene.h"
#include "match/cgamescene.h"
#include "screens/ccreditscene.h"
#include "screens/cloadingscene.h"
#include "screens/clogoscene.h"
#include "screens/copeningscene.h"
#include "screens/croomscene.h"
#include "screens/cscorescene.h"
#include "screens/ctitlescene.h"

namespace
{
// Each creator makes a new scene on the heap; ChangeScene takes it and ReleaseScene deletes it.
template <class Scene> CScene *Create()
{
    return new Scene();
}

// Registering hands back the creator the id had before; putting that one back keeps an existing
// creator, so the call only fills ids that had none.
void RegisterIfEmpty(int id, SceneCreator creator)
{
    SceneCreator previous = RegisterSceneCreator(id, creator);
    if (previous != nullptr)
    {
        RegisterSceneCreator(id, previous);
    }
}
} // namespace

// Each id is handled on its own, so the order of the eight calls does not matter.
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
