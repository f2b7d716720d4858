// playerslots.cpp - the slot tables: red, green, yellow, magenta; slot 0
// (on +z) facing 180, slot 1 (-z) facing 0, slot 2 (+x) facing 270, slot 3
// (-x) facing 90.
#include "base/playerslots.h"

namespace
{
const GeUInt8 kColors[PLAYER_SLOTS][3] = {{255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {255, 0, 255}};
const GeReal kYaws[PLAYER_SLOTS] = {180.0f, 0.0f, 270.0f, 90.0f};
} // namespace

GeRGBA PlayerColor(GeInt32 slot, GeUInt8 alpha)
{
    if (slot < 0 || slot >= PLAYER_SLOTS)
    {
        return GeRGBA{255, 255, 255, alpha};
    }
    return GeRGBA{kColors[slot][0], kColors[slot][1], kColors[slot][2], alpha};
}

GeReal PlayerYaw(GeInt32 slot)
{
    return slot >= 0 && slot < PLAYER_SLOTS ? kYaws[slot] : 0.0f;
}
