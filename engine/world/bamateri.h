// bamateri.h - materials: how the triangles that use one look (texture,
// colour, surface properties for lighting, an optional pipeline of their
// own). Materials are reference counted and shared by material lists; plugins
// extend them through the material registry. The material module (0x501)
// owns the free list they come from.
//
//   GpMaterial *material = GpMaterialCreate();         // one reference
//   GpMaterialSetTexture(material, texture);          // adds a texture reference
//   GpMaterialAddRef(material);                        // a second holder
//   GpMaterialDestroy(material);                       // each holder releases
#ifndef BAMATERI_H
#define BAMATERI_H

#include "geengine.h"
#include "getexture.h"
#include "plcore/gecolor.h"
#include "plcore/gepluginstream.h"

struct GxPipeline;

struct GpSurfaceProperties
{
    GeReal ambient;
    GeReal specular;
    GeReal diffuse;
};

struct GpMaterial
{
    GeTexture *texture;
    GeRGBA color;
    GxPipeline *pipeline; // NULL: the default material pipeline
    GpSurfaceProperties surfaceProps;
    GeInt16 refCount;
};

// The most references a material's 16-bit count holds; GpMaterialAddRef
// refuses one more (E_GE_RANGE).
#define gpMATERIALMAXREFCOUNT 0x7FFF

// The material module's block.
struct GpMaterialGlobals
{
    GeFreeList *materialFreeList;
    // The first texture chunk damage that material reads passed over since
    // it was last taken (GpMaterialStreamTakeTextureDamage).
    GeError textureDamage;
};

extern GeModuleInfo materialModule;
extern GePluginRegistry materialTKList;

GpMaterial *GpMaterialCreate(void);
BOOL GpMaterialDestroy(GpMaterial *material);
GpMaterial *GpMaterialAddRef(GpMaterial *material);
GpMaterial *GpMaterialClone(GpMaterial *material);

GpMaterial *GpMaterialSetColor(GpMaterial *material, const GeRGBA *color);
const GeRGBA *GpMaterialGetColor(const GpMaterial *material);
GpMaterial *GpMaterialSetSurfaceProperties(GpMaterial *material,
                                           const GpSurfaceProperties *surfaceProperties);
const GpSurfaceProperties *GpMaterialGetSurfaceProperties(const GpMaterial *material);
GpMaterial *GpMaterialSetTexture(GpMaterial *material, GeTexture *texture);
GeTexture *GpMaterialGetTexture(const GpMaterial *material);
GpMaterial *GpMaterialSetPipeline(GpMaterial *material, GxPipeline *pipeline);
GpMaterial *GpMaterialGetPipeline(GpMaterial *material, GxPipeline **pipeline);

// With NULL all three defaults become 1.0.
void _gpMaterialSetDefaultSurfaceProperties(const GpSurfaceProperties *surfaceProperties);

// Entries per block and blocks to preallocate of the material free list,
// taken by the next engine start; returns blockSize.
GeInt32 GpMaterialSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate);

GeInt32 GpMaterialRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                                 GePluginObjectConstructor constructCB,
                                 GePluginObjectDestructor destructCB,
                                 GePluginObjectCopy copyCB);
GeInt32 GpMaterialRegisterPluginStream(GeUInt32 pluginID, GePluginDataChunkReadCallBack readCB,
                                       GePluginDataChunkWriteCallBack writeCB,
                                       GePluginDataChunkGetSizeCallBack getSizeCB);
GeInt32 GpMaterialSetStreamAlwaysCallBack(GeUInt32 pluginID,
                                          GePluginDataChunkAlwaysCallBack alwaysCB);
GeInt32 GpMaterialSetStreamRightsCallBack(GeUInt32 pluginID,
                                          GePluginDataChunkRightsCallBack rightsCB);
GeInt32 GpMaterialGetPluginOffset(GeUInt32 pluginID);
BOOL GpMaterialValidatePlugins(const GpMaterial *material);
GePluginRegistry *GpMaterialGetRegistry(void);

void *_gpMaterialOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_gpMaterialClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
