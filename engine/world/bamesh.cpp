// bamesh.cpp - the mesh module: mesh header blocks, the primitive-type
// tables, serial numbers, and build meshes from the module's free list.
#include "world/bamesh.h"

#include "world/baworlderr.h"
#include "world/baworldplugin.h"

// Module state: the build-mesh free list lives outside the instance, shared
// by every open instance.
GeModuleInfo meshModule;
// The header handed out for owners without triangles; `_gpMeshDestroy` spares it by address, not
// by contents. With meshCount 0, `GpMeshHeaderGetMeshes` points just past it and no mesh is ever
// read there.
GpMeshHeader gpMeshEmptyHeader = {0, 0, 0, 0, 0};
// Created by the first `_gpMeshOpen` and destroyed when the last instance closes, so it is NULL
// whenever no instance is open.
static GeFreeList *buildMeshFreeList = NULL;

#define gpBUILDMESHESPERBLOCK 50
#define gpMESHHEADERHINT (geMEMHINTOBJECT | gpID_MESHMODULE)
#define gpBUILDMESHTRIANGLESHINT (geMEMHINTGROWABLE | geMEMHINTOBJECT | gpID_MESHMODULE)

// ---------------------------------------------------------------------------
// Mesh headers

size_t _gpMeshHeaderBlockSize(GeUInt32 meshCount, GeUInt32 numIndices)
{
    // Header, then meshCount `GpMesh` records, then the u16 indices, with no gap. For 2 meshes and
    // 9 indices: sizeof(GpMeshHeader) + 2 * sizeof(GpMesh) + 18 bytes. The counts are widened to
    // size_t before multiplying.
    return sizeof(GpMeshHeader) + sizeof(GpMesh) * (size_t)meshCount +
           sizeof(GeUInt16) * (size_t)numIndices;
}

GpMeshHeader *_gpMeshHeaderCreate(size_t size)
{
    // Only the size is taken here; the caller fills every header field and the records after it.
    return (GpMeshHeader *)GeMalloc(size, gpMESHHEADERHINT);
}

GpMeshHeader *_gpMeshHeaderCreateLaidOut(GeUInt32 flags, GeUInt32 meshCount,
                                         GeUInt32 numIndices, GeUInt16 serialNumber)
{
    size_t bytes = _gpMeshHeaderBlockSize(meshCount, numIndices);
    GpMeshHeader *header = _gpMeshHeaderCreate(bytes);
    if (!header)
    {
        // The error carries the byte count that could not be had.
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)bytes);
        return NULL;
    }
    header->flags = flags;
    // Truncated to 16 bits; the generators in bameshop.cpp refuse counts above 0xFFFF before they
    // get here.
    header->meshCount = (GeUInt16)meshCount;
    header->serialNumber = serialNumber;
    header->totalIndices = numIndices;
    // A meshOffset of 0 puts the first `GpMesh` right after the header, which is the layout
    // `_gpMeshHeaderBlockSize` sized.
    header->meshOffset = 0;
    return header;
}

void _gpMeshHeaderDestroy(GpMeshHeader *meshHeader)
{
    GEASSERT(meshHeader);
    GeFree(meshHeader);
}

BOOL _gpMeshDestroy(GpMeshHeader *meshHeader)
{
    // A NULL header counts as destroyed and still gives TRUE.
    GECHECK(meshHeader, TRUE);
    // Only the shared empty header is spared: a header of our own whose fields
    // are all 0 (no meshes, serial number wrapped to 0) is still a block to free.
    if (meshHeader != &gpMeshEmptyHeader)
        _gpMeshHeaderDestroy(meshHeader);
    return TRUE;
}

GePrimitiveType GpMeshHeaderGetPrimType(const GpMeshHeader *meshHeader)
{
    GECHECK(meshHeader, gePRIMTYPENAPRIMTYPE);
    // Only the low byte picks the type; higher flag bits are ignored here.
    GeUInt32 type = meshHeader->flags & gpMESHHEADERPRIMMASK;
    // Above 0x10 is refused. Values up to 0x10 with no type of their own (3, 5 to 7, 9 to 15) give
    // gePRIMTYPENAPRIMTYPE, because `_gpMeshOpen` filled the table with it first. For example,
    // flags 0x103 give type 3 and so no type.
    GECHECK(type <= gpMESHHEADERPOINTLIST, gePRIMTYPENAPRIMTYPE);
    return (GePrimitiveType)GPMESHGLOBAL(meshFlagsToPrimType)[type];
}

