// gphanim.h - hierarchical animation: skeletons (hierarchies) whose nodes
// list a tree of frames depth first with push and pop flags, each with one
// interpolator holding the pose and one matrix per node; the frame extension
// that ties a frame to a node and carries a hierarchy in model files; and
// the matrix update that turns the pose into node matrices and, on request,
// into frame matrices.
//
//   GpHAnimPluginAttach();                       // before GeEngineOpen
//   ...
//   GpHAnimHierarchy *skeleton = GpHAnimFrameGetHierarchy(modelFrame);
//   GpHAnimHierarchyAttach(skeleton);
//   GpHAnimHierarchySetCurrentAnim(skeleton, walk);
//   GpHAnimHierarchyAddAnimTime(skeleton, 1.0f / 60);
//   GpHAnimHierarchyUpdateMatrices(skeleton);
#ifndef GPHANIM_H
#define GPHANIM_H

#include "geframe.h"
#include "plugin/hanim/stdkey.h"

#define gpHANIMPLUGINID 0x11E
// Entries of the update's parent stack: the bottom one is never pushed to.
#define HANIMMATRIXSTACKHEIGHT 32
// The most nodes a hierarchy read from a stream may have.
#define gpHANIMMAXSTREAMNODES 256
#define gpHANIMSTREAMVERSION 0x100

// Node flags.
#define gpHANIMNODEPOP 0x01
#define gpHANIMNODEPUSH 0x02

// Hierarchy flags.
#define gpHANIMHIERARCHYSUBHIERARCHY 0x01
#define gpHANIMHIERARCHYNOMATRIXARRAY 0x02
#define gpHANIMHIERARCHYWRITEFRAMEMATRICES 0x1000
#define gpHANIMHIERARCHYWRITEFRAMELTMS 0x2000
#define gpHANIMHIERARCHYLOCALSPACEMATRICES 0x4000

struct GpHAnimNodeInfo
{
    GeInt32 nodeID;
    GeInt32 nodeIndex;
    GeInt32 flags;
    GeFrame *pFrame;
};

struct GpHAnimHierarchy
{
    GeInt32 flags;
    GeInt32 numNodes;
    GeMatrix *pMatrixArray;       // 16-byte aligned
    void *pMatrixArrayUnaligned;  // the block behind it; NULL in a sub-hierarchy
    GpHAnimNodeInfo *pNodeInfo;
    GeFrame *parentFrame;
    GpHAnimHierarchy *parentHierarchy;
    GeInt32 rootParentOffset;
    GtAnimInterpolator *currentAnim;
};

// The plugin's area in every frame.
struct GpHAnimFrameExtension
{
    GeInt32 id;
    GpHAnimHierarchy *hierarchy;
};

BOOL GpHAnimPluginAttach(void);
GeInt32 GpHAnimSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPreallocate);

GpHAnimHierarchy *GpHAnimHierarchyCreate(GeInt32 numNodes, const GeInt32 *nodeFlags,
                                         const GeInt32 *nodeIDs, GeInt32 flags,
                                         GeInt32 maxInterpKeyFrameSize);
GpHAnimHierarchy *GpHAnimHierarchyCreateFromHierarchy(GpHAnimHierarchy *hierarchy, GeInt32 flags,
                                                      GeInt32 maxInterpKeyFrameSize);
GpHAnimHierarchy *GpHAnimHierarchyCreateSubHierarchy(GpHAnimHierarchy *parentHierarchy,
                                                     GeInt32 startNode, GeInt32 flags,
                                                     GeInt32 maxInterpKeyFrameSize);
GpHAnimHierarchy *GpHAnimHierarchyDestroy(GpHAnimHierarchy *hierarchy);
GpHAnimHierarchy *GpHAnimHierarchySetFlags(GpHAnimHierarchy *hierarchy, GeInt32 flags);
GeInt32 GpHAnimHierarchyGetFlags(const GpHAnimHierarchy *hierarchy);
GpHAnimHierarchy *GpHAnimHierarchyAttach(GpHAnimHierarchy *hierarchy);
GpHAnimHierarchy *GpHAnimHierarchyDetach(GpHAnimHierarchy *hierarchy);
GpHAnimHierarchy *GpHAnimHierarchyAttachFrameIndex(GpHAnimHierarchy *hierarchy, GeInt32 index);
GpHAnimHierarchy *GpHAnimHierarchyDetachFrameIndex(GpHAnimHierarchy *hierarchy, GeInt32 index);
GeMatrix *GpHAnimHierarchyGetMatrixArray(const GpHAnimHierarchy *hierarchy);
BOOL GpHAnimFrameSetHierarchy(GeFrame *frame, GpHAnimHierarchy *hierarchy);
GpHAnimHierarchy *GpHAnimFrameGetHierarchy(GeFrame *frame);
BOOL GpHAnimFrameSetID(GeFrame *frame, GeInt32 id);
GeInt32 GpHAnimFrameGetID(GeFrame *frame);
GeInt32 GpHAnimIDGetIndex(const GpHAnimHierarchy *hierarchy, GeInt32 id);
BOOL GpHAnimHierarchyUpdateMatrices(GpHAnimHierarchy *hierarchy);
// Counts the matrix updates, so that caches of matrices derived from a
// hierarchy (the skin's) know when a hierarchy was posed again, even twice
// within one render frame.
extern GeUInt32 _gpHAnimUpdateCount;

