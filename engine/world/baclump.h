// baclump.h - clumps: a frame hierarchy with the atomics, lights and cameras
// that hang on it, the unit that the game loads, clones, draws and destroys.
// A clump owns its members: destroying it destroys them and its frames.
// Cameras and lights carry a clump link (plugin id 0x10) so that they can
// be listed. Each list runs from the member added last.
//
//   GpClump *clump = GpClumpCreate();
//   GpClumpSetFrame(clump, root);
//   GpClumpAddAtomic(clump, atomic);
//   GpClumpRender(clump);        // each drawn atomic's render callback
//   GpClumpDestroy(clump);       // members and frames too
#ifndef BACLUMP_H
#define BACLUMP_H

#include "gecamera.h"
#include "world/baatomic.h"
#include "world/balight.h"

struct GpClump;
typedef GpClump *(*GpClumpCallBack)(GpClump *clump, void *data);
typedef GpAtomic *(*GpAtomicCallBack)(GpAtomic *atomic, void *data);
typedef GpLight *(*GpLightCallBack)(GpLight *light, void *data);
typedef GeCamera *(*GeCameraCallBack)(GeCamera *camera, void *data);

struct GpClump
{
    GeObject object; // parent = the root frame
    GeLinkList atomicList;
    GeLinkList lightList;
    GeLinkList cameraList;
    GeLink inWorldLink;
    GpClumpCallBack callback;
};

// The clump link on every camera and light.
struct GpClumpLink
{
    GpClump *clump;
    GeLink inClumpLink;
};

extern GeModuleInfo clumpModule;
extern GePluginRegistry clumpTKList;

GpClump *GpClumpCreate(void);
BOOL GpClumpDestroy(GpClump *clump);
GpClump *GpClumpClone(GpClump *clump);
GpClump *GpClumpCreateSpace(const GeV3d *position, GeReal radius);

GpClump *GpClumpSetFrame(GpClump *clump, GeFrame *frame);
GeFrame *GpClumpGetFrame(const GpClump *clump);
GpClump *GpClumpAddAtomic(GpClump *clump, GpAtomic *atomic);
GpClump *GpClumpRemoveAtomic(GpClump *clump, GpAtomic *atomic);
GpClump *GpClumpAddLight(GpClump *clump, GpLight *light);
GpClump *GpClumpRemoveLight(GpClump *clump, GpLight *light);
GpClump *GpClumpAddCamera(GpClump *clump, GeCamera *camera);
GpClump *GpClumpRemoveCamera(GpClump *clump, GeCamera *camera);
GpClump *GpLightGetClump(const GpLight *light);
GpClump *GeCameraGetClump(const GeCamera *camera);

GpClump *GpClumpForAllAtomics(GpClump *clump, GpAtomicCallBack callback, void *data);
GpClump *GpClumpForAllLights(GpClump *clump, GpLightCallBack callback, void *data);
GpClump *GpClumpForAllCameras(GpClump *clump, GeCameraCallBack callback, void *data);
GeInt32 GpClumpGetNumAtomics(GpClump *clump);
GeInt32 GpClumpGetNumLights(GpClump *clump);
GeInt32 GpClumpGetNumCameras(GpClump *clump);

// NULL when some atomic's render callback failed; the others still draw.
GpClump *GpClumpRender(GpClump *clump);
GpClump *GpClumpSetCallBack(GpClump *clump, GpClumpCallBack callback);
GpClumpCallBack GpClumpGetCallBack(const GpClump *clump);
GpClump *ClumpCallBack(GpClump *clump, void *data);

GeInt32 GpClumpRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                              GePluginObjectConstructor constructCB,
                              GePluginObjectDestructor destructCB, GePluginObjectCopy copyCB);
GeInt32 GpClumpRegisterPluginStream(GeUInt32 pluginID, GePluginDataChunkReadCallBack readCB,
                                    GePluginDataChunkWriteCallBack writeCB,
                                    GePluginDataChunkGetSizeCallBack getSizeCB);
GeInt32 GpClumpSetStreamAlwaysCallBack(GeUInt32 pluginID,
                                       GePluginDataChunkAlwaysCallBack alwaysCB);
GeInt32 GpClumpGetPluginOffset(GeUInt32 pluginID);
BOOL GpClumpValidatePlugins(const GpClump *clump);
GeInt32 GpClumpSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate);

// The clump links on cameras and lights (the world's attach registers them).
BOOL _gpClumpRegisterExtensions(void);

void *_gpClumpOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_gpClumpClose(void *instance, GeInt32 offset, GeInt32 size);

// Internal: the asserts every clump operation makes.
#define CLUMPASSERTS(clump)                                                  \
    do {                                                                     \
        GEASSERT(clumpModule.numInstances);                                  \
        GEASSERT(clump);                                                     \
        GEASSERT(!(clump) || (clump)->object.type == geOBJECTTYPECLUMP);     \
    } while (0)

#endif
