// geplugin.h - the plugin registry: every extensible object type (the engine
// instance, frames, cameras, rasters, textures, ...) keeps one registry, and
// plugins register private areas that every object of the type then carries
// behind its fixed part, framed by guard words, with constructor, destructor
// and copy callbacks and the stream callbacks of the extension chunk.
//
// An object module defines its registry statically and wraps it:
//
//   static GePluginRegistry frameTKList =
//       GEPLUGINREGISTRYINIT(sizeof(GeFrame));
//   GeInt32 GeFrameRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
//       GePluginObjectConstructor c, GePluginObjectDestructor d, GePluginObjectCopy k)
//   {
//       GEASSERT(!frameModule.numInstances);
//       return _gePluginRegistryAddPlugin(&frameTKList, size, pluginID, c, d, k);
//   }
#ifndef GEPLUGIN_H
#define GEPLUGIN_H

#include "plcore/getypes.h"

struct GeStream;

typedef void *(*GePluginObjectConstructor)(void *object, GeInt32 offsetInObject,
                                           GeInt32 sizeInObject);
typedef void *(*GePluginObjectDestructor)(void *object, GeInt32 offsetInObject,
                                          GeInt32 sizeInObject);
typedef void *(*GePluginObjectCopy)(void *dstObject, const void *srcObject,
                                    GeInt32 offsetInObject, GeInt32 sizeInObject);

// Stream callbacks of the extension chunk (filled by the extension-chunk code).
typedef GeStream *(*GePluginDataChunkReadCallBack)(GeStream *stream, GeInt32 binaryLength,
                                                   void *object, GeInt32 offsetInObject,
                                                   GeInt32 sizeInObject);
typedef GeStream *(*GePluginDataChunkWriteCallBack)(GeStream *stream, GeInt32 binaryLength,
                                                    const void *object,
                                                    GeInt32 offsetInObject,
                                                    GeInt32 sizeInObject);
typedef GeInt32 (*GePluginDataChunkGetSizeCallBack)(const void *object,
                                                    GeInt32 offsetInObject,
                                                    GeInt32 sizeInObject);
typedef BOOL (*GePluginDataChunkAlwaysCallBack)(void *object, GeInt32 offsetInObject,
                                                GeInt32 sizeInObject);
typedef GeInt32 (*GePluginDataChunkRightsCallBack)(void *object, GeInt32 offsetInObject,
                                                   GeInt32 sizeInObject, GeUInt32 extraData);

struct GePluginRegistry;

struct GePluginRegEntry
{
    GeInt32 offsetInObject;
    GeInt32 sizeInObject;
    GeUInt32 pluginID;
    GePluginDataChunkReadCallBack readCB;
    GePluginDataChunkWriteCallBack writeCB;
    GePluginDataChunkGetSizeCallBack getSizeCB;
    GePluginDataChunkAlwaysCallBack alwaysCB;
    GePluginDataChunkRightsCallBack rightsCB;
    GePluginObjectConstructor constructCB;
    GePluginObjectDestructor destructCB;
    GePluginObjectCopy copyCB;
    GePluginRegEntry *nextRegEntry;
    GePluginRegEntry *prevRegEntry;
    GePluginRegistry *parentRegistry;
};

struct GePluginRegistry
{
    GeInt32 objectSize;     // fixed part plus every area with its guards
    GeInt32 baseObjectSize; // the fixed part
    GeInt32 maxObjectSize;  // 0: no limit
    BOOL staticAlloc;
    GePluginRegEntry *firstRegEntry;
    GePluginRegEntry *lastRegEntry;
};

// A registry as an object type defines it: its base size, nothing registered.
#define GEPLUGINREGISTRYINIT(baseSize) \
    { (GeInt32)(baseSize), (GeInt32)(baseSize), 0, FALSE, NULL, NULL }

// Plugin areas begin on multiples of this (objects are allocated at least as
// aligned), so that they can hold pointers.
#define gePLUGINAREAALIGNMENT 8

// The word written before and after every plugin area.
#define gePLUGINGUARDWORD 0x12345678u

BOOL _gePluginRegistryOpen(void);
BOOL _gePluginRegistryClose(void);
BOOL GePluginRegistrySetFreeListCreateParams(GeInt32 blockSize,
                                             GeInt32 numBlocksToPreallocate);

GeInt32 _gePluginRegistryAddPlugin(GePluginRegistry *reg, GeInt32 size, GeUInt32 pluginID,
                                   GePluginObjectConstructor constructCB,
                                   GePluginObjectDestructor destructCB,
                                   GePluginObjectCopy copyCB);
GeInt32 _gePluginRegistryGetPluginOffset(const GePluginRegistry *reg, GeUInt32 pluginID);
// The entry registered under pluginID, or NULL (for the stream-callback attach).
GePluginRegEntry *_gePluginRegistryFindEntry(GePluginRegistry *reg, GeUInt32 pluginID);
BOOL _gePluginRegistrySetStaticPluginsSize(GePluginRegistry *reg, GeInt32 size);

const GePluginRegistry *_gePluginRegistryPlaceValidationCodes(const GePluginRegistry *reg,
                                                              void *object);
BOOL _gePluginRegistryValidateObject(const GePluginRegistry *reg, const void *object);
const GePluginRegistry *_gePluginRegistryInitObject(const GePluginRegistry *reg,
                                                    void *object);
const GePluginRegistry *_gePluginRegistryDeInitObject(const GePluginRegistry *reg,
                                                      void *object);
const GePluginRegistry *_gePluginRegistryCopyObject(const GePluginRegistry *reg,
                                                    void *dstObject, const void *srcObject);

// Callbacks that do nothing, used for NULL constructors, destructors, copies.
void *PluginDefaultConstructor(void *object, GeInt32 offsetInObject, GeInt32 sizeInObject);
void *PluginDefaultDestructor(void *object, GeInt32 offsetInObject, GeInt32 sizeInObject);
void *PluginDefaultCopy(void *dstObject, const void *srcObject, GeInt32 offsetInObject,
                        GeInt32 sizeInObject);

#endif
