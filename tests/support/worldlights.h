// worldlights.h - the end of a light that a test made with a frame of its
// own: out of its world (if in one), then destroyed with that frame.
#ifndef TESTS_SUPPORT_WORLDLIGHTS_H
#define TESTS_SUPPORT_WORLDLIGHTS_H

#include "world/balight.h"

void DestroyLightAndFrame(GpLight *light);

#endif
