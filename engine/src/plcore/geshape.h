// geshape.h - small geometric value types shared across the engine: the
// sphere (bounding spheres, frustum tests), the plane (frustum planes) and
// the line (intersection tests).
#ifndef GESHAPE_H
#define GESHAPE_H

#include "plcore/getypes.h"
#include "plcore/gevector.h"

struct GeSphere
{
    GeV3d center;
    GeReal radius;
};

// A point p lies beyond the plane when normal . p - distance > 0.
struct GePlane
{
    GeV3d normal;
    GeReal distance;
};

struct GeLine
{
    GeV3d start;
    GeV3d end;
};

#endif
