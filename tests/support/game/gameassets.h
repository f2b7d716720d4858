// gameassets.h - small game data written by code while an engine is
// started, for the game's tests and benchmarks: pictures, a static model on
// a one-node skeleton, a two-bone skinned bar and the animation that bends
// it. Each returns true when the file was written.
#ifndef TESTS_SUPPORT_GAME_GAMEASSETS_H
#define TESTS_SUPPORT_GAME_GAMEASSETS_H

#include <string>

#include "plcore/gecolor.h"

struct GpClump;

// The clump written to the file.
bool WriteClumpFile(GpClump *clump, const std::string &path);

// An opaque border of the colour around a lighter inside, with a dark mark
// in the upper-left quarter so that a mirrored picture shows.
bool WriteMarkedPicture(const std::string &path, int width, int height, GeRGBA colour);
// A root frame with a child carrying a shaded box of the half size (prelit,
// so that it shows without lights), on a one-node animation hierarchy.
bool WriteBoxModel(const std::string &path, GeReal halfSize, GeRGBA colour);
// A bar standing on its root along +y, 6 units thick: a lower block of
// 12 units on bone 0 and an upper block on bone 1, red below and blue
// above, with a two-node hierarchy on the root's child frame.
bool WriteBarModel(const std::string &path);
// For the bar: straight at time 0, the upper bone turned 90 degrees about
// z at time 1; numNodes 1 writes it for the lower bone alone (an animation
// for another skeleton).
bool WriteBendAnimation(const std::string &path, int numNodes = 2);

#endif
