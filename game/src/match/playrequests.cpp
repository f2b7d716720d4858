// playrequests.cpp - sound and effect requests through the managers.
#include "match/playrequests.h"

#include "audio/csoundmanager.h"
#include "effects/ceffect.h"

void PlaySoundEffect(int soundId)
{
    if (CSoundManager *sounds = CSingleton<CSoundManager>::GetInstance())
    {
        // Each call asks for the sound again, so a caller that asks every update step, as Walk
        // does, requests it every step.
        sounds->Play(soundId);
    }
}

void AddEffectAt(int effectType, const GeV3d &position)
{
    if (CEffectManager *effects = CSingleton<CEffectManager>::GetInstance())
    {
        // The manager is given the three coordinates by value and keeps no reference to the
        // caller's vector.
        effects->AddEffect(effectType, position.x, position.y, position.z);
    }
}
