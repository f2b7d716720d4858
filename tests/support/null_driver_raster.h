// null_driver_raster.h - memory-backed raster, camera and texture slots of
// the null driver's standard-function table, for tests of rasters, cameras
// and textures without a device. Storage lives in the test process, keyed
// by raster; every slot call is logged.
#ifndef TESTS_SUPPORT_NULL_DRIVER_RASTER_H
#define TESTS_SUPPORT_NULL_DRIVER_RASTER_H

#include <vector>

#include "geengine.h"

struct GeRaster;

struct NullRasterCall
{
    GeInt32 slot;
    void *out;
    void *inOut;
    GeInt32 in;
};

struct NullRasterSettings
{
    bool failCreate = false;
    bool failLock = false;
    bool failContext = false;
    bool failSubRaster = false;
    bool failShow = false;
    bool failBeginUpdate = false;
    bool failEndUpdate = false;
    bool failCameraClear = false;
    bool failTextureSetRaster = false;
    bool failMipLevels = false;
    bool failLockLevel[16] = {}; // refuse locks of these mip levels
    bool failGetFromRaster = false;
    bool failSetFromImage = false;
    bool failFindFormat = false;
    // The raster the device wants for an image: a size of 0 keeps the image's;
    // a format of 0 is 8888, or PAL8 | 8888 for an indexed image; the
    // requested mipmap bits are dropped when refuseMipmaps is set.
    GeInt32 fitWidth = 0;
    GeInt32 fitHeight = 0;
    GeInt32 imageFormat = 0;
    bool refuseMipmaps = false;
    bool failNativeSize = false;
    bool failNativeRead = false;
    bool failNativeWrite = false;
};

// Puts the memory-backed operations into the slots of the started engine
// (slots 1-21 and 23-28), with fresh settings and log. The native form of a
// texture (slots 25-27) is a 72-byte struct chunk: an id, the filtering and
// addressing word, the name and the mask name; it carries no raster. 32-bit storage
// holds GeRGBA pixels; indexed storage one index per byte and a palette.
// Unlocking level 0 of an automatically mipmapped raster after a write
// builds its lower levels through the texture module.
void NullDriverInstallRasterFunctions(void);

NullRasterSettings &NullRasterConfig(void);
std::vector<NullRasterCall> &NullRasterCalls(void);
// The slots called, in order.
std::vector<GeInt32> NullRasterSlots(void);
// The rasters currently holding storage.
size_t NullRasterLiveCount(void);
// The bytes of one level of a raster's storage, and its palette.
std::vector<GeUInt8> &NullRasterLevel(GeRaster *raster, GeInt32 level);
std::vector<GeUInt8> &NullRasterPalette(GeRaster *raster);
// The raster last made current by the context slot.
void *NullRasterContext(void);

#endif
