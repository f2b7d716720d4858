// effectcount.h - how many effects of one type are alive in an effect
// manager, for the game tests that check which effects a step started.
#ifndef TESTS_SUPPORT_GAME_EFFECTCOUNT_H
#define TESTS_SUPPORT_GAME_EFFECTCOUNT_H

#include "effects/ceffect.h"

// None without a manager.
inline int CountEffectsOfType(const CEffectManager *effects, int type)
{
    int count = 0;
    for (int slot = 0; effects && slot < CEffectManager::MAX_EFFECTS; ++slot)
    {
        count += effects->GetEffect(slot) && effects->GetEffect(slot)->GetType() == type;
    }
    return count;
}

#endif
