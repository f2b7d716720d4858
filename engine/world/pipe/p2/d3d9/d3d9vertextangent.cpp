// d3d9vertextangent.cpp - the tangent writer: every triangle of the instanced
// meshes adds its own tangent (not weighted by area) to its three corners;
// vertices split only for their texture coordinates are welded back so that
// they share one tangent; the sums are normalised and written like vectors.
// Indices read back from the index buffer are checked against the vertex
// count, since native data may hold any value.
#include <algorithm>
#include <cmath>

#include "plcore/gedebug.h"
#include "plcore/gememory.h"
#include "world/baworld.h"
#include "world/pipe/p2/d3d9/D3D9pipe.h"
#include "world/pipe/p2/d3d9/d3d9vertexdeclaration.h"

namespace
{
// Both arrays taken with this hint are freed before the tangent writer returns.
constexpr GeUInt32 MEMHINTTANGENT = geMEMHINTTEMPORARY | 0x50D;
// Smallest magnitude of the texture-coordinate determinant du1*dv2 - dv1*du2 that AddTriangle will
// divide by; a triangle whose coordinates are collinear or repeated falls below it and adds
// nothing.
constexpr GeReal DEGENERATEMAPPING = 1e-12f;
// Largest difference per coordinate, compared in double, for two vertices to count as one place.
constexpr GeReal WELDDISTANCE = 1e-6f;
constexpr GeReal WELDNORMALS = 0.9999f;
// Least cosine between two accumulated tangent sums for them to be welded.
constexpr GeReal WELDTANGENTS = 0.7f;

// Vertex arrays indexed by vertex number; only one of the two normal arrays is needed, and
// NormalOf prefers the unpacked one.
struct TangentSources
{
    const GeV3d *pos;
    const GeV3d *normal;
    const GpVertexNormal *packedNormal;
    const GeV2d *texCoord;
    GeUInt32 numVertices;
};

void Accumulate(const GxD3D9ResEntryHeader *header, const GeUInt16 *indices, const TangentSources &src,
                GeV3d *tangents);
void AddTriangle(const TangentSources &src, GeUInt32 a, GeUInt32 b, GeUInt32 c, GeV3d *tangents);
void Weld(const TangentSources &src, GeV3d *tangents, GeUInt32 *rep);
GeV3d NormalOf(const TangentSources &src, GeUInt32 i);
} // namespace

// Returns 0 for an unknown type, the size of one element of the type whenever nothing is computed,
// and otherwise what the vector writer returns once the summed, welded and normalised tangents are
// written at the given stride.
GeUInt32 _gpD3D9VertexDeclarationInstTangent(GeUInt32 type, GeUInt8 *mem, const GeV3d *pos,
                                             const GeV3d *normal, const GpVertexNormal *packedNormal,
                                             const GeV2d *texCoord, const GxD3D9ResEntryHeader *meshHeader,
                                             GeInt32 stride)
{
    GECHECK(type < D3DDECLTYPE_UNUSED, 0);
    const GeUInt32 size = _gpD3D9VertexDeclarationGetSize(type);
    GECHECK(NULL != mem, size);
    GECHECK(NULL != pos, size);
    GECHECK(NULL != normal || NULL != packedNormal, size);
    GECHECK(NULL != texCoord, size);
    GECHECK(NULL != meshHeader, size);
    GECHECK(NULL != meshHeader->indexBuffer, size);
    const TangentSources src = {pos, normal, packedNormal, texCoord, meshHeader->totalNumVertex};
    // With no vertices nothing is allocated, locked or written.
    if (src.numVertices == 0)
        return size;

    // Zeroed, since AddTriangle only adds into these sums; rep needs no clearing because Weld sets
    // every entry.
    GeV3d *tangents = (GeV3d *)GeCalloc(src.numVertices, sizeof(GeV3d), MEMHINTTANGENT);
    GeUInt32 *rep = (GeUInt32 *)GeMalloc(sizeof(GeUInt32) * src.numVertices, MEMHINTTANGENT);
    GeUInt16 *indices = NULL;
    // The chain stops at the first failure, so the index buffer is locked only when both arrays
    // exist and is unlocked only on the path that locked it; the lock covers totalNumIndex 16-bit
    // indices.
    const BOOL ready = tangents && rep &&
                       SUCCEEDED(meshHeader->indexBuffer->Lock(0, meshHeader->totalNumIndex * 2,
                                                               (void **)&indices, 0)) &&
                       indices;
    GeUInt32 result = size;
    if (ready)
    {
        Accumulate(meshHeader, indices, src, tangents);
        // Unlocked as soon as the sums are built: welding reads only positions, normals and the
        // sums.
        meshHeader->indexBuffer->Unlock();
        Weld(src, tangents, rep);
        result = _gpD3D9VertexDeclarationInstV3d(type, mem, tangents, (GeInt32)src.numVertices, stride);
    }
    // Either allocation may have failed alone, so each is freed on its own.
    if (rep)
        GeFree(rep);
    if (tangents)
        GeFree(tangents);
    return result;
}

// ---------------------------------------------------------------------------
// Internal helpers

