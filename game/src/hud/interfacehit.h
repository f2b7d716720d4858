// interfacehit.h - the mouse pointer in interface space, where the screens'
// round buttons lie: a picture at (x, y) lies under the client pixel
// (400 - x, 300 - y) of the 800 x 600 client area (x grows to the left of
// the screen and y upwards).
#ifndef GAME_SRC_INTERFACEHIT_H
#define GAME_SRC_INTERFACEHIT_H

#include "plcore/getypes.h"

// True when the pointer lies closer than radius to the interface point
// (x, y). Without a mouse cursor the pointer stands at client pixel (0, 0).
bool PointerWithin(GeReal x, GeReal y, GeReal radius);
// The mouse cursor's left-down flag of this update step.
bool PointerLeftDown();

#endif
