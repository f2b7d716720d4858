// copeningscene.cpp - the opening screen. The scene is its own full-screen
// picture, rebuilt from "Opening/<n>.png" on the same object at each change.
#include "screens/copeningscene.h"

#include <cstdio>

#include "audio/cmusicmanager.h"
#include "base/application.h"

namespace
{
const int kLastPicture = 12;
// From this picture on, each stays 20 instead of 1 (counted in steps of 0.1).
const int kLongPicture = 10;
const float kShortDuration = 1.0f;
const float kLongDuration = 20.0f;
const int kOpeningMusic = 6;
} // namespace

bool COpeningScene::Init()
{
    CBaseRender::Init();
    iPicture = 1;
    fTimer = 0.0f;
    fDuration = kShortDuration;
    ShowPicture();
    if (CMusicManager *music = CSingleton<CMusicManager>::GetInstance())
    {
        music->Play(kOpeningMusic);
    }
    return true;
}

void COpeningScene::Release()
{
    if (CMusicManager *music = CSingleton<CMusicManager>::GetInstance())
    {
        music->Stop(kOpeningMusic);
    }
    CBaseRender::Destroy();
}

// Summed in single precision, fTimer passes 1.0 at the 10th step and 20.0 at
// the 200th.
void COpeningScene::Step()
{
    CBaseRender::Update();
    fTimer += 0.1f;
    if (!(fTimer > fDuration))
    {
        return;
    }
    fTimer = 0.0f;
    iPicture++;
    if (iPicture >= kLongPicture)
    {
        fDuration = kLongDuration;
    }
    if (iPicture <= kLastPicture)
    {
        CBaseRender::Destroy();
        ShowPicture();
    }
    else
    {
        PostSceneChange(SCENE_TITLE);
    }
}

void COpeningScene::Render()
{
    CBaseRender::Render();
}

void COpeningScene::OnMouse(int, int, int, DWORD buttons)
{
    if (buttons & 0x80)
    {
        PostSceneChange(SCENE_TITLE);
    }
}

void COpeningScene::ShowPicture()
{
    char name[32];
    std::snprintf(name, sizeof name, "Opening/%d.png", iPicture);
    CBaseRender::CreateInterfaceSprite(name);
    CBaseRender::SetPosition(0.0f, 0.0f, 400.0f);
}
