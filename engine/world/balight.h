// balight.h - lights: a light source of one kind (directional, ambient,
// point, spot, soft-edged spot) with a radius, a colour and a cone angle,
// placed and aimed by its frame; and the light chunk (type 18). The light
// module (0x505) owns their free list.
//
//   GpLight *spot = GpLightCreate(gpLIGHTSPOT);
//   GpLightSetColor(spot, &color);
//   GpLightSetConeAngle(spot, 0.5f);     // radians, 0 to pi/2
//   GpLightSetFrame(spot, frame);
#ifndef BALIGHT_H
#define BALIGHT_H

#include "geframe.h"
#include "plcore/gecolor.h"
#include "plcore/gestream.h"

struct GpClump;

enum GpLightType
{
    gpNALIGHTTYPE = 0,
    gpLIGHTDIRECTIONAL = 1,
    gpLIGHTAMBIENT = 2,
    gpLIGHTPOINT = 128,
    gpLIGHTSPOT = 129,
    gpLIGHTSPOTSOFT = 130
};

enum GpLightFlag
{
    gpLIGHTLIGHTATOMICS = 0x01,
    gpLIGHTLIGHTWORLD = 0x02
};

// Private flags: the colour is a grey (red, green and blue equal).
#define gpLIGHTPRIVATENOCHROMA 0x01

struct GpLight
{
    GeObjectHasFrame object; // sub-type = the kind
    GeReal radius;
    GeRGBAReal color;
    GeReal minusCosAngle; // -cos of the cone angle
    GeLinkList WorldSectorsInLight;
    GeLink inWorld;
    GeUInt16 lightFrame;
};

// The light struct of the chunk, native order after reading.
struct GpLightChunkInfo
{
    GeReal radius;
    GeReal red;
    GeReal green;
    GeReal blue;
    GeReal minusCosAngle;
    GeUInt32 typeAndFlags; // flags in bits 0-7, kind in bits 16-23
};

extern GeModuleInfo lightModule;
extern GePluginRegistry lightTKList;

GpLight *GpLightCreate(GeInt32 type);
BOOL GpLightDestroy(GpLight *light);
GpLight *GpLightSetRadius(GpLight *light, GeReal radius);
GeReal GpLightGetRadius(const GpLight *light);
GpLight *GpLightSetColor(GpLight *light, const GeRGBAReal *color);
const GeRGBAReal *GpLightGetColor(const GpLight *light);
// NULL, the light unchanged, for an angle outside 0 to pi/2.
GpLight *GpLightSetConeAngle(GpLight *light, GeReal angle);
GeReal GpLightGetConeAngle(const GpLight *light);
GpLight *GpLightSetFrame(GpLight *light, GeFrame *frame);
GeFrame *GpLightGetFrame(const GpLight *light);
GeInt32 GpLightGetType(const GpLight *light);
GpLight *GpLightSetFlags(GpLight *light, GeUInt32 flags);
GeUInt32 GpLightGetFlags(const GpLight *light);
GeObjectHasFrame *LightSync(GeObjectHasFrame *object);

// Reads a light chunk whose header has been read.
GpLight *GpLightStreamRead(GeStream *stream);
const GpLight *GpLightStreamWrite(const GpLight *light, GeStream *stream);
GeUInt32 GpLightStreamGetSize(const GpLight *light);
GpLightChunkInfo *_gpLightChunkInfoRead(GeStream *stream, GpLightChunkInfo *info,
                                        GeInt32 *bytesRead);

GeInt32 GpLightRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                              GePluginObjectConstructor constructCB,
                              GePluginObjectDestructor destructCB, GePluginObjectCopy copyCB);
GeInt32 GpLightRegisterPluginStream(GeUInt32 pluginID, GePluginDataChunkReadCallBack readCB,
                                    GePluginDataChunkWriteCallBack writeCB,
                                    GePluginDataChunkGetSizeCallBack getSizeCB);
GeInt32 GpLightSetStreamAlwaysCallBack(GeUInt32 pluginID,
                                       GePluginDataChunkAlwaysCallBack alwaysCB);
GeInt32 GpLightGetPluginOffset(GeUInt32 pluginID);
BOOL GpLightValidatePlugins(const GpLight *light);
GeInt32 GpLightSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate);

void *_gpLightOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_gpLightClose(void *instance, GeInt32 offset, GeInt32 size);
// Close's tidy: takes the light out of its clump, then destroys it.
void LightTidyDestroyLight(void *light, void *data);

#endif
