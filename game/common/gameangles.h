// gameangles.h - the game's pi and its conversions between degrees and
// radians. The game has always turned its angles with pi rounded to 3.14;
// every place that turns one takes it from here, so that they all agree.
#ifndef GAME_COMMON_GAMEANGLES_H
#define GAME_COMMON_GAMEANGLES_H

#include "plcore/getypes.h"

constexpr GeReal kGamePi = 3.14f;

inline GeReal DegreesToRadians(GeReal degrees)
{
    return degrees * kGamePi / 180.0f;
}

inline GeReal RadiansToDegrees(GeReal radians)
{
    return radians * 180.0f / kGamePi;
}

#endif
