// playerslots.h - what belongs to each of the four player slots: its colour
// (characters and butterflies opaque, owned tiles at alpha 100) and the yaw
// of its side of the board, which its character and everything planted for
// it face. Where on that side its player stands: rules/boardsides.h.
#ifndef GAME_SRC_PLAYERSLOTS_H
#define GAME_SRC_PLAYERSLOTS_H

#include "plcore/gecolor.h"
#include "rules/boardsides.h"

enum
{
    PLAYER_SLOTS = BOARD_SIDES
};

// The slot's colour with the alpha; white for a slot outside 0..3.
GeRGBA PlayerColor(GeInt32 slot, GeUInt8 alpha);
// The slot's facing in degrees; 0 for a slot outside 0..3.
GeReal PlayerYaw(GeInt32 slot);

#endif
