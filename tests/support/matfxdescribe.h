// matfxdescribe.h - a material's effects as text, for the round-trip checks
// of the material-effects tests and fuzz target.
#ifndef TESTS_SUPPORT_MATFXDESCRIBE_H
#define TESTS_SUPPORT_MATFXDESCRIBE_H

#include <string>

#include "world/bamateri.h"

// Kind, slot types and every parameter that the extension data keeps
// (textures by name); "none" for a material without effects, which writes
// nothing.
std::string DescribeEffects(const GpMaterial *material);

#endif
