// throwcheck.cpp - the games' ranges for a throw and its creature.
#include "throwcheck.h"

#include <cmath>

namespace
{
// The largest value the games take for a field counted from 0.
const float kUnbounded = 3.4e38f;

bool Within(const Frame &frame, size_t field, float low, float high)
{
    const float value = frame.Float(field);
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
