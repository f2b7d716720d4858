// D3D9pipe.h - Direct3D 9 instance data of geometries, morphing atomics and
// world sectors: a resource entry whose data is a header (index buffer, vertex
// streams, declaration) followed by one draw range per mesh, built from a mesh
// header by _gxD3D9Instance; and the callback set that every Direct3D 9
// all-in-one pipeline node keeps as its private data.
//
//   GeResEntry *entry = _gxD3D9Instance(atomic, geometry, 1, &geometry->repEntry,
//                                       geometry->meshHeader, InstanceStreams, FALSE);
//   GxD3D9ResEntryHeader *header = (GxD3D9ResEntryHeader *)(entry + 1);
//   GxD3D9InstanceData *meshes = (GxD3D9InstanceData *)(header + 1);
#ifndef D3D9PIPE_H
#define D3D9PIPE_H

#include "driver/d3d9/d3d9cache.h"
#include "pipe/p2/gepipeline.h"
#include "plcore/geresource.h"
#include "world/bamateri.h"
#include "world/bamesh.h"

// Object type bytes handed to the instancing and the render callbacks.
#define gxD3D9OBJECTATOMIC 1
#define gxD3D9OBJECTSECTOR 0xFF

struct GxD3D9ResEntryHeader
{
    GeUInt32 serialNumber;
    GeUInt32 numMeshes;
    IDirect3DIndexBuffer9 *indexBuffer; // NULL: the meshes are drawn unindexed
    GeUInt32 primType;                  // a D3DPRIMITIVETYPE
    GxD3D9VertexStream vertexStream[2]; // stream 1 only for dynamic entries
    BOOL useOffsets;                    // streams bound at their byte offsets
    IDirect3DVertexDeclaration9 *vertexDeclaration;
    GeUInt32 totalNumIndex;
    GeUInt32 totalNumVertex;
};

struct GxD3D9InstanceData
{
    GeUInt32 numIndex;
    GeUInt32 minVert;
    GpMaterial *material;
    BOOL vertexAlpha;
    IDirect3DVertexShader9 *vertexShader;
    GeUInt32 baseIndex;
    GeUInt32 numVertices;
    GeUInt32 startIndex;
    GeUInt32 numPrimitives;
};

inline GxD3D9ResEntryHeader *GxD3D9ResEntryGetHeader(GeResEntry *entry)
{
    return (GxD3D9ResEntryHeader *)(entry + 1);
}

inline GxD3D9InstanceData *GxD3D9ResEntryHeaderGetMeshes(GxD3D9ResEntryHeader *header)
{
    return (GxD3D9InstanceData *)(header + 1);
}

typedef BOOL (*GxD3D9AllInOneInstanceCallBack)(void *object, GxD3D9ResEntryHeader *header,
                                               BOOL reinstance);
typedef BOOL (*GxD3D9AllInOneReinstanceCallBack)(void *object, GeResEntry *entry,
                                                 GxD3D9AllInOneInstanceCallBack instanceCallback);
typedef void (*GxD3D9AllInOneLightingCallBack)(void *object);
typedef void (*GxD3D9AllInOneRenderCallBack)(GeResEntry *entry, void *object, GeUInt8 type,
                                             GeUInt32 flags);

// The private data of every Direct3D 9 all-in-one node; a NULL entry skips
// its step.
struct GxD3D9AllInOneCallbacks
{
    GxD3D9AllInOneInstanceCallBack instance;
    GxD3D9AllInOneReinstanceCallBack reinstance;
    GxD3D9AllInOneLightingCallBack lighting;
    GxD3D9AllInOneRenderCallBack render;
};

GeResEntry *_gxD3D9Instance(void *object, void *owner, GeUInt8 type, GeResEntry **ownerRef,
                            GpMeshHeader *meshHeader, GxD3D9AllInOneInstanceCallBack instanceCallback,
                            BOOL allocateNative);
void _geD3D9ResourceEntryInstanceDataDestroy(GeResEntry *entry);
// Gives back the buffers of both streams and clears them.
void _geD3D9InstanceStreamsRelease(GxD3D9ResEntryHeader *header);

void _geD3D9MeshGetNumVerticesMinIndex(const GeUInt16 *indices, GeUInt32 numIndices,
                                       GeUInt32 *numVertices, GeUInt32 *minIndex);
void _geD3D9SortTriListIndices(GeUInt16 *indices, GeUInt32 numIndices);
GeUInt32 _geD3D9ConvertToTriList(GeUInt16 *destination, const GeUInt16 *strip, GeUInt32 numIndices,
                                 GeUInt32 minVert);
int SortTriangles(const void *a, const void *b);
// Primitives drawn from a number of indices (or vertices); 0 for too few or
// an unknown type.
GeUInt32 _geD3D9PrimitiveCount(D3DPRIMITIVETYPE primType, GeUInt32 numIndices);

void GxD3D9AllInOneSetInstanceCallBack(GxPipelineNode *node, GxD3D9AllInOneInstanceCallBack callback);
GxD3D9AllInOneInstanceCallBack GxD3D9AllInOneGetInstanceCallBack(GxPipelineNode *node);
void GxD3D9AllInOneSetReinstanceCallBack(GxPipelineNode *node, GxD3D9AllInOneReinstanceCallBack callback);
GxD3D9AllInOneReinstanceCallBack GxD3D9AllInOneGetReinstanceCallBack(GxPipelineNode *node);
void GxD3D9AllInOneSetLightingCallBack(GxPipelineNode *node, GxD3D9AllInOneLightingCallBack callback);
GxD3D9AllInOneLightingCallBack GxD3D9AllInOneGetLightingCallBack(GxPipelineNode *node);
void GxD3D9AllInOneSetRenderCallBack(GxPipelineNode *node, GxD3D9AllInOneRenderCallBack callback);
GxD3D9AllInOneRenderCallBack GxD3D9AllInOneGetRenderCallBack(GxPipelineNode *node);

#endif
