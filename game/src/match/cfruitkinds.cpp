// cfruitkinds.cpp - what each kind of fruit adds to the flight.
#include "match/cfruitkinds.h"

#include "audio/csoundmanager.h"
#include "effects/ceffect.h"
#include "match/ctreefolk.h"

namespace
{
// Trail periods passed to UpdateKind; the larger stone period gives the sparser smoke trail.
const GeReal kFruitTrail = 2.0f;
const GeReal kStoneTrail = 5.0f;
} // namespace

bool CFruitNormal::Init()
{
    // The base Init runs first, so the shadow is made before the kind adds its model and sound.
    CFruit::Init();
    InitKind("./Image/Clump/Fruit_Normal.dff", SOUND_FRUIT_FLY);
    return true;
}

bool CFruitNormal::Update()
{
    // Each kind keeps its own timer, starting at zero, so every fruit's trail counts from its
    // first step.
    return UpdateKind(&fTrailTimer, kFruitTrail, EFFECT_PILO);
}

bool CFruitTerminate::Init()
{
    CFruit::Init();
    InitKind("./Image/Clump/Fruit_Terminate.dff", SOUND_FRUIT_FLY);
    return true;
}

bool CFruitTerminate::Update()
{
    return UpdateKind(&fTrailTimer, kFruitTrail, EFFECT_TUMBO);
}

bool CFruitAbsorb::Init()
{
    CFruit::Init();
    InitKind("./Image/Clump/Fruit_Absorb.dff", SOUND_FRUIT_FLY);
    return true;
}

bool CFruitAbsorb::Update()
{
    return UpdateKind(&fTrailTimer, kFruitTrail, EFFECT_ABSORB);
}

bool CFruitStone::Init()
{
    CFruit::Init();
    InitKind("./Image/Clump/Fruit_Stone.dff", SOUND_STONE_FLY);
    return true;
}

bool CFruitStone::Update()
{
    return UpdateKind(&fTrailTimer, kStoneTrail, EFFECT_SMOKE);
}

// The caller owns the new fruit, and the launcher deletes it after Destroy; a null result for any
// other kind makes Throw drop the throw.
CFruit *CreateFruit(GeInt32 kind)
{
    switch (kind)
    {
    case FRUIT_NORMAL:
        return new CFruitNormal();
    case FRUIT_TERMINATE:
        return new CFruitTerminate();
    case FRUIT_ABSORB:
        return new CFruitAbsorb();
    case FRUIT_STONE:
        return new CFruitStone();
    default:
        return nullptr;
    }
}
