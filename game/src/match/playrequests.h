// playrequests.h - how the play objects ask for a sound effect or an effect
// by number; nothing happens when the manager does not exist.
#ifndef GAME_SRC_PLAYREQUESTS_H
#define GAME_SRC_PLAYREQUESTS_H

#include "plcore/gevector.h"

void PlaySoundEffect(int soundId);
void AddEffectAt(int effectType, const GeV3d &position);

#endif
