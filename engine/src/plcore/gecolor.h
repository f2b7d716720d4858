// gecolor.h - the engine's colours: 8-bit channels for rasters, materials and
// clears, real channels for lighting arithmetic, and the conversions between
// them. The colour module only counts its instances.
#ifndef GECOLOR_H
#define GECOLOR_H

#include "plcore/getypes.h"
#include "geengine.h"

struct GeRGBA
{
    GeUInt8 red;
    GeUInt8 green;
    GeUInt8 blue;
    GeUInt8 alpha;
};

// Channels nominally 0.0 to 1.0.
struct GeRGBAReal
{
    GeReal red;
    GeReal green;
    GeReal blue;
    GeReal alpha;
};

extern GeModuleInfo colorModule;

// Channel by channel, alpha included; result may be a source.
void GeRGBARealAdd(GeRGBAReal *result, const GeRGBAReal *source1, const GeRGBAReal *source2);
void GeRGBARealSub(GeRGBAReal *result, const GeRGBAReal *source1, const GeRGBAReal *source2);
void GeRGBARealScale(GeRGBAReal *result, const GeRGBAReal *source, GeReal scalar);

// channel x 255 + 0.5, truncated; no clamping, so out-of-range channels wrap.
void GeRGBAFromGeRGBAReal(GeRGBA *result, const GeRGBAReal *source);
// channel x (the GeReal nearest 1/255); converting back gives the same colour.
void GeRGBARealFromGeRGBA(GeRGBAReal *result, const GeRGBA *source);

// Module open and close, called as engine plugin constructor and destructor.
void *_geColorOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geColorClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
