// cengineplugins.h - the game's engine plugins in the order they are
// attached, each selected by a bit of the plugin mask.
#ifndef GAME_SRC_CENGINEPLUGINS_H
#define GAME_SRC_CENGINEPLUGINS_H

#include "plcore/getypes.h"

struct EnginePluginAttach
{
    GeUInt32 maskBit;
    const char *name;
    BOOL (*attach)(void);
};

extern const EnginePluginAttach kEnginePluginAttaches[];
extern const int kEnginePluginAttachCount;

#endif
