// ccreature.cpp - the creatures' models and their flight.
#include "match/ccreature.h"

#include <cmath>

namespace
{
const GeReal kRadius = 160.0f;
const GeReal kHeight = 140.0f;
const GeReal kBob = 30.0f;
} // namespace

bool CCreature::Init()
{
    CBaseRender::Init();
    // Shadow radius 25; the kinds load their model after this.
    CreateShadow(25.0f);
    return true;
}

bool CCreature::Update()
{
    return CBaseRender::Update();
}

void CCreature::InitKind(const char *model, const char *animation, GeReal scale)
{
    LoadAnimatedClump(model, 1);
    LoadAnimation(animation, 0);
    SetAnimation(0);
    SetScale(scale);
    // Angle and wave restart at 0, so every creature of a kind starts at the same point of its
    // circle and bob.
    fAngle = 0.0f;
    fWave = 0.0f;
}

void CCreature::Fly(bool wrapAngle)
{
    fWave += 4.0f;
    fAngle += 0.5f;
    if (wrapAngle && fAngle > 360.0f)
    {
        fAngle -= 360.0f;
    }
    SetYaw(fAngle + 90.0f);
    const GeReal angle = fAngle * 3.14f / 180.0f;
    const GeReal wave = fWave * 3.14f / 180.0f;
    // At angle 0 and wave 0 the creature is at (0, 170, 160); the wave's 4 degrees per step give
    // one bob per 90 steps, the angle's 0.5 about one circle per 720.
    SetPosition(sinf(angle) * kRadius, cosf(wave) * kBob + kHeight, cosf(angle) * kRadius);
}

bool CPigBat::Init()
{
    CCreature::Init();
    InitKind("./Image/Clump/PIGBAT.dff", "./Image/Animation/pig.anm", 3.0f);
    return true;
}

bool CPigBat::Update()
{
    CCreature::Update();
    Fly(true);
    return true;
}

bool CMiniDragon::Init()
{
    CCreature::Init();
    InitKind("./Image/Clump/MiniDragon.dff", "./Image/Animation/MiniDragon.anm", 0.5f);
    return true;
}

bool CMiniDragon::Update()
{
    CCreature::Update();
    Fly(false);
    return true;
}
