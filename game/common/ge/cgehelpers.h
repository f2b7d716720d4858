// cgehelpers.h - engine helpers that the game's code and its engine wrappers
// share: a model file's clump and a level file's world read whole, the empty
// world used when no level is named, a light made with its settings, and a
// texture put on an atomic.
#ifndef GAME_COMMON_GE_CGEHELPERS_H
#define GAME_COMMON_GE_CGEHELPERS_H

#include "getexture.h"
#include "world/baatomic.h"
#include "world/baclump.h"
#include "world/balight.h"
#include "world/baworld.h"

// The clump of a model file (the first clump chunk in it), or NULL. A file
// that cannot be read is told on standard error, in one line; so is one read
// with a texture chunk damaged inside it (that material is untextured).
GpClump *ReadClumpFile(const char *name);
// The world of a level file (the first world chunk in it), or NULL. A file
// that cannot be read is told on standard error: the match would otherwise
// play unlit and without ground, without a word; a damaged texture chunk is
// told as for a model. A file far larger than any level is refused unread.
GpWorld *ReadWorldFile(const char *fileName);
// An empty world from (-640, -640, -640) to (640, 640, 640).
GpWorld *CreateEmptyWorld();

// A light of the kind with its colour, radius, cone angle and flags, on
// `frame` when one is given; NULL when it cannot be made.
GpLight *CreateLightWith(GeInt32 kind, const GeRGBAReal &colour, GeReal radius, GeReal coneAngle, GeUInt32 flags,
                         GeFrame *frame);

// For GpClumpForAllAtomics: the texture goes on the last material of the
// atomic's geometry, if it has one.
GpAtomic *SetAtomicTextureCallBack(GpAtomic *atomic, void *texture);

#endif
