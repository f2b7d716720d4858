// cturnmark.cpp - the turn mark's picture and bob.
#include "match/cturnmark.h"

#include <cmath>

bool CTurnMark::Init()
{
    CBaseRender::Init();
    CreateSprite("Effect/Turn.png");
    SetScale(0.3f);
    fBob = 0.0f;
    return true;
}

bool CTurnMark::Update()
{
    CBaseRender::Update();
    // fBob counts degrees, 6 a step, and is turned into radians for cosf; it keeps growing and
    // never wraps.
    fBob += 6.0f;
    GeV3d position;
    GetPosition(&position);
    SetPosition(position.x, position.y + cosf(fBob * 3.14f / 180.0f) * 7.0f, position.z);
    return true;
}
