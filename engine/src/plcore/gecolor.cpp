// gecolor.cpp - colour arithmetic on real channels and the conversions between
// 8-bit and real colours.
#include "plcore/gecolor.h"

#include <cmath>

#include "plcore/gedebug.h"

GeModuleInfo colorModule;

// The GeReal nearest 1/255 (bits 0x3B808081): a multiplication, not a division.
#define BYTETOREAL ((GeReal)0.003921569)

static GeUInt8 ChannelFromReal(GeReal channel);

void GeRGBARealAdd(GeRGBAReal *result, const GeRGBAReal *source1, const GeRGBAReal *source2)
{
    GEASSERT(colorModule.numInstances);
    GECHECK(result, );
    GECHECK(source1, );
    GECHECK(source2, );
    result->red = source1->red + source2->red;
    result->green = source1->green + source2->green;
    result->blue = source1->blue + source2->blue;
    result->alpha = source1->alpha + source2->alpha;
}

void GeRGBARealSub(GeRGBAReal *result, const GeRGBAReal *source1, const GeRGBAReal *source2)
{
    GEASSERT(colorModule.numInstances);
    GECHECK(result, );
    GECHECK(source1, );
    GECHECK(source2, );
    result->red = source1->red - source2->red;
    result->green = source1->green - source2->green;
    result->blue = source1->blue - source2->blue;
    result->alpha = source1->alpha - source2->alpha;
}

void GeRGBARealScale(GeRGBAReal *result, const GeRGBAReal *source, GeReal scalar)
{
    GEASSERT(colorModule.numInstances);
    GECHECK(result, );
    GECHECK(source, );
    result->red = source->red * scalar;
    result->green = source->green * scalar;
    result->blue = source->blue * scalar;
    result->alpha = source->alpha * scalar;
}

void GeRGBAFromGeRGBAReal(GeRGBA *result, const GeRGBAReal *source)
{
    GECHECK(result, );
    GECHECK(source, );
    result->red = ChannelFromReal(source->red);
    result->green = ChannelFromReal(source->green);
    result->blue = ChannelFromReal(source->blue);
    result->alpha = ChannelFromReal(source->alpha);
}

void GeRGBARealFromGeRGBA(GeRGBAReal *result, const GeRGBA *source)
{
    GECHECK(result, );
    GECHECK(source, );
    result->red = (GeReal)source->red * BYTETOREAL;
    result->green = (GeReal)source->green * BYTETOREAL;
    result->blue = (GeReal)source->blue * BYTETOREAL;
    result->alpha = (GeReal)source->alpha * BYTETOREAL;
}

void *_geColorOpen(void *instance, GeInt32 offset, GeInt32 /*size*/)
{
    colorModule.globalsOffset = offset;
    colorModule.numInstances++;
    return instance;
}

void *_geColorClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    colorModule.numInstances--;
    return instance;
}

// Rounds to a GeReal, truncates toward zero and keeps the low 8 bits. A value
// no 32-bit integer holds (or NaN) gives 0, the low byte of the processor's
// "integer indefinite" answer.
static GeUInt8 ChannelFromReal(GeReal channel)
{
    GeReal scaled = channel * (GeReal)255;
    scaled += (GeReal)0.5;
    if (!(scaled >= (GeReal)-2147483648.0 && scaled < (GeReal)2147483648.0))
    {
        return 0;
    }
    return (GeUInt8)((GeUInt32)(GeInt32)scaled & 0xFF);
}
