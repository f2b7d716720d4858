// ccreditscene.cpp - the credit screen. The scene is its own full-screen
// picture: the picture's operations are called qualified, since the scene's
// Init, Release, Update and Render override them.
#include "screens/ccreditscene.h"

#include "audio/cmusicmanager.h"
#include "audio/csoundmanager.h"
#include "base/application.h"
#include "base/destroyanddelete.h"
#include "hud/interfacehit.h"
#include "platform/win32.h"
#include "screens/croomhelp.h"

namespace
{
const GeReal kDepth = 400.0f;
// The hot spot, a circle in interface space, and its caption beside it.
const GeReal kSpotX = -340.0f;
const GeReal kSpotY = -230.0f;
const GeReal kSpotRadius = 60.0f;
const GeReal kHelpX = -350.0f;
const GeReal kHelpY = -190.0f;
const int kEscapeKey = 1;
} // namespace

bool CCreditScene::Init()
{
    CBaseRender::Init();
    CBaseRender::CreateInterfaceSprite("Credit/Credit.png");
    CBaseRender::SetPosition(0.0f, 0.0f, kDepth);
    if (CMusicManager *music = CSingleton<CMusicManager>::GetInstance())
    {
        music->Play(MUSIC_CREDIT);
    }
    kHelp = new CRoomHelp();
    kHelp->Init();
    bHover = 0;
    return true;
}

void CCreditScene::Release()
{
    if (CMusicManager *music = CSingleton<CMusicManager>::GetInstance())
    {
        music->Stop(MUSIC_CREDIT);
    }
    CBaseRender::Destroy();
    DestroyAndDelete(kHelp);
}

// A held left button counts in every step: entering with it held on the
// hot spot returns to the title at once.
void CCreditScene::Step()
{
    CBaseRender::Update();
    kHelp->Update();
    kHelp->SetPosition(kHelpX, kHelpY, kDepth);
    bHover = 0;
    if (!PointerWithin(kSpotX, kSpotY, kSpotRadius))
    {
        return;
    }
    bHover = 1;
    if (PointerLeftDown())
    {
        PostSceneChange(SCENE_TITLE);
        if (CSoundManager *sounds = CSingleton<CSoundManager>::GetInstance())
        {
            sounds->Play(SOUND_TITLE_CLICK);
        }
    }
}

void CCreditScene::Render()
{
    CBaseRender::Render();
    if (bHover)
    {
        kHelp->Render();
    }
}

void CCreditScene::OnKey(int state, int key)
{
    if (state == KEY_PRESSED && key == kEscapeKey)
    {
        PostQuitMessage(0);
    }
}
