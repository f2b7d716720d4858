// ceffectworld.cpp - the effects drawn in the world: trails, puffs, flashes,
// the landing mark, the growing light and the terminate spiral. Every
// random number is drawn in the order the types have always drawn them,
// so that network clients stay in step.
#include <cmath>

#include "audio/csoundmanager.h"
#include "common/gameangles.h"
#include "common/gamerand.h"
#include "effects/ceffecttypes.h"
#include "render/ctexturecache.h"

namespace
{
// The flap timer gains 0.6 per step and flips the frame once it is above 5. Starting from 0, that
// is on the 9th step (5.4).
const GeReal kFlapStep = 0.6f;
const GeReal kFlapLimit = 5.0f;
// With the strict > test, the limit itself does not trigger. With a 0.1 step this gives a spawn on
// every fourth step.
const GeReal kSpawnStep = 0.1f;
const GeReal kSpawnLimit = 0.3f;

// Adds the velocity to the position once per call, so the velocity is in units per step.
void Drift(CBaseRender *effect, const GeV3d &velocity)
{
    GeV3d position;
    effect->GetPosition(&position);
    effect->SetPosition(position.x + velocity.x, position.y + velocity.y, position.z + velocity.z);
}

void Grow(CBaseRender *effect, double factor)
{
    effect->SetScale((GeReal)(effect->GetScale() * factor));
}

void SetHeight(CBaseRender *effect, GeReal y)
{
    GeV3d position;
    effect->GetPosition(&position);
    effect->SetPosition(position.x, y, position.z);
}

// If no effect manager instance exists, nothing is spawned.
void AddEffectAt(int type, GeReal x, GeReal y, GeReal z)
{
    if (CEffectManager *manager = CSingleton<CEffectManager>::GetInstance())
    {
        manager->AddEffect(type, x, y, z);
    }
}
} // namespace

bool CSmokeEffect::Init()
{
    CEffect::Init();
    CreateSprite("Effect/Smoke.png");
    fLife = 40.0f;
    SetScale(0.2f);
    return true;
}

bool CSmokeEffect::Update()
{
    SetRoll(GetRoll() + 2.0f);
    // The fade's full life of 40 matches the life set in Init; change both together.
    SetAlpha(Fade(fLife, 40.0));
    return CEffect::Update();
}

// (s, 0, 0) turned a degrees about y, then b degrees about x.
void CDriftEffect::StartDrift(int speedRange, double speedFactor)
{
    int a = GameRand() % 360;
    int b = GameRand() % 360;
    GeReal speed = (GeReal)((GameRand() % speedRange) * speedFactor);
    static const GeV3d yAxis = {0.0f, 1.0f, 0.0f};
    static const GeV3d xAxis = {1.0f, 0.0f, 0.0f};
    GeMatrix turn;
    // The y turn replaces the matrix and the x turn is concatenated after it, so the order of
    // these two calls decides the direction.
    GeMatrixRotate(&turn, &yAxis, (GeReal)a, geCOMBINEREPLACE);
    GeMatrixRotate(&turn, &xAxis, (GeReal)b, geCOMBINEPOSTCONCAT);
    const GeV3d start = {speed, 0.0f, 0.0f};
    GeV3dTransformVector(&vVelocity, &start, &turn);
}

bool CAbsorbEffect::Init()
{
    CEffect::Init();
    CreateSprite("Effect/Absorb.png");
    fLife = 30.0f;
    SetScale(0.2f);
    StartDrift(100, 0.005);
    // The roll draw comes after the three drift draws.
    SetRoll((GeReal)(GameRand() % 360));
    return true;
}

bool CAbsorbEffect::Update()
{
    Drift(this, vVelocity);
    SetRoll(GetRoll() + 4.0f);
    SetAlpha(Fade(fLife, 30.0));
    return CEffect::Update();
}

bool CPiloEffect::InitTrail(const char *first, const char *second)
{
    CEffect::Init();
    // The picture draw comes before the drift and roll draws; an odd draw picks the second
    // picture.
    CreateSprite(GameRand() % 2 != 0 ? second : first);
    fLife = 30.0f;
    SetScale(0.2f);
    StartDrift(100, 0.007);
    SetRoll((GeReal)(GameRand() % 360));
    return true;
}

bool CPiloEffect::Init()
{
    return InitTrail("Effect/piloeffet.png", "Effect/piloeffet2.png");
}

bool CPiloEffect::Update()
{
    Drift(this, vVelocity);
    SetAlpha(Fade(fLife, 30.0));
    return CEffect::Update();
}

bool CTumboEffect::Init()
{
    return InitTrail("Effect/tumboeffect.png", "Effect/tumboeffect2.png");
}

bool CGrowSmokeEffect::Init()
{
    CEffect::Init();
    CreateSprite("Effect/Grow_Smoke.png");
    fLife = 40.0f;
    SetScale(0.3f);
    // A range of 200 with a factor of 0.01 gives speeds from 0 to 1.99 per step, faster than the
    // trails.
    StartDrift(200, 0.01);
    return true;
}

bool CGrowSmokeEffect::Update()
{
    Drift(this, vVelocity);
    SetRoll(GetRoll() + 2.0f);
    // One fade value feeds both the alpha and the channel call.
    int fade = Fade(fLife, 40.0);
    SetAlpha(fade);
    SetChannels(fade, true, false, true);
    return CEffect::Update();
}

bool CFlapEffect::LoadFrames(const char *first, const char *second)
{
    CTextureCache *cache = CSingleton<CTextureCache>::GetInstance();
    // When there is no texture cache both frames are null. Flap would then apply null textures.
    kTexture[0] = cache ? cache->FindOrLoad(first, nullptr) : nullptr;
    kTexture[1] = cache ? cache->FindOrLoad(second, nullptr) : nullptr;
    // Frame 0 matches the picture that Init created, so the first flip shows the second picture.
    iFrame = 0;
    return true;
}

