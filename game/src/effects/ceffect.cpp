// ceffect.cpp - the effect base (life and fading) and the effect manager's
// slots: add into the first free slot, step and delete finished effects in
// slot order, queue the rest for drawing.
#include "effects/ceffect.h"

#include <cstdio>

#include "effects/ceffecttypes.h"

namespace
{
const GeReal kLifePerStep = 0.25f;
const float kFadeScale = 2.55f; // widened to double where it is used
} // namespace

bool CEffect::Init()
{
    return CBaseRender::Init();
}

bool CEffect::Update()
{
    CBaseRender::Update();
    fLife -= kLifePerStep;
    return !(fLife < 0.0f);
}

int CEffect::Fade(double life, double fullLife)
{
    return (int)(life / fullLife * 100.0 * (double)kFadeScale);
}

void CEffect::SetAlpha(int alpha)
{
    GeRGBA colour;
    GetColor(&colour);
    colour.alpha = (GeUInt8)alpha;
    SetColor(colour);
}

void CEffect::SetChannels(int value, bool red, bool green, bool blue)
{
    GeRGBA colour;
    GetColor(&colour);
    if (red)
    {
        colour.red = (GeUInt8)value;
    }
    if (green)
    {
        colour.green = (GeUInt8)value;
    }
    if (blue)
    {
        colour.blue = (GeUInt8)value;
    }
    SetColor(colour);
}

CEffectManager::CEffectManager() : kEffect{}
{
}

CEffectManager::~CEffectManager()
{
    DestroyAll();
}

void CEffectManager::AddEffect(int type, GeReal x, GeReal y, GeReal z)
{
    int slot = 0;
    while (slot < MAX_EFFECTS && kEffect[slot] != nullptr)
    {
        ++slot;
    }
    if (slot == MAX_EFFECTS)
    {
        return;
    }
    CEffect *effect = CreateEffect(type);
    if (effect == nullptr)
    {
        fprintf(stderr, "PiloTumbo: effect type %d refused: the types are 1 to 29\n", type);
        return;
    }
    kEffect[slot] = effect;
    effect->SetType(type);
    effect->SetPosition(x, y, z);
    effect->Init();
}

// An effect added during the pass into a later slot gets its first step in
// this same pass.
void CEffectManager::Update()
{
    for (CEffect *&effect : kEffect)
    {
        if (effect && !effect->Update())
        {
            effect->Destroy();
            delete effect;
            effect = nullptr;
        }
    }
}

void CEffectManager::Render()
{
    for (CEffect *effect : kEffect)
    {
        if (effect)
        {
            effect->Render();
        }
    }
}

void CEffectManager::DestroyAll()
{
    for (CEffect *&effect : kEffect)
    {
        if (effect)
        {
            effect->Destroy();
            delete effect;
            effect = nullptr;
        }
    }
}

int CEffectManager::GetCount() const
{
    int count = 0;
    for (CEffect *effect : kEffect)
    {
        count += effect != nullptr;
    }
    return count;
}
