// throwcheck.cpp - the games' ranges for a throw and its creature, and the
// sides of the board the players stand on.
#include "throwcheck.h"

#include <cmath>
#include <cstring>

namespace
{
// The largest value the games take for a field counted from 0.
const float kUnbounded = 3.4e38f;
// From the board's centre towards each player's side.
const float kSides[4][2] = {{0.0f, 1.0f}, {0.0f, -1.0f}, {1.0f, 0.0f}, {-1.0f, 0.0f}};

float FloatField(const Frame &frame, size_t field)
{
    const uint32_t bits = (uint32_t)frame.Int(field);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

bool Within(const Frame &frame, size_t field, float low, float high)
{
    const float value = FloatField(frame, field);
    return std::isfinite(value) && value >= low && value <= high;
}
} // namespace

bool ThrowIsSound(const Frame &thrown)
{
    return thrown.Int(0) >= 1 && thrown.Int(0) <= 4 && Within(thrown, 1, 0.0f, 100.0f) &&
           Within(thrown, 2, 0.0f, 90.0f) && Within(thrown, 3, -90.0f, 90.0f);
}

bool CreatureIsSound(const Frame &creature)
{
    return Within(creature, 0, 0.0f, kUnbounded) && Within(creature, 1, 0.0f, kUnbounded);
}

bool PlaceIsSound(const Frame &at, int player, int boardSize)
{
    const float x = FloatField(at, 0), z = FloatField(at, 1);
    if (player < 0 || player > 3 || !std::isfinite(x) || !std::isfinite(z))
        return false;
    const float distance = 120.0f * (float)(boardSize + 1) / 2.0f;
    const float across = x * kSides[player][0] + z * kSides[player][1];
    const float along = x * kSides[player][1] - z * kSides[player][0];
    return std::fabs(across - distance) <= 0.5f && std::fabs(along) <= distance + 0.5f;
}
