// boardsides.cpp - the sides' directions from the board's centre and the
// walk's arithmetic.
#include "rules/boardsides.h"

#include <cmath>

namespace
{
// The direction from the board's centre to each slot's side.
const float kSides[BOARD_SIDES][2] = {{0.0f, 1.0f}, {0.0f, -1.0f}, {1.0f, 0.0f}, {-1.0f, 0.0f}};
const float kCell = 120.0f;
// A walk moves a character by whole steps: half of one keeps the float
// rounding of a walk off the edge of what it may reach.
const float kHalfStep = 0.5f * kWalkStepLength;

float SideDistance(int boardSize) { return kCell * (float)(boardSize + 1) / 2.0f; }
bool IsSlot(int slot) { return slot >= 0 && slot < BOARD_SIDES; }
} // namespace

void SideMiddle(int slot, int boardSize, float *x, float *z)
{
    *x = IsSlot(slot) ? kSides[slot][0] * SideDistance(boardSize) : 0.0f;
    *z = IsSlot(slot) ? kSides[slot][1] * SideDistance(boardSize) : 0.0f;
}

bool CanStandOnSide(int slot, int boardSize, float x, float z)
{
    if (!IsSlot(slot) || !std::isfinite(x) || !std::isfinite(z))
        return false;
    const float distance = SideDistance(boardSize);
    // Across the side (from the centre) and along it (from its middle).
    const float across = x * kSides[slot][0] + z * kSides[slot][1];
    const float along = x * kSides[slot][1] - z * kSides[slot][0];
    return std::fabs(across - distance) <= kHalfStep && std::fabs(along) <= distance + kHalfStep;
}

float WalkReach(float allowance)
{
    const float steps = std::ceil(allowance / kWalkStepCost) - 1.0f;
    return steps > 0.0f ? steps * kWalkStepLength : 0.0f;
}

bool WithinReach(float fromX, float fromZ, float x, float z, float reach)
{
    const float dx = x - fromX, dz = z - fromZ;
    return std::isfinite(dx) && std::isfinite(dz) && std::sqrt(dx * dx + dz * dz) <= reach + kHalfStep;
}