void CFlapEffect::Flap()
{
    fFlapTimer += kFlapStep;
    if (!(fFlapTimer > kFlapLimit))
    {
        return;
    }
    fFlapTimer = 0.0f;
    // The frame index toggles even without a clump, so the next flip still alternates correctly.
    iFrame = iFrame == 0 ? 1 : 0;
    if (GetClump())
    {
        GpClumpForAllAtomics(GetClump(), SetAtomicTextureCallBack, kTexture[iFrame]);
    }
}

bool CButterFlyEffect::Init()
{
    CEffect::Init();
    CreateSprite("Effect/ButterFly0.png");
    fLife = 40.0f;
    SetScale(0.2f);
    SetColor(GeRGBA{255, 255, 0, 255});
    LoadFrames("Effect/ButterFly0.png", "Effect/ButterFly1.png");
    // The starting timer ranges from 0 to 4.9, so butterflies flip out of phase. The draws go
    // timer, then x, y and z.
    fFlapTimer = (GeReal)((GameRand() % 50) * 0.1);
    GeV3d position;
    GetPosition(&position);
    // GameRand() % 15 - 7 offsets each axis by -7..7.
    position.x += (GeReal)(GameRand() % 15 - 7);
    position.y += (GeReal)(GameRand() % 15 - 7);
    position.z += (GeReal)(GameRand() % 15 - 7);
    SetPosition(position.x, position.y, position.z);
    return true;
}

bool CButterFlyEffect::Update()
{
    Grow(this, 1.005);
    SetAlpha(Fade(fLife, 40.0));
    Flap();
    return CEffect::Update();
}

bool CFruitTerminateEffect::Init()
{
    CEffect::Init();
    CreateSprite("Effect/Fruit_Terminate0.png");
    fLife = 30.0f;
    SetScale(0.5f);
    LoadFrames("Effect/Fruit_Terminate0.png", "Effect/Fruit_Terminate1.png");
    fFlapTimer = 0.0f;
    if (CSoundManager *sounds = CSingleton<CSoundManager>::GetInstance())
    {
        // Stopping first means a new hit restarts the sound.
        sounds->Stop(SOUND_FRUIT_TERMINATE);
        sounds->Play(SOUND_FRUIT_TERMINATE);
    }
    return true;
}

bool CFruitTerminateEffect::Update()
{
    Grow(this, 1.003);
    SetAlpha(Fade(fLife, 30.0));
    Flap();
    return CEffect::Update();
}

bool CFruitCollisionEffect::Init()
{
    CEffect::Init();
    CreateSizedSprite(5.0f, "Effect/Indecate_FruitCollision.png");
    fLife = 30.0f;
    SetScale(1.0f);
    return true;
}

bool CFruitCollisionEffect::Update()
{
    // The height is pinned to 4 on every step, whatever position the mark was given.
    SetHeight(this, 4.0f);
    Grow(this, 1.02);
    // With the life offset by 30 against a full life of 60, the starting life of 30 gives Fade 60
    // of 60.
    SetAlpha(Fade((double)fLife + 30.0, 60.0));
    return CEffect::Update();
}

bool CGrowLightEffect::Init()
{
    CEffect::Init();
    CreateSprite("Effect/Grow_Light.png");
    fLife = 30.0f;
    SetScale(0.5f);
    fTimer = 0.0f;
    return true;
}

bool CGrowLightEffect::Update()
{
    SetHeight(this, 30.0f);
    fTimer += kSpawnStep;
    Grow(this, 1.01);
    SetAlpha(Fade((double)fLife + 10.0, 40.0));
    SetChannels(Fade(fLife, 30.0), true, false, true);
    if (fTimer > kSpawnLimit)
    {
        fTimer = 0.0f;
        GeV3d position;
        GetPosition(&position);
        // The puff spawns at the light's current position, which is already at height 30.
        AddEffectAt(EFFECT_GROW_SMOKE, position.x, position.y, position.z);
    }
    return CEffect::Update();
}

bool CAbsorbGrowEffect::Init()
{
    CEffect::Init();
    CreateSprite("Effect/Grow_Light.png");
    fLife = 30.0f;
    SetScale(0.9f);
    return true;
}

bool CAbsorbGrowEffect::Update()
{
    SetHeight(this, 30.0f);
    Grow(this, 1.01);
    SetAlpha(Fade((double)fLife + 30.0, 60.0));
    SetChannels(Fade(fLife, 30.0), false, true, false);
    return CEffect::Update();
}

bool CTerminateSpiralEffect::Init()
{
    CEffect::Init();
    fLife = 40.0f;
    fTimer = 0.0f;
    fAngle = 0.0f;
    return true;
}

bool CTerminateSpiralEffect::Update()
{
    // This effect has no sprite and only spawns. Each spawn turns another 30 degrees on a radius
    // of 40 and rises 20 plus a tenth of the angle. The first spawn, at 30 degrees, is offset by
    // (20, 23, 34.6).
    fTimer += kSpawnStep;
    if (fTimer > kSpawnLimit)
    {
        fAngle += 30.0f;
        fTimer = 0.0f;
        GeReal radians = DegreesToRadians(fAngle);
        GeV3d position;
        GetPosition(&position);
        AddEffectAt(EFFECT_FRUIT_TERMINATE, position.x + 40.0f * std::sin(radians),
                    position.y + 20.0f + fAngle * 0.1f, position.z + 40.0f * std::cos(radians));
    }
    return CEffect::Update();
}