namespace
{
void Accumulate(const GxD3D9ResEntryHeader *header, const GeUInt16 *indices, const TangentSources &src,
                GeV3d *tangents)
{
    // Each mesh record names its own range of the shared index buffer, with indices relative to
    // the mesh's minVert.
    const GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes((GxD3D9ResEntryHeader *)header);
    const BOOL list = header->primType == D3DPT_TRIANGLELIST;
    for (GeUInt32 m = 0; m < header->numMeshes; m++, mesh++)
    {
        // Only the indices the buffer holds.
        if (mesh->startIndex > header->totalNumIndex)
            continue;
        // Example: 100 indices in all, startIndex 90 and numIndex 30 leave 10 to read.
        const GeUInt32 numIndex = std::min(mesh->numIndex, header->totalNumIndex - mesh->startIndex);
        const GeUInt16 *k = indices + mesh->startIndex;
        auto vertex = [&](GeUInt32 position) { return (GeUInt32)k[position] + mesh->minVert; };
        // An incomplete last triangle has fewer than three indices left.
        for (GeUInt32 i = 0; i + 2 < numIndex; i += list ? 3 : 1)
        {
            // Lists step three indices to the next triangle and strips one; with 7 list indices,
            // triangles start at 0 and 3 and the seventh index is left over.
            GeUInt32 a = vertex(i), b = vertex(i + 1), c = vertex(i + 2);
            if (!list)
            {
                // Every other triangle of a strip runs the opposite way round; swapping its outer
                // corners, as indices 1,2,3 becoming 3,2,1, keeps every triangle in the same
                // order.
                if (i & 1)
                    std::swap(a, c);
                // Strips repeat an index to join pieces, and such triangles are skipped; a
                // repeated index in a list instead leaves the texture determinant at zero, so
                // AddTriangle drops it.
                if (a == b || b == c || a == c)
                    continue;
            }
            // A triangle with any corner outside the vertex arrays is dropped whole.
            if (a < src.numVertices && b < src.numVertices && c < src.numVertices)
                AddTriangle(src, a, b, c, tangents);
        }
    }
}

// For each axis, the cross product of the two edges' (position difference, du, dv) holds the
// determinant in x and the negated tangent component times it in y, so subtracting y/x adds that
// component to each corner. Example: corners (0,0,0), (1,0,0), (0,1,0) with coordinates (0,0),
// (1,0), (0,1) give determinant 1 and add (1,0,0).
void AddTriangle(const TangentSources &src, GeUInt32 a, GeUInt32 b, GeUInt32 c, GeV3d *tangents)
{
    const GeReal du1 = src.texCoord[b].x - src.texCoord[a].x, dv1 = src.texCoord[b].y - src.texCoord[a].y;
    const GeReal du2 = src.texCoord[c].x - src.texCoord[a].x, dv2 = src.texCoord[c].y - src.texCoord[a].y;
    const GeReal *pa = &src.pos[a].x, *pb = &src.pos[b].x, *pc = &src.pos[c].x;
    for (int axis = 0; axis < 3; axis++)
    {
        const GeV3d first = {pb[axis] - pa[axis], du1, dv1}, second = {pc[axis] - pa[axis], du2, dv2};
        GeV3d cross;
        GeV3dCrossProduct(&cross, &first, &second);
        // cross.x is du1*dv2 - dv1*du2 on every axis, so either all three axes are added or none.
        if (std::fabs(cross.x) > DEGENERATEMAPPING)
        {
            const GeReal step = cross.y / cross.x;
            (&tangents[a].x)[axis] -= step;
            (&tangents[b].x)[axis] -= step;
            (&tangents[c].x)[axis] -= step;
        }
    }
}

// Welds every later vertex at the same place with the same normal and a
// tangent pointing alike into the first one, then normalises.
void Weld(const TangentSources &src, GeV3d *tangents, GeUInt32 *rep)
{
    const GeUInt32 n = src.numVertices;
    // Each vertex starts as its own representative; rep[j] is only ever set to some i below j.
    for (GeUInt32 i = 0; i < n; i++)
        rep[i] = i;
    for (GeUInt32 i = 0; i < n; i++)
    {
        const GeV3d &p = src.pos[i];
        const GeV3d normalI = NormalOf(src, i);
        for (GeUInt32 j = i + 1; j < n; j++)
        {
            // j has already been welded into a vertex at or before i.
            if (rep[j] <= i)
                continue;
            const GeV3d &q = src.pos[j];
            if (std::fabs((double)p.x - q.x) > (double)WELDDISTANCE ||
                std::fabs((double)p.y - q.y) > (double)WELDDISTANCE ||
                std::fabs((double)p.z - q.z) > (double)WELDDISTANCE)
                continue;
            const GeV3d normalJ = NormalOf(src, j);
            // Written as a negated test so that a NaN from bad normals counts as a mismatch.
            if (!(GeV3dDotProduct(&normalI, &normalJ) >= WELDNORMALS))
                continue;
            // Cosine of the angle between the two sums; a zero sum makes it NaN, which the negated
            // test below treats as unlike.
            const GeReal alike = GeV3dDotProduct(&tangents[i], &tangents[j]) / GeV3dLength(&tangents[i]) /
                                 GeV3dLength(&tangents[j]);
            if (!(alike > WELDTANGENTS))
                continue;
            // Later candidates are compared with this grown sum, not with i's own triangles alone.
            GeV3dAdd(&tangents[i], &tangents[i], &tangents[j]);
            rep[j] = i;
        }
    }
    for (GeUInt32 i = 0; i < n; i++)
    {
        // rep[i] is below i, so the representative's tangent was already settled earlier in this
        // loop and is copied as it stands.
        if (rep[i] == i)
            GeV3dScale(&tangents[i], &tangents[i], _geInvSqrt(GeV3dDotProduct(&tangents[i], &tangents[i])));
        else
            tangents[i] = tangents[rep[i]];
    }
}

GeV3d NormalOf(const TangentSources &src, GeUInt32 i)
{
    if (src.normal)
        return src.normal[i];
    const GpVertexNormal &packed = src.packedNormal[i];
    // Packed components are scaled by 1/128, so 64 becomes 0.5.
    return {packed.x * (1.0f / 128.0f), packed.y * (1.0f / 128.0f), packed.z * (1.0f / 128.0f)};
}
} // namespace