// Pass-throughs to the hierarchies' interpolators.
BOOL GpHAnimHierarchySetCurrentAnim(GpHAnimHierarchy *hierarchy, GtAnimAnimation *animation);
GtAnimAnimation *GpHAnimHierarchyGetCurrentAnim(const GpHAnimHierarchy *hierarchy);
BOOL GpHAnimHierarchySetCurrentAnimTime(GpHAnimHierarchy *hierarchy, GeReal time);
BOOL GpHAnimHierarchyAddAnimTime(GpHAnimHierarchy *hierarchy, GeReal time);
BOOL GpHAnimHierarchySubAnimTime(GpHAnimHierarchy *hierarchy, GeReal time);
BOOL GpHAnimHierarchySetKeyFrameCallBacks(GpHAnimHierarchy *hierarchy, GeInt32 typeID);
void GpHAnimHierarchySetAnimCallBack(GpHAnimHierarchy *hierarchy, GtAnimCallBack callBack,
                                     GeReal time, void *data);
void GpHAnimHierarchySetAnimLoopCallBack(GpHAnimHierarchy *hierarchy, GtAnimCallBack callBack,
                                         void *data);
BOOL GpHAnimHierarchyBlend(GpHAnimHierarchy *outHierarchy, GpHAnimHierarchy *inHierarchy1,
                           GpHAnimHierarchy *inHierarchy2, GeReal alpha);
BOOL GpHAnimHierarchyAddTogether(GpHAnimHierarchy *outHierarchy, GpHAnimHierarchy *inHierarchy1,
                                 GpHAnimHierarchy *inHierarchy2);
BOOL GpHAnimHierarchyBlendSubHierarchy(GpHAnimHierarchy *outHierarchy,
                                       GpHAnimHierarchy *inHierarchy1,
                                       GpHAnimHierarchy *inHierarchy2, GeReal alpha);
BOOL GpHAnimHierarchyAddSubHierarchy(GpHAnimHierarchy *outHierarchy,
                                     GpHAnimHierarchy *mainHierarchy,
                                     GpHAnimHierarchy *subHierarchy);
BOOL GpHAnimHierarchyCopy(GpHAnimHierarchy *outHierarchy, GpHAnimHierarchy *inHierarchy);

// Shared by the plugin's files.
// The plugin's area of a frame.
GpHAnimFrameExtension *_gpHAnimFrameExtension(GeFrame *frame);
// A hierarchy entry with its interpolator, node table and matrix block
// (unless gpHANIMHIERARCHYNOMATRIXARRAY); node fields are left to the caller.
GpHAnimHierarchy *_gpHAnimHierarchyAllocate(GeInt32 numNodes, GeInt32 flags,
                                            GeInt32 maxInterpKeyFrameSize);
// The frame extension's constructor, destructor and copy (frame cloning).
void *HAnimConstructor(void *object, GeInt32 offset, GeInt32 size);
void *HAnimDestructor(void *object, GeInt32 offset, GeInt32 size);
void *HAnimCopy(void *dstObject, const void *srcObject, GeInt32 offset, GeInt32 size);
// Whether node flags describe one tree within the update's stack, closing
// at the last node.
BOOL _gpHAnimNodeFlagsValid(const GpHAnimNodeInfo *nodes, GeInt32 numNodes);
GeStream *HAnimRead(GeStream *stream, GeInt32 length, void *object, GeInt32 offset,
                       GeInt32 size);
GeStream *HAnimWrite(GeStream *stream, GeInt32 length, const void *object, GeInt32 offset,
                        GeInt32 size);
GeInt32 HAnimSize(const void *object, GeInt32 offset, GeInt32 size);

#endif