GpMeshHeader *GpMeshHeaderSetPrimType(GpMeshHeader *meshHeader, GePrimitiveType primType)
{
    GECHECK(meshHeader, NULL);
    // Only line list through point list are accepted, so gePRIMTYPENAPRIMTYPE cannot be set; the
    // flag bits above the low byte are kept.
    GECHECK(primType >= gePRIMTYPELINELIST && primType <= gePRIMTYPEPOINTLIST, NULL);
    meshHeader->flags = (meshHeader->flags & ~(GeUInt32)gpMESHHEADERPRIMMASK) |
                        GPMESHGLOBAL(primTypeToMeshFlags)[primType];
    return meshHeader;
}

GpMeshHeader *_gpMeshHeaderForAllMeshes(GpMeshHeader *meshHeader, GpMeshCallBack fpCallBack,
                                        void *data)
{
    GEASSERT(meshModule.numInstances);
    GECHECK(meshHeader, NULL);
    GECHECK(fpCallBack, NULL);
    GpMesh *mesh = GpMeshHeaderGetMeshes(meshHeader);
    // A callback returning NULL stops the walk, but the header is returned either way, so the
    // caller cannot tell that the walk stopped early.
    for (GeUInt32 i = 0; i < meshHeader->meshCount; i++)
    {
        if (!fpCallBack(&mesh[i], meshHeader, data))
            break;
    }
    return meshHeader;
}

GeUInt16 _gpMeshGetNextSerialNumber(void)
{
    // Post-increment: the caller gets the current value. The counter starts at 1 on each open, and
    // after 65535 the next value handed out is 0.
    return GPMESHGLOBAL(nextSerialNumber)++;
}

// ---------------------------------------------------------------------------
// Build meshes

GpBuildMesh *_gpBuildMeshCreate(GeUInt32 bufferSize)
{
    GEASSERT(meshModule.numInstances);
    // The record comes from the module's shared free list, so the module must be open.
    GpBuildMesh *buildMesh = (GpBuildMesh *)GeFreeListAlloc(buildMeshFreeList, gpMESHHEADERHINT);
    if (!buildMesh)
    {
        GPWORLDERROR(E_GE_NOMEM, (GeInt32)sizeof(GpBuildMesh));
        return NULL;
    }
    // On a failed triangle allocation the record goes back to the free list, so nothing is left
    // half-built.
    buildMesh->triangleBufferSize = bufferSize;
    buildMesh->numTriangles = 0;
    buildMesh->meshTriangles = NULL;
    // A size of 0 leaves meshTriangles NULL; the first `_gpBuildMeshAddTriangle` then mallocs
    // instead of reallocating.
    if (bufferSize > 0)
    {
        size_t bytes = sizeof(GpBuildMeshTriangle) * (size_t)bufferSize;
        buildMesh->meshTriangles =
            (GpBuildMeshTriangle *)GeMalloc(bytes, gpBUILDMESHTRIANGLESHINT);
        if (!buildMesh->meshTriangles)
        {
            GeFreeListFree(buildMeshFreeList, buildMesh);
            GPWORLDERROR(E_GE_NOMEM, (GeInt32)bytes);
            return NULL;
        }
    }
    return buildMesh;
}

BOOL _gpBuildMeshDestroy(GpBuildMesh *buildMesh)
{
    GECHECK(buildMesh, TRUE);
    if (buildMesh->meshTriangles)
        GeFree(buildMesh->meshTriangles);
    GeFreeListFree(buildMeshFreeList, buildMesh);
    return TRUE;
}

