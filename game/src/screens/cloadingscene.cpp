// cloadingscene.cpp - the loading screen. The scene is its own full-screen
// picture: the picture's operations are called qualified, since the scene's
// Init, Release, Update and Render override them.
#include "screens/cloadingscene.h"

#include "base/application.h"
#include "render/cclumpcache.h"
#include "render/ctexturecache.h"
#include "render/cworld.h"

namespace
{
// Loading runs inside the 10th update step, so the loading picture has already been updated in the
// nine steps before the reading blocks.
const int kLoadStep = 10;

// The match's files in reading order: a model (true) or a texture (false).
struct LoadItem
{
    // Chooses the cache: true goes to the model cache, false to the texture cache with no mask.
    bool model;
    const char *name;
};

// Read top to bottom in one step; a name already in its cache is found there rather than read
// again, so the order only decides which file is read first.
const LoadItem kLoadList[] = {
    {true, "./Image/Clump/Stone.dff"},
    {true, "./Image/Clump/Nam_tree01.dff"},
    {true, "./Image/Clump/Nam_tree02.dff"},
    {true, "./Image/Clump/Present_Tree01.dff"},
    {true, "./Image/Clump/Present_Tree02.dff"},
    {true, "./Image/Clump/Present_Tree03.dff"},
    {true, "./Image/Clump/Present_Tree04.dff"},
    {true, "./Image/Clump/SpecialTreeFolk.dff"},
    {true, "./Image/Clump/Fruit_Absorb.dff"},
    {true, "./Image/Clump/Fruit_Normal.dff"},
    {true, "./Image/Clump/Fruit_Stone.dff"},
    {true, "./Image/Clump/Fruit_Terminate.dff"},
    {false, "InterFace/MoveGage_Foot.png"},
    {false, "InterFace/MoveGage.png"},
    {false, "InterFace/InterFace_OutLine.png"},
    {false, "InterFace/TimeGage.png"},
    {false, "InterFace/Wind.png"},
    {false, "InterFace/AngleX.png"},
    {false, "InterFace/Select_AngleX.png"},
    {false, "InterFace/AngleY.png"},
    {false, "InterFace/MiniMap.png"},
    {false, "InterFace/Power_One.png"},
    {false, "Fruit/FruitSelect.png"},
    {false, "Fruit/WorldTimer.png"},
    {false, "Fruit/WorldTimer_Needle.png"},
    {true, "./Image/Clump/MiniDragon.dff"},
    {true, "./Image/Clump/PIGBAT.dff"},
    {false, "Effect/ButterFly0.png"},
    {false, "Effect/ButterFly1.png"},
    {true, "./Image/Clump/TreeFolk0.dff"},
    {true, "./Image/Clump/TreeFolk1.dff"},
    {true, "./Image/Clump/TreeFolk2.dff"},
    {true, "./Image/Clump/TreeFolk3.dff"},
    {false, "Effect/Turn.png"},
    {false, "Effect/Absorb.png"},
    {false, "Effect/Grow_Light.png"},
    {false, "Decision/Nice.png"},
    {false, "Decision/Shit.png"},
    {false, "Decision/TimeOver.png"},
    {false, "Effect/Fruit_Terminate.png"},
    {false, "Effect/Grow_Smoke.png"},
    {false, "Effect/tumboeffect.png"},
    {false, "Effect/tumboeffect2.png"},
    {false, "Effect/Indecate_FruitCollision.png"},
    {false, "Effect/Smoke.png"},
    {false, "Effect/piloeffet.png"},
    {false, "Effect/piloeffet2.png"},
    {false, "Decision/BingGo.png"},
};
// The level is read after every model and texture, by the world holder that keeps it for the whole
// run.
const char kLevel[] = "./Image/World/World.bsp";
} // namespace

bool CLoadingScene::Init()
{
    CBaseRender::Init();
    CBaseRender::CreateInterfaceSprite("Loading/Loading.png");
    CBaseRender::SetPosition(0.0f, 0.0f, 400.0f);
    // Both are reset so that every entry to this screen counts its steps from 0 again and reloads;
    // files already cached are only looked up.
    iStep = 0;
    bLoaded = 0;
    return true;
}

void CLoadingScene::Release()
{
    CBaseRender::Destroy();
}

void CLoadingScene::Step()
{
    CBaseRender::Update();
    iStep++;
    // Equality, not a comparison, so the reading happens only once while iStep keeps rising on
    // later steps.
    if (iStep == kLoadStep)
    {
        LoadMatchData();
        bLoaded = 1;
    }
    if (bLoaded)
    {
        // The match is requested in the same step as the reading and again on each step after it
        // until the scene changes.
        PostSceneChange(SCENE_MATCH);
    }
}

void CLoadingScene::Render()
{
    CBaseRender::Render();
}

void CLoadingScene::LoadMatchData()
{
    CClumpCache *models = CSingleton<CClumpCache>::GetInstance();
    CTextureCache *textures = CSingleton<CTextureCache>::GetInstance();
    for (const LoadItem &item : kLoadList)
    {
        // A missing cache skips its items; the else-if tests the flag again so a model is never
        // handed to the texture cache.
        if (item.model && models)
        {
            models->FindOrLoad(item.name);
        }
        else if (!item.model && textures)
        {
            // No mask name is given, and the texture cache keys on the name alone.
            textures->FindOrLoad(item.name, nullptr);
        }
    }
    // Without a world holder the level is not read, and the match is still started.
    if (CWorld *world = CSingleton<CWorld>::GetInstance())
    {
        world->LoadWorld(kLevel);
    }
}
