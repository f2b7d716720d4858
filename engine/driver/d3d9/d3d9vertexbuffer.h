// d3d9vertexbuffer.h - vertex memory of the Direct3D 9 driver. Shared static
// buffers: byte ranges of large managed-pool buffers, one pool of buffers per
// vertex stride, given back and merged when freed. Dynamic buffers: write-only
// buffers recycled by size, and a ring of four 256 KB buffers that callers
// append vertices to every frame, locking without overwrite while there is
// room and with discard when a buffer starts again. Dynamic buffers live in the
// default pool on a device with hardware transform and lighting, so they are
// released before a device reset and made again after it.
#ifndef D3D9VERTEXBUFFER_H
#define D3D9VERTEXBUFFER_H

#include "driver/d3d9/d3d9types.h"

struct GeFreeList;

// A free byte range of one shared buffer.
struct GeD3D9VertexBufferFreeRange
{
    GeUInt32 offset;
    GeUInt32 size;
    IDirect3DVertexBuffer9 *vertexBuffer;
    GeD3D9VertexBufferFreeRange *next;
    GeD3D9VertexBufferFreeRange *previous;
};

// A shared buffer made for a stride, with its size so that ranges given back
// can be checked against it.
struct GeD3D9CreatedVertexBuffer
{
    IDirect3DVertexBuffer9 *vertexBuffer;
    GeUInt32 size;
    GeD3D9CreatedVertexBuffer *next;
};

// Everything shared between requests of one stride.
struct GeD3D9VertexBufferStride
{
    GeUInt32 stride;
    GeD3D9VertexBufferFreeRange *freeRanges;
    GeD3D9CreatedVertexBuffer *createdBuffers;
    GeD3D9VertexBufferStride *next;
};

// A dynamic buffer; owner is the caller's variable that holds it, cleared and
// refilled around a device reset.
struct GeD3D9DynamicVertexBuffer
{
    GeUInt32 size;
    BOOL used;
    IDirect3DVertexBuffer9 *vertexBuffer;
    IDirect3DVertexBuffer9 **owner;
    GeD3D9DynamicVertexBuffer *next;
};

// One buffer of the ring: the first free byte, its size and its buffer.
struct GeD3D9DynamicRingSlot
{
    GeUInt32 offset;
    GeUInt32 size;
    IDirect3DVertexBuffer9 *vertexBuffer;
};

#define GED3D9RINGSLOTS 4

struct GeD3D9VertexBufferManager
{
    GeUInt32 defaultSize;
    GeD3D9VertexBufferStride *strides;
    GeFreeList *strideFreeList;
    GeFreeList *rangeFreeList;
    GeFreeList *createdFreeList;
    // Ranges handed out and not given back, the shared buffers made and the
    // bytes handed out and not given back.
    GeUInt32 blocksCreated;
    GeUInt32 numVertexBuffersCreated;
    GeUInt32 bytesReserved;

    GeD3D9DynamicVertexBuffer *dynamicBuffers;
    GeFreeList *dynamicFreeList;
    GeUInt32 numDynamicBuffers;
    GeUInt32 currentRingSlot;
    GeD3D9DynamicRingSlot ring[GED3D9RINGSLOTS];
};

extern GeD3D9VertexBufferManager _geD3D9VertexBuffers;

// Shared static buffers.
BOOL GeD3D9CreateVertexBuffer(GeUInt32 stride, GeUInt32 size, IDirect3DVertexBuffer9 **vertexBuffer, GeUInt32 *offset);
void GeD3D9DestroyVertexBuffer(GeUInt32 stride, GeUInt32 size, IDirect3DVertexBuffer9 *vertexBuffer, GeUInt32 offset);
void GeD3D9VertexBufferManagerChangeDefaultSize(GeUInt32 size);

// Dynamic buffers and the ring. A lock gives the vertex index to draw from as
// the base vertex (or start vertex) of the draw.
BOOL GeD3D9DynamicVertexBufferCreate(GeUInt32 size, IDirect3DVertexBuffer9 **vertexBuffer);
void GeD3D9DynamicVertexBufferDestroy(IDirect3DVertexBuffer9 *vertexBuffer);
BOOL GeD3D9DynamicVertexBufferLock(GeUInt32 stride, GeUInt32 numVertices, IDirect3DVertexBuffer9 **vertexBufferOut,
                                   void **vertexDataOut, GeUInt32 *baseIndexOut);
BOOL GeD3D9DynamicVertexBufferUnlock(IDirect3DVertexBuffer9 *vertexBuffer);
void _geD3D9DynamicVertexBufferManagerForceDiscard(void);
BOOL D3D9DynamicVertexBufferManagerCreate(void);

// Around a device reset, and from device start to stop.
void _geD3D9DynamicVertexBufferRelease(void);
BOOL _geD3D9DynamicVertexBufferRestore(void);
BOOL _geD3D9VertexBufferManagerOpen(void);
void _geD3D9VertexBufferManagerClose(void);

#endif
