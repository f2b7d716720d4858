// handmodels.h - model chunks written byte by byte from the chunk tables, not
// by the engine's writers, so that the readers are checked against the
// format itself: the quad geometry with its 200-byte struct, a light, a
// standalone atomic, and a one-frame one-atomic clump with optional lights,
// cameras and an embedded geometry. Offsets name the fields that tests
// damage.
#ifndef TESTS_ENGINE_WORLD_HANDMODELS_H
#define TESTS_ENGINE_WORLD_HANDMODELS_H

#include "support/streamtest.h"

// The quad: 4 vertices, 2 triangles (0, 1, 2) and (1, 3, 2) of one white
// material, format 0x1001C; with meshes, one triangle-list mesh.
Bytes HandGeometry(bool withMeshes);

// A light chunk: radius 10, colour (1, 0.5, 0), minus cosine -0.5.
Bytes HandLight(GeUInt32 kind, GeUInt32 flags);

// A standalone atomic chunk (flags 5) holding the quad with its meshes.
Bytes HandAtomic();

struct HandClump
{
    Bytes bytes;
    size_t countsAt;          // the clump struct's three counts
    size_t atomicFrameAt;     // the atomic's frame index, geometry index after it
    size_t numGeomsAt;        // the geometry list's count
    size_t memberFramesAt[2]; // the frame index before the first light and camera
};

// Clump, one frame (identity, flags 3), the quad with its meshes in the
// geometry list (or embedded in the atomic when the list is empty), one
// atomic (flags 5), then the lights (kinds 128, 129, ...) and cameras on
// frame 0.
HandClump HandBuiltClump(int numLights, int numCameras, bool embedGeometry);

#endif
