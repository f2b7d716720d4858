// cbutterfly.cpp - a butterfly's random start, bob and wing flap.
#include "match/cbutterfly.h"

#include <cmath>
#include <cstdlib>

#include "render/ctexturecache.h"

namespace
{
// The two wing pictures; the frame index 0 or 1 picks one.
const char *const kWings[2] = {"Effect/ButterFly0.png", "Effect/ButterFly1.png"};
} // namespace

CButterFly::CButterFly() : fAngle(0.0f), kTexture{nullptr, nullptr}, iFrame(0), fFlapTimer(0.0f), fSpeed(0.0f)
{
}

bool CButterFly::Init()
{
    CBaseRender::Init();
    CreateSprite(kWings[0]);
    SetScale(0.4f);
    // Phase -180..179 degrees, flap timer 0..4.9 and speed 6.0..9.6 degrees per step are drawn
    // apart, so the butterflies start out of step.
    fAngle = (GeReal)(rand() % 360 - 180);
    CTextureCache *textures = CSingleton<CTextureCache>::GetInstance();
    for (int i = 0; i < 2; ++i)
    {
        // Both textures are looked up once here so the flap only swaps them; without a cache both
        // stay null.
        kTexture[i] = textures ? textures->FindOrLoad(kWings[i], nullptr) : nullptr;
    }
    iFrame = 0;
    fFlapTimer = (GeReal)(rand() % 50) * 0.1f;
    fSpeed = (GeReal)(rand() % 10) * 0.4f + 6.0f;
    return true;
}

bool CButterFly::Update()
{
    CBaseRender::Update();
    GeRGBA color;
    GetColor(&color);
    // Alpha is forced to 180 every step, whatever colour the character set.
    color.alpha = 180;
    SetColor(color);
    fAngle += fSpeed;
    if (fAngle > 360.0f)
    {
        fAngle -= 360.0f;
    }
    GeV3d position;
    GetPosition(&position);
    // The one motion kept in double precision, as the bob always was.
    position.y = (GeReal)(position.y + cos(fAngle * 3.14 / 180.0) * 3.0);
    SetPosition(position.x, position.y, position.z);
    // From 0 the timer passes 5 after nine steps (5.4), so the wings swap every ninth step.
    fFlapTimer += 0.6f;
    if (fFlapTimer > 5.0f)
    {
        fFlapTimer = 0.0f;
        iFrame = 1 - iFrame;
        if (GetClump())
        {
            GpClumpForAllAtomics(GetClump(), SetAtomicTextureCallBack, kTexture[iFrame]);
        }
    }
    return true;
}
