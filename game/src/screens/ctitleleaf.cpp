// ctitleleaf.cpp - a title button's falling leaf.
#include "screens/ctitleleaf.h"

#include <cmath>

#include "common/gamerand.h"

namespace
{
const float kFallSteps = 150.0f;
const float kPhaseStep = 4.0f;
const float kSway = 15.0f;
} // namespace

bool CTitleLeaf::Init()
{
    CBaseRender::Init();
    fTime = 0.0f;
    fSpeed = (float)((GameRand() % 20) * 0.1 + 1.0);
    fPhase = (float)(GameRand() % 360 - 180);
    return true;
}

// The offsets are taken from the leaf's place on the button, which the
// button sets anew every step: the drop grows with the time fallen.
bool CTitleLeaf::Update()
{
    CBaseRender::Update();
    if (bFall != 1)
    {
        return true;
    }
    fPhase += kPhaseStep;
    fTime += 1.0f;
    if (fTime <= kFallSteps)
    {
        GeV3d at;
        GetPosition(&at);
        at.x += kSway * (float)std::cos(fPhase * 3.14 / 180.0);
        at.y -= fTime * fSpeed;
        SetPosition(at.x, at.y, at.z);
        GeRGBA color;
        GetColor(&color);
        color.alpha = (GeUInt8)(int)((kFallSteps - fTime) / kFallSteps * 100.0f * 2.55);
        SetColor(color);
    }
    else
    {
        // Faded out: the alpha stays 0.
        fTime = kFallSteps;
    }
    return true;
}
