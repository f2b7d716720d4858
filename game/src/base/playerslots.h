// playerslots.h - what belongs to each of the four player slots: its colour
// (characters and butterflies opaque, owned tiles at alpha 100), the yaw
// of its side of the board, which its character and everything planted for
// it face, and where on that side its player can stand.
#ifndef GAME_SRC_PLAYERSLOTS_H
#define GAME_SRC_PLAYERSLOTS_H

#include "plcore/gecolor.h"

enum
{
    PLAYER_SLOTS = 4
};

// The slot's colour with the alpha; white for a slot outside 0..3.
GeRGBA PlayerColor(GeInt32 slot, GeUInt8 alpha);
// The slot's facing in degrees; 0 for a slot outside 0..3.
GeReal PlayerYaw(GeInt32 slot);

// The middle of the slot's side of a board of boardSize x boardSize tiles:
// one cell beyond the board's edge, 120 (boardSize + 1) / 2 from the centre
// (slot 0 on +z, 1 on -z, 2 on +x, 3 on -x). The match places the
// characters there.
void PlayerSideMiddle(GeInt32 slot, GeInt32 boardSize, GeReal *x, GeReal *z);
// Whether the slot's player can stand at (x, z): on its own side, from
// corner to corner where the side meets its neighbours' (as far from the
// middle as the side is from the centre), within half a step. A character
// walks only there, and a relayed position (299, 305) is taken only there;
// the test server checks the same. False for a slot outside 0..3.
bool PlayerCanStandAt(GeInt32 slot, GeInt32 boardSize, GeReal x, GeReal z);

#endif
