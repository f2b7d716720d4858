// bamesh.h - mesh headers, build meshes and the mesh module (0x502). A
// geometry or a world sector is drawn from its mesh header: one index list
// per material, all of one primitive type, in one block (header, then the
// GpMesh records, then their u16 indices). Unlock gathers the owner's
// triangles in a build mesh that the mesh optimiser (bameshop.h) turns into
// a header; each new header takes a serial number, which tells the renderer
// to instance the owner again.
#ifndef BAMESH_H
#define BAMESH_H

#include "gedevice.h"
#include "geengine.h"
#include "world/bamateri.h"

// The low byte of a mesh header's flags: the primitive type of its meshes
// (0 is a triangle list).
enum GpMeshHeaderFlags : GeUInt32
{
    gpMESHHEADERTRILIST = 0x00,
    gpMESHHEADERTRISTRIP = 0x01,
    gpMESHHEADERTRIFAN = 0x02,
    gpMESHHEADERLINELIST = 0x04,
    gpMESHHEADERPOLYLINE = 0x08,
    gpMESHHEADERPOINTLIST = 0x10,
    gpMESHHEADERPRIMMASK = 0xFF
};

struct GpMesh
{
    GeUInt16 *indices;    // inside the header's block
    GeUInt32 numIndices;
    GpMaterial *material; // the owner's material list holds the reference
};

struct GpMeshHeader
{
    GeUInt32 flags;
    GeUInt16 meshCount;
    GeUInt16 serialNumber;
    GeUInt32 totalIndices;
    GeUInt32 meshOffset; // bytes from the end of the header to the first mesh
};

struct GpBuildMeshTriangle
{
    GeUInt16 vertIndex[3];
    GpMaterial *material;
    GeUInt16 matIndex;      // the material's slot in the owner's list
    GeUInt16 textureIndex;  // sort keys: the position of the triangle's
    GeUInt16 rasterIndex;   // texture, raster and pipeline among those met
    GeUInt16 pipelineIndex; // so far in the owner
};

struct GpBuildMesh
{
    GeUInt32 triangleBufferSize; // capacity in triangles
    GeUInt32 numTriangles;
    GpBuildMeshTriangle *meshTriangles; // NULL while the capacity is 0
};

// The mesh module's block.
struct GpMeshGlobals
{
    GeFreeList *stripFreeList; // the strippers' strip records during one run
    GeUInt16 nextSerialNumber;
    GeUInt8 meshFlagsToPrimType[gpMESHHEADERPOINTLIST + 1];
    GeUInt8 primTypeToMeshFlags[gePRIMTYPEPOINTLIST + 1];
};

extern GeModuleInfo meshModule;
// The header of an owner without triangles: all fields 0, never freed.
extern GpMeshHeader gpMeshEmptyHeader;

#define GPMESHGLOBAL(var) (GEMODULEGLOBALS(GpMeshGlobals, meshModule)->var)

// The meshes of a header.
inline GpMesh *GpMeshHeaderGetMeshes(GpMeshHeader *meshHeader)
{
    return (GpMesh *)((GeUInt8 *)(meshHeader + 1) + meshHeader->meshOffset);
}

// Bytes of a header block with meshCount meshes and numIndices indices.
size_t _gpMeshHeaderBlockSize(GeUInt32 meshCount, GeUInt32 numIndices);
GpMeshHeader *_gpMeshHeaderCreate(size_t size);
// A block for meshCount meshes and numIndices indices with its header
// fields set (meshOffset 0); NULL with E_GE_NOMEM.
GpMeshHeader *_gpMeshHeaderCreateLaidOut(GeUInt32 flags, GeUInt32 meshCount,
                                         GeUInt32 numIndices, GeUInt16 serialNumber);
void _gpMeshHeaderDestroy(GpMeshHeader *meshHeader);
// Frees the header unless it is the shared empty one; TRUE.
BOOL _gpMeshDestroy(GpMeshHeader *meshHeader);

GePrimitiveType GpMeshHeaderGetPrimType(const GpMeshHeader *meshHeader);
GpMeshHeader *GpMeshHeaderSetPrimType(GpMeshHeader *meshHeader, GePrimitiveType primType);

typedef GpMesh *(*GpMeshCallBack)(GpMesh *mesh, GpMeshHeader *meshHeader, void *data);
GpMeshHeader *_gpMeshHeaderForAllMeshes(GpMeshHeader *meshHeader, GpMeshCallBack fpCallBack,
                                        void *data);

// The counter's value, then counts on (wrapping at 16 bits).
GeUInt16 _gpMeshGetNextSerialNumber(void);

GpBuildMesh *_gpBuildMeshCreate(GeUInt32 bufferSize);
BOOL _gpBuildMeshDestroy(GpBuildMesh *buildMesh);
GpBuildMesh *_gpBuildMeshAddTriangle(GpBuildMesh *buildMesh, GpMaterial *material,
                                     GeInt32 vert1, GeInt32 vert2, GeInt32 vert3,
                                     GeUInt16 matIndex, GeUInt16 textureIndex,
                                     GeUInt16 rasterIndex, GeUInt16 pipelineIndex);
// The position of value among the count values, appended when absent: the
// sort keys of unlock. The caller's array holds a slot for every distinct
// value it can meet: no more than the materials, nor the triangles it adds.
GeUInt16 _gpBuildMeshDistinctIndex(const void **values, GeUInt16 *count, const void *value);

void *_gpMeshOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_gpMeshClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