GpBuildMesh *_gpBuildMeshAddTriangle(GpBuildMesh *buildMesh, GpMaterial *material,
                                     GeInt32 vert1, GeInt32 vert2, GeInt32 vert3,
                                     GeUInt16 matIndex, GeUInt16 textureIndex,
                                     GeUInt16 rasterIndex, GeUInt16 pipelineIndex)
{
    GECHECK(buildMesh, NULL);
    // Growth is by exactly one slot. With capacity 4 and 4 triangles, the array is resized to 5.
    // On failure the old array and the counts are left untouched.
    if (buildMesh->numTriangles >= buildMesh->triangleBufferSize)
    {
        // Callers size the build mesh for their triangles, so growth is rare
        // and one triangle at a time.
        size_t bytes = sizeof(GpBuildMeshTriangle) * ((size_t)buildMesh->numTriangles + 1);
        GpBuildMeshTriangle *grown =
            buildMesh->meshTriangles
                ? (GpBuildMeshTriangle *)GeRealloc(buildMesh->meshTriangles, bytes,
                                                   gpBUILDMESHTRIANGLESHINT)
                : (GpBuildMeshTriangle *)GeMalloc(bytes, gpBUILDMESHTRIANGLESHINT);
        if (!grown)
        {
            GPWORLDERROR(E_GE_NOMEM, (GeInt32)bytes);
            return NULL;
        }
        buildMesh->meshTriangles = grown;
        buildMesh->triangleBufferSize = buildMesh->numTriangles + 1;
    }
    GpBuildMeshTriangle *triangle = &buildMesh->meshTriangles[buildMesh->numTriangles++];
    // The vertex indices are cut to 16 bits, the width of the mesh indices they become.
    triangle->vertIndex[0] = (GeUInt16)vert1;
    triangle->vertIndex[1] = (GeUInt16)vert2;
    triangle->vertIndex[2] = (GeUInt16)vert3;
    triangle->material = material;
    triangle->matIndex = matIndex;
    triangle->textureIndex = textureIndex;
    triangle->rasterIndex = rasterIndex;
    triangle->pipelineIndex = pipelineIndex;
    return buildMesh;
}

// ---------------------------------------------------------------------------
// Module open and close

void *_gpMeshOpen(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)size;
    // Set on every open, so the globals block addressed afterwards is the one at the latest
    // offset.
    meshModule.globalsOffset = offset;
    if (meshModule.numInstances == 0)
    {
        // If this fails, NULL is returned before numInstances is raised, so a failed first open
        // leaves the module closed.
        buildMeshFreeList = GeFreeListCreate((GeInt32)sizeof(GpBuildMesh), gpBUILDMESHESPERBLOCK,
                                             (GeInt32)alignof(GpBuildMesh),
                                             geMEMHINTENGINE | gpID_MESHMODULE);
        if (!buildMeshFreeList)
            return NULL;
    }
    GpMeshGlobals *globals = GEMODULEGLOBALS(GpMeshGlobals, meshModule);
    globals->stripFreeList = NULL;
    globals->nextSerialNumber = 1;
    // Every slot is filled with "no type" first, so flag values between the listed ones map to
    // nothing.
    for (GeUInt8 &entry : globals->meshFlagsToPrimType)
        entry = gePRIMTYPENAPRIMTYPE;
    globals->meshFlagsToPrimType[gpMESHHEADERTRILIST] = gePRIMTYPETRILIST;
    globals->meshFlagsToPrimType[gpMESHHEADERTRISTRIP] = gePRIMTYPETRISTRIP;
    globals->meshFlagsToPrimType[gpMESHHEADERTRIFAN] = gePRIMTYPETRIFAN;
    globals->meshFlagsToPrimType[gpMESHHEADERLINELIST] = gePRIMTYPELINELIST;
    globals->meshFlagsToPrimType[gpMESHHEADERPOLYLINE] = gePRIMTYPEPOLYLINE;
    globals->meshFlagsToPrimType[gpMESHHEADERPOINTLIST] = gePRIMTYPEPOINTLIST;
    // A header asked for no primitive type gets the triangle-list flags, 0.
    globals->primTypeToMeshFlags[gePRIMTYPENAPRIMTYPE] = gpMESHHEADERTRILIST;
    globals->primTypeToMeshFlags[gePRIMTYPELINELIST] = gpMESHHEADERLINELIST;
    globals->primTypeToMeshFlags[gePRIMTYPEPOLYLINE] = gpMESHHEADERPOLYLINE;
    globals->primTypeToMeshFlags[gePRIMTYPETRILIST] = gpMESHHEADERTRILIST;
    globals->primTypeToMeshFlags[gePRIMTYPETRISTRIP] = gpMESHHEADERTRISTRIP;
    globals->primTypeToMeshFlags[gePRIMTYPETRIFAN] = gpMESHHEADERTRIFAN;
    globals->primTypeToMeshFlags[gePRIMTYPEPOINTLIST] = gpMESHHEADERPOINTLIST;
    meshModule.numInstances++;
    return instance;
}

void *_gpMeshClose(void *instance, GeInt32 offset, GeInt32 size)
{
    (void)offset;
    (void)size;
    meshModule.numInstances--;
    // The shared free list is freed only when the last instance closes; the others keep using it.
    if (meshModule.numInstances == 0 && buildMeshFreeList)
    {
        GeFreeListDestroy(buildMeshFreeList);
        buildMeshFreeList = NULL;
    }
    return instance;
}
