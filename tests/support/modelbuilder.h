// modelbuilder.h - models built in code for the tests of the world layer and
// of everything that loads, instances or draws models: a cube, the game's
// recolourable quad, a morphing pair, and a clump of three frames whose
// three atomics share one geometry, with a point light, a spot light and a
// camera. Each comes back unlocked and ready to write with the engine's own
// writers. A describer turns a clump into text that two equal models share
// whatever the order of their lists, for round-trip checks.
//
//   GpClump *clump = BuildSceneClump();
//   std::string before = DescribeClump(clump);
//   ... write, read back into copy ...
//   EXPECT_EQ(before, DescribeClump(copy));
#ifndef TESTS_SUPPORT_MODELBUILDER_H
#define TESTS_SUPPORT_MODELBUILDER_H

#include <string>

#include "world/baclump.h"
#include "world/bageomet.h"

// The game's quad format: prelit colours, normals, one coordinate set.
constexpr GeUInt32 quadFormat = 0x10018;

// A unit cube around the origin: 8 vertices with outward normals and one
// coordinate set, 12 triangles of one red material, lit.
GpGeometry *BuildCube(void);
// A box of the half size around the origin, unlit: 12 triangles of their
// own vertices, each face prelit in its own shade of the colour.
GpGeometry *BuildShadedBox(GeReal halfSize, GeRGBA color);
// A quad of side 2 in the xy plane: 4 vertices, 2 triangles of one white
// material, format quadFormat, every prelit colour the given one.
GpGeometry *BuildQuad(GeRGBA color);
// One triangle with two morph targets, the second twice the first's size;
// spheres computed.
GpGeometry *BuildMorphPair(void);
// Root frame (moved), a child (moved and rotated) and a grandchild (scaled);
// one atomic on each, all sharing one cube; a point light on the child, a
// spot light on the grandchild and a camera on the root.
GpClump *BuildSceneClump(void);

// Geometry contents: counts, flags, colours, coordinates, triangles,
// targets with spheres, vertices and normals, materials' colours.
std::string DescribeGeometry(const GpGeometry *geometry);
// The hierarchy from the root (children in a canonical order), each frame's
// matrix and the atomics, lights and cameras on it, with how many atomics
// share each geometry.
std::string DescribeClump(GpClump *clump);

#endif
