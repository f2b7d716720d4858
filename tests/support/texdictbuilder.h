// texdictbuilder.h - texture-dictionary chunks built byte by byte for the
// Direct3D 9 driver's native form, for the tests and benchmarks of what its
// reader does with dictionaries no writer makes: square mipmapped
// A8R8G8B8 textures whose every level holds nothing.
#ifndef TESTS_SUPPORT_TEXDICTBUILDER_H
#define TESTS_SUPPORT_TEXDICTBUILDER_H

#include <vector>

#include "geengine.h"

// A dictionary chunk (header included) of `textures` textures named big0,
// big1, ..., each side x side with every mip level, each level's byte count
// 0 and no bytes after it.
std::vector<GeUInt8> EmptyLevelDictionary(int textures, GeUInt32 side);

#endif
