// d3d9skinpipe.h - the skinned Direct3D 9 pipeline: one all-in-one node that
// instances a skinned geometry into device buffers, blends its vertices on
// the processor every frame and draws them with the fixed-function
// pipeline; the device facts that choose the path; and the skin's own
// instancing, which keeps the vertex data the processor rewrites in a
// stream of its own.
//
//   GpSkinAtomicSetType(atomic, gpSKINTYPEGENERIC);   // the skinned pipeline
//   GpSkinAtomicSetHAnimHierarchy(atomic, skeleton);
//   GpClumpRender(clump);                             // blends and draws
#ifndef D3D9SKINPIPE_H
#define D3D9SKINPIPE_H

#include "plugin/skin2/gpskin.h"
#include "world/pipe/p2/d3d9/D3D9pipe.h"

// The pipelines of the set bits (1: the plain skinned pipeline); FALSE when
// one could not be made.
BOOL _gpSkinPipelinesCreate(GeUInt32 pipes);
BOOL _gpSkinPipelinesDestroy(void);
GxNodeDefinition *GxNodeDefinitionGetD3D9SkinAtomicAllInOne(void);

BOOL _geD3D9SkinUseVertexShader(const GpAtomic *atomic);
BOOL _geD3D9SkinNeedsAManagedVertexBuffer(const GpAtomic *atomic);

// Instancing (d3d9skininstance.cpp). The entry belongs to owner; NULL when
// it or the atomic's vertex buffers could not be made.
GeResEntry *_gxD3D9SkinInstance(GpAtomic *atomic, void *owner, GeResEntry **ownerRef,
                                GpMeshHeader *meshHeader);
// (Re)makes the streams, the declaration and the buffers of the layout the
// skin's path needs; FALSE when a buffer was refused.
BOOL _gpD3D9SkinAtomicCreateVertexBuffer(GpAtomic *atomic, GxD3D9ResEntryHeader *header,
                                         BOOL hasHierarchy);
// Writes the arrays named by flags (gpGEOMETRYLOCKALL: everything, weights
// and bone indices included) into the streams that have buffers; FALSE when
// a lock failed.
BOOL _gpD3D9SkinGeometryReinstance(GpAtomic *atomic, GxD3D9ResEntryHeader *header,
                                   const GpHAnimHierarchy *hierarchy, GeUInt32 flags);

#endif
