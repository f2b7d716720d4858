// clogoscene.cpp - the logo screen. The scene is its own full-screen
// picture: the picture's operations are called qualified, since the scene's
// Init, Release, Update and Render override them.
#include "screens/clogoscene.h"

#include "audio/csoundmanager.h"
#include "base/application.h"

namespace
{
const float kFadeEnd = 20.0f;
const int kLogoSound = 14;
} // namespace

bool CLogoScene::Init()
{
    CBaseRender::Init();
    CBaseRender::CreateInterfaceSprite("Logo/Logo.png");
    CBaseRender::SetPosition(0.0f, 0.0f, 400.0f);
    fFade = 0.0f;
    if (CSoundManager *sounds = CSingleton<CSoundManager>::GetInstance())
    {
        sounds->Play(kLogoSound);
    }
    return true;
}

void CLogoScene::Release()
{
    CBaseRender::Destroy();
}

// fFade summed in single precision passes 20 at the 200th step.
void CLogoScene::Step()
{
    CBaseRender::Update();
    fFade += 0.1f;
    GeRGBA color;
    CBaseRender::GetColor(&color);
    color.alpha = (GeUInt8)(int)(fFade / kFadeEnd * 100.0f * 2.55);
    CBaseRender::SetColor(color);
    if (fFade > kFadeEnd)
    {
        fFade = kFadeEnd;
        PostSceneChange(SCENE_OPENING);
    }
}

void CLogoScene::Render()
{
    CBaseRender::Render();
}

void CLogoScene::OnMouse(int, int, int, DWORD buttons)
{
    if (buttons & 0x80)
    {
        PostSceneChange(SCENE_OPENING);
    }
}
