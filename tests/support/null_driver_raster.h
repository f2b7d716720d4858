// null_driver_raster.h - memory-backed raster, camera and texture slots of
// the null driver's standard-function table, for tests of rasters, cameras
// and textures without a device. Storage lives in the test process, keyed
// by raster; every slot call is logged.
#ifndef TESTS_SUPPORT_NULL_DRIVER_RASTER_H
#define TESTS_SUPPORT_NULL_DRIVER_RASTER_H

#include <vector>

#include "geengine.h"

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
};

// Puts the memory-backed operations into the slots of the started engine
// (slots 1, 4, 5, 8, 10-21, 23, 24 and 28), with fresh settings and log.
void NullDriverInstallRasterFunctions(void);

NullRasterSettings &NullRasterConfig(void);
std::vector<NullRasterCall> &NullRasterCalls(void);
// The slots called, in order.
std::vector<GeInt32> NullRasterSlots(void);
// The rasters currently holding storage.
size_t NullRasterLiveCount(void);
// The raster last made current by the context slot.
void *NullRasterContext(void);

#endif
