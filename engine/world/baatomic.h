// baatomic.h - atomics: one drawable instance of a geometry, placed by a
// frame, with its bounding sphere in object space and a cached copy in world
// space, a morph interpolator that blends two of the geometry's morph
// targets, and a render callback (by default the atomic's pipeline). Their
// free list belongs to the clump module (0x504).
//
//   GpAtomic *atomic = GpAtomicCreate();
//   GpAtomicSetGeometry(atomic, geometry, 0);   // the atomic adds a reference
//   GpAtomicSetFrame(atomic, frame);
//   GpInterpolator *morph = GpAtomicGetInterpolator(atomic);
//   GpInterpolatorSetEndMorphTarget(morph, 1, atomic);
//   GpInterpolatorSetValue(morph, 0.5f, atomic);   // halfway to target 1
#ifndef BAATOMIC_H
#define BAATOMIC_H

#include "geframe.h"
#include "plcore/geresource.h"
#include "plcore/geshape.h"
#include "world/bageomet.h"

struct GpClump;
struct GpAtomic;
struct GxPipeline;

// Atomic flags.
enum GpAtomicFlag
{
    gpATOMICCOLLISIONTEST = 0x01, // takes part in the world's intersection queries
    gpATOMICRENDER = 0x04         // drawn by clump and world rendering
};

// Atomic private flags.
#define gpATOMICPRIVATEWORLDBOUNDDIRTY 0x01

// Interpolator flags.
enum GpInterpolatorFlag
{
    gpINTERPOLATORDIRTYINSTANCE = 0x01, // the renderer must instance again
    gpINTERPOLATORDIRTYSPHERE = 0x02,   // the interpolated sphere is stale
    gpINTERPOLATORNOFRAMEDIRTY = 0x04   // changes do not mark the frame
};

struct GpInterpolator
{
    GeInt32 flags;
    GeInt16 startMorphTarget;
    GeInt16 endMorphTarget;
    GeReal scale;      // the span of the blend
    GeReal recipScale; // 1 / scale
    GeReal value;      // blend factor = value * recipScale
};

typedef GpAtomic *(*GpAtomicCallBackRender)(GpAtomic *atomic);

struct GpAtomic
{
    GeObjectHasFrame object;
    GeResEntry *repEntry;
    GpGeometry *geometry;
    GeSphere boundingSphere;      // object space
    GeSphere worldBoundingSphere; // a cache
    GpClump *clump;
    GeLink inClumpLink;
    GpAtomicCallBackRender renderCallBack;
    GpInterpolator interpolator;
    GeUInt16 renderFrame;
    GeLinkList llWorldSectorsInAtomic;
    GxPipeline *pipeline; // NULL: the default atomic pipeline
};

extern GePluginRegistry atomicTKList;

GpAtomic *GpAtomicCreate(void);
BOOL GpAtomicDestroy(GpAtomic *atomic);
GpAtomic *GpAtomicClone(GpAtomic *atomic);

// Flags bit 0x01 keeps the atomic's sphere. NULL, the atomic unchanged, when
// the geometry's count is full.
GpAtomic *GpAtomicSetGeometry(GpAtomic *atomic, GpGeometry *geometry, GeUInt32 flags);
GpGeometry *GpAtomicGetGeometry(const GpAtomic *atomic);
GpAtomic *GpAtomicSetFrame(GpAtomic *atomic, GeFrame *frame);
GeFrame *GpAtomicGetFrame(const GpAtomic *atomic);
GpAtomic *GpAtomicSetFlags(GpAtomic *atomic, GeUInt32 flags);
GeUInt32 GpAtomicGetFlags(const GpAtomic *atomic);
GpAtomic *GpAtomicSetPipeline(GpAtomic *atomic, GxPipeline *pipeline);
GpAtomic *GpAtomicGetPipeline(GpAtomic *atomic, GxPipeline **pipeline);
GpClump *GpAtomicGetClump(const GpAtomic *atomic);

// NULL installs AtomicDefaultRenderCallBack.
GpAtomic *GpAtomicSetRenderCallBack(GpAtomic *atomic, GpAtomicCallBackRender callback);
GpAtomicCallBackRender GpAtomicGetRenderCallBack(const GpAtomic *atomic);
GpAtomic *GpAtomicRender(GpAtomic *atomic);
// Executes the atomic's own pipeline; an atomic without one has nothing to
// run it until a default atomic pipeline exists.
GpAtomic *AtomicDefaultRenderCallBack(GpAtomic *atomic);

const GeSphere *GpAtomicGetBoundingSphere(GpAtomic *atomic);
const GeSphere *GpAtomicGetWorldBoundingSphere(GpAtomic *atomic);
// Instances a single-target geometry once through the render callback and
// marks it native; TRUE when it is held natively afterwards.
BOOL GpAtomicInstance(GpAtomic *atomic);
GeObjectHasFrame *AtomicSync(GeObjectHasFrame *object);

GpInterpolator *GpAtomicGetInterpolator(GpAtomic *atomic);
GeInt32 GpInterpolatorGetStartMorphTarget(const GpInterpolator *interpolator);
GeInt32 GpInterpolatorGetEndMorphTarget(const GpInterpolator *interpolator);
GeReal GpInterpolatorGetValue(const GpInterpolator *interpolator);
GeReal GpInterpolatorGetScale(const GpInterpolator *interpolator);
// Negative targets and a scale of 0 are refused (NULL).
GpInterpolator *GpInterpolatorSetStartMorphTarget(GpInterpolator *interpolator, GeInt32 target,
                                                  GpAtomic *atomic);
GpInterpolator *GpInterpolatorSetEndMorphTarget(GpInterpolator *interpolator, GeInt32 target,
                                                GpAtomic *atomic);
GpInterpolator *GpInterpolatorSetValue(GpInterpolator *interpolator, GeReal value,
                                       GpAtomic *atomic);
GpInterpolator *GpInterpolatorSetScale(GpInterpolator *interpolator, GeReal scale,
                                       GpAtomic *atomic);

GeInt32 GpAtomicRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                               GePluginObjectConstructor constructCB,
                               GePluginObjectDestructor destructCB, GePluginObjectCopy copyCB);
GeInt32 GpAtomicRegisterPluginStream(GeUInt32 pluginID, GePluginDataChunkReadCallBack readCB,
                                     GePluginDataChunkWriteCallBack writeCB,
                                     GePluginDataChunkGetSizeCallBack getSizeCB);
GeInt32 GpAtomicSetStreamAlwaysCallBack(GeUInt32 pluginID,
                                        GePluginDataChunkAlwaysCallBack alwaysCB);
GeInt32 GpAtomicSetStreamRightsCallBack(GeUInt32 pluginID,
                                        GePluginDataChunkRightsCallBack rightsCB);
GeInt32 GpAtomicGetPluginOffset(GeUInt32 pluginID);
BOOL GpAtomicValidatePlugins(const GpAtomic *atomic);

// Entries per block and blocks to preallocate of the atomic free list,
// taken by the next engine start; returns blockSize.
GeInt32 GpAtomicSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate);
// Internal: the free-list parameters for the clump module's open.
void _gpAtomicGetFreeListCreateParams(GeInt32 *blockSize, GeInt32 *numBlocksToPreallocate);

#endif
