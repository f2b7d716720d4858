// playerslots.cpp - the slot tables: red, green, yellow, magenta; slot 0 on
// +z facing 180, slot 1 on -z facing 0, slot 2 on +x facing 270, slot 3 on
// -x facing 90.
#include "base/playerslots.h"

#include <cmath>

namespace
{
const GeUInt8 kColors[PLAYER_SLOTS][3] = {{255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {255, 0, 255}};
const GeReal kYaws[PLAYER_SLOTS] = {180.0f, 0.0f, 270.0f, 90.0f};
// The direction from the board's centre to each slot's side.
const GeReal kSides[PLAYER_SLOTS][2] = {{0.0f, 1.0f}, {0.0f, -1.0f}, {1.0f, 0.0f}, {-1.0f, 0.0f}};
const GeReal kCell = 120.0f;
// Walking moves a character by whole units: half of one keeps the float
// rounding of a walk off the edge of the side.
const GeReal kHalfStep = 0.5f;

GeReal SideDistance(GeInt32 boardSize) { return kCell * (GeReal)(boardSize + 1) / 2.0f; }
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

void PlayerSideMiddle(GeInt32 slot, GeInt32 boardSize, GeReal *x, GeReal *z)
{
    const bool known = slot >= 0 && slot < PLAYER_SLOTS;
    *x = known ? kSides[slot][0] * SideDistance(boardSize) : 0.0f;
    *z = known ? kSides[slot][1] * SideDistance(boardSize) : 0.0f;
}

bool PlayerCanStandAt(GeInt32 slot, GeInt32 boardSize, GeReal x, GeReal z)
{
    if (slot < 0 || slot >= PLAYER_SLOTS || !std::isfinite(x) || !std::isfinite(z))
    {
        return false;
    }
    const GeReal distance = SideDistance(boardSize);
    // Across the side (from the centre) and along it (from its middle).
    const GeReal across = x * kSides[slot][0] + z * kSides[slot][1];
    const GeReal along = x * kSides[slot][1] - z * kSides[slot][0];
    return std::fabs(across - distance) <= kHalfStep && std::fabs(along) <= distance + kHalfStep;
}
