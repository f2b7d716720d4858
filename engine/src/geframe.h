// geframe.h - frames: the engine's transform hierarchy. Each frame keeps a
// modelling matrix relative to its parent and a cached local-to-world matrix
// (LTM); changes mark the hierarchy's root in the engine's dirty-frame list and
// are resolved lazily (GeFrameGetLTM) or by the synchronisation pass
// (_geFrameSyncDirty), which also tells every attached object.
#ifndef GEFRAME_H
#define GEFRAME_H

#include "geengine.h"
#include "geobject.h"
#include "plcore/gelinklist.h"
#include "plcore/gematrix.h"
#include "plcore/geplugin.h"

// Private flags of a frame.
#define geFRAMEPRIVATEHIERARCHYSYNCLTM 0x01 // on the root: some LTM is stale
#define geFRAMEPRIVATEHIERARCHYSYNCOBJ 0x02 // on the root: objects must be told
#define geFRAMEPRIVATESUBTREESYNCLTM 0x04   // this frame's subtree LTMs are stale
#define geFRAMEPRIVATESUBTREESYNCOBJ 0x08   // this subtree's objects must be told
#define geFRAMEPRIVATESTATIC 0x10           // lives in caller memory

#define geFRAMEPRIVATEHIERARCHYSYNC                                          \
    (geFRAMEPRIVATEHIERARCHYSYNCLTM | geFRAMEPRIVATEHIERARCHYSYNCOBJ)
#define geFRAMEPRIVATESUBTREESYNC                                            \
    (geFRAMEPRIVATESUBTREESYNCLTM | geFRAMEPRIVATESUBTREESYNCOBJ)

struct GeFrame;

// The header of objects that hang on a frame (cameras, atomics, lights).
struct GeObjectHasFrame;
typedef GeObjectHasFrame *(*GeObjectHasFrameSyncFunction)(GeObjectHasFrame *object);

struct GeObjectHasFrame
{
    GeObject object; // parent = the frame
    GeLink frameLink;
    GeObjectHasFrameSyncFunction syncCallback;
};

struct GeFrame
{
    GeObject object; // parent = the parent frame
    GeLink dirtyLink;
    GeMatrix modelling;
    GeMatrix ltm;
    GeLinkList attachedObjects;
    GeFrame *child;
    GeFrame *next;
    GeFrame *root;
};

typedef GeFrame *(*GeFrameCallBack)(GeFrame *frame, void *data);
typedef GeObject *(*GeFrameObjectCallBack)(GeObject *object, void *data);

#define GEFRAMEALIGNMENT(frame) ((((GeUIntPtr)(frame)) & 3) == 0)

// The module's block in the engine instance.
struct GeFrameGlobals
{
    GeFreeList *frameFreeList;
};

extern GeModuleInfo frameModule;
// The frame plugin registry (object size = fixed part plus plugin data).
extern GePluginRegistry frameTKList;

GeFrame *GeFrameCreate(void);
BOOL GeFrameDestroy(GeFrame *frame);
BOOL GeFrameDestroyHierarchy(GeFrame *frame);
BOOL _geFrameInit(GeFrame *frame);
BOOL _geFrameDeInit(GeFrame *frame);

GeFrame *GeFrameGetParent(const GeFrame *frame);
GeFrame *GeFrameGetRoot(const GeFrame *frame);
GeMatrix *GeFrameGetMatrix(GeFrame *frame);
GeMatrix *GeFrameGetLTM(GeFrame *frame);
GeUInt32 GeFrameDirty(const GeFrame *frame);
GeFrame *GeFrameUpdateObjects(GeFrame *frame);
// For writers of world matrices (skeleton updates): lists the hierarchy's
// root for the synchronisation pass to tell objects only, unless it is
// listed already; and stores a frame's world matrix as it is, marking only
// its objects to be told.
GeFrame *_geFrameUpdateObjectsOnly(GeFrame *frame);
GeFrame *_geFrameSetLTM(GeFrame *frame, const GeMatrix *ltm);

GeFrame *GeFrameAddChild(GeFrame *parent, GeFrame *child);
GeFrame *GeFrameAddChildNoUpdate(GeFrame *parent, GeFrame *child);
GeFrame *GeFrameRemoveChild(GeFrame *child);
GeFrame *GeFrameForAllChildren(GeFrame *frame, GeFrameCallBack callBack, void *data);
GeFrame *GeFrameForAllObjects(GeFrame *frame, GeFrameObjectCallBack callBack, void *data);
GeInt32 GeFrameCount(GeFrame *frame);

GeFrame *GeFrameTranslate(GeFrame *frame, const GeV3d *v, GeCombineMode combine);
GeFrame *GeFrameScale(GeFrame *frame, const GeV3d *v, GeCombineMode combine);
GeFrame *GeFrameTransform(GeFrame *frame, const GeMatrix *m, GeCombineMode combine);
GeFrame *GeFrameRotate(GeFrame *frame, const GeV3d *axis, GeReal angle, GeCombineMode combine);
GeFrame *GeFrameSetIdentity(GeFrame *frame);
GeFrame *GeFrameOrthoNormalize(GeFrame *frame);

GeFrame *GeFrameCloneHierarchy(GeFrame *root);
GeFrame *_geFrameCloneAndLinkClones(GeFrame *root);
GeFrame *_geFramePurgeClone(GeFrame *root);

BOOL _geFrameSyncDirty(void);

GeObjectHasFrame *_geObjectHasFrameSetFrame(void *object, GeFrame *frame);
GeObjectHasFrame *_geObjectHasFrameReleaseFrame(void *object);

GeInt32 GeFrameRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                              GePluginObjectConstructor constructCB,
                              GePluginObjectDestructor destructCB,
                              GePluginObjectCopy copyCB);
GeInt32 GeFrameGetPluginOffset(GeUInt32 pluginID);
BOOL GeFrameValidatePlugins(const GeFrame *frame);
BOOL _geFrameSetStaticPluginsSize(GeInt32 size);
BOOL GeFrameSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPrealloc);

void *_geFrameOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geFrameClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
