// The tangent writer on the device's index buffers: tangents follow the
// texture's u direction, triangle strips take their windows, coincident
// vertices whose tangents point alike share one, and indices a buffer should
// not hold are passed over; an atomic whose geometry asks for tangents gets
// them instanced.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/d3d9fixture.h"
#include "world/baworldplugin.h"
#include "world/pipe/p2/d3d9/D3D9pipe.h"
#include "world/pipe/p2/d3d9/d3d9usage.h"
#include "world/pipe/p2/d3d9/d3d9vertexdeclaration.h"
#include "worldd3d9fixture.h"

namespace
{
class TangentTest : public D3D9EngineTest
{
protected:
    // Only the world plugin is needed for the tangent writer.
    void RegisterPlugins() override { ASSERT_TRUE(GpWorldPluginAttach()); }

    // Instanced data of one mesh over `indices`, drawn as `primType`.
    std::vector<GeV3d> Tangents(const std::vector<GeUInt16> &indices, D3DPRIMITIVETYPE primType,
                                GeUInt32 numVertices, GeUInt32 meshIndices = ~0u)
    {
        // A header followed directly by its single mesh, zero-initialised, stands for a resource
        // entry with one mesh.
        struct
        {
            GxD3D9ResEntryHeader header;
            GxD3D9InstanceData mesh;
        } entry = {};
        entry.header.numMeshes = 1;
        entry.header.primType = primType;
        entry.header.totalNumIndex = (GeUInt32)indices.size();
        entry.header.totalNumVertex = numVertices;
        // A meshIndices value other than ~0u overrides the mesh's index count so it can claim more
        // indices than the buffer holds.
        entry.mesh.numIndex = meshIndices == ~0u ? (GeUInt32)indices.size() : meshIndices;
        EXPECT_TRUE(GeD3D9IndexBufferCreate(entry.header.totalNumIndex, &entry.header.indexBuffer));
        GeUInt16 *locked = nullptr;
        entry.header.indexBuffer->Lock(0, 0, (void **)&locked, 0);
        std::copy(indices.begin(), indices.end(), locked);
        entry.header.indexBuffer->Unlock();

        // Filled with 9s; the expected zeros below show the writer sets vertices that no triangle
        // reaches.
        std::vector<GeV3d> out(numVertices, GeV3d{9, 9, 9});
        // Writes FLOAT3 tangents 12 bytes apart and returns that size.
        EXPECT_EQ(_gpD3D9VertexDeclarationInstTangent(D3DDECLTYPE_FLOAT3, (GeUInt8 *)out.data(), positions.data(),
                                                      normals.data(), nullptr, uvs.data(), &entry.header, 12),
                  12u);
        entry.header.indexBuffer->Release();
        return out;
    }

    // Two triangles meeting at the origin in the z = 0 plane, the second
    // mapped with its u axis turned by `degrees`.
    void TwoTriangles(GeReal degrees)
    {
        // Converts the angle to radians.
        const GeReal c = std::cos(degrees * 3.14159265f / 180), s = std::sin(degrees * 3.14159265f / 180);
        positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {-1, 0, 0}, {0, -1, 0}};
        uvs.clear();
        for (const GeV3d &p : positions)
            uvs.push_back(uvs.size() < 3 ? GeV2d{p.x, p.y} : GeV2d{p.x * c + p.y * s, -p.x * s + p.y * c});
        normals.assign(6, GeV3d{0, 0, 1});
    }

    std::vector<GeV3d> positions, normals;
    std::vector<GeV2d> uvs;
};

void ExpectVector(const GeV3d &v, GeReal x, GeReal y, GeReal z, const char *what)
{
    // Each component must be within 2e-3.
    EXPECT_NEAR(v.x, x, 2e-3f) << what;
    EXPECT_NEAR(v.y, y, 2e-3f) << what;
    EXPECT_NEAR(v.z, z, 2e-3f) << what;
}

// At 30 degrees the corners at the origin share the normalised sum, x = 1.866, y = 0.5, length
// 1.932, giving (0.966, 0.259, 0); at 50 degrees each keeps its own.
TEST_F(TangentTest, TangentsWithinThirtyDegreesAreWeldedAndFiftyAreNot)
{
    TwoTriangles(30);
    std::vector<GeV3d> t = Tangents({0, 1, 2, 3, 4, 5}, D3DPT_TRIANGLELIST, 6);
    // (1, 0, 0) + (cos 30, sin 30, 0), normalised, for both corners.
    const GeReal x = 1 + std::cos(3.14159265f / 6), y = std::sin(3.14159265f / 6), length = std::hypot(x, y);
    ExpectVector(t[0], x / length, y / length, 0, "welded first corner");
    ExpectVector(t[3], x / length, y / length, 0, "welded second corner");
    ExpectVector(t[1], 1, 0, 0, "first triangle");

    TwoTriangles(50);
    t = Tangents({0, 1, 2, 3, 4, 5}, D3DPT_TRIANGLELIST, 6);
    ExpectVector(t[0], 1, 0, 0, "first corner alone");
    ExpectVector(t[3], std::cos(50 * 3.14159265f / 180), std::sin(50 * 3.14159265f / 180), 0,
                 "second corner alone");
}

// With uv equal to xy the tangent is (1, 0, 0); the strip {0, 1, 2, 3} gives windows (0, 1, 2) and
// (3, 2, 1).
TEST_F(TangentTest, StripsTakeEveryWindowAndSkipRepeatedCorners)
{
    positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    normals.assign(4, GeV3d{0, 0, 1});
    // The second window (3, 2, 1) is the only one that reaches vertex 3.
    std::vector<GeV3d> t = Tangents({0, 1, 2, 3}, D3DPT_TRIANGLESTRIP, 4);
    ExpectVector(t[3], 1, 0, 0, "vertex of the second window");
    ExpectVector(t[0], 1, 0, 0, "vertex of the first window");
    // Windows (0, 1, 1) and (1, 1, 2) each repeat a corner, so every vertex, vertex 3 included,
    // stays zero.
    t = Tangents({0, 1, 1, 2}, D3DPT_TRIANGLESTRIP, 4);
    for (const GeV3d &v : t)
        ExpectVector(v, 0, 0, 0, "repeated corners contribute nothing");
}

// Seven indices give triangle (0, 1, 2), the refused triangle (3, 40, 5) and a single leftover
// index 4.
TEST_F(TangentTest, OutOfRangeIndicesAndIncompleteTrianglesArePassedOver)
{
    TwoTriangles(0);
    // The second triangle names vertex 40 of 6, and a seventh index starts a
    // triangle that never ends.
    std::vector<GeV3d> t = Tangents({0, 1, 2, 3, 40, 5, 4}, D3DPT_TRIANGLELIST, 6);
    ExpectVector(t[1], 1, 0, 0, "a whole triangle");
    ExpectVector(t[4], 0, 0, 0, "only in the refused triangle");
    // A mesh claiming more indices than the buffer holds reads only those.
    t = Tangents({0, 1, 2}, D3DPT_TRIANGLELIST, 6, 3000);
    ExpectVector(t[2], 1, 0, 0, "the indices present");
}

class AtomicTangentTest : public WorldD3D9Test
{
};

// A box with the tangent flag is drawn 5 units along z, then its instanced tangents are read back
// from the vertex buffer.
TEST_F(AtomicTangentTest, AGeometryAskingForTangentsGetsUnitTangentsAlongItsFaces)
{
    GpGeometry *box = BuildBox();
    GpD3D9GeometrySetUsageFlags(box, gpD3D9USAGETANGENTS);
    GpAtomic *atomic = GpAtomicCreate();
    GpAtomicSetGeometry(atomic, box, 0);
    GeFrame *place = GeFrameCreate();
    const GeV3d ahead = {0, 0, 5};
    GeFrameTranslate(place, &ahead, geCOMBINEREPLACE);
    GpAtomicSetFrame(atomic, place);
    Begin();
    EXPECT_EQ(GpAtomicRender(atomic), atomic);
    Show();

    GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(box->repEntry);
    D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH];
    UINT count = MAXD3DDECLLENGTH;
    ASSERT_EQ(header->vertexDeclaration->GetDeclaration(elements, &count), D3D_OK);
    const D3DVERTEXELEMENT9 *tangent = nullptr;
    // Skips the end marker, as in the sector layout test.
    for (UINT i = 0; i + 1 < count; i++)
        if (elements[i].Usage == D3DDECLUSAGE_TANGENT)
            tangent = &elements[i];
    ASSERT_NE(tangent, nullptr);
    EXPECT_EQ(tangent->Type, D3DDECLTYPE_DEC3N);
    // The stream comes from the tangent element's Stream field, not assumed to be 0.
    const GxD3D9VertexStream &stream = header->vertexStream[tangent->Stream];
    GeUInt8 *vertices = nullptr;
    // Locks read-only just the box's slice, from its offset over totalNumVertex strides.
    ASSERT_EQ(stream.vertexBuffer->Lock(stream.offset, header->totalNumVertex * stream.stride, (void **)&vertices,
                                        D3DLOCK_READONLY),
              D3D_OK);
    const GeV3d *normals = GpMorphTargetGetVertexNormals(GpGeometryGetMorphTarget(box, 0));
    for (GeUInt32 v = 0; v < header->totalNumVertex; v++)
    {
        GeV3d t;
        // Unpacks the packed DEC3N tangent into floats.
        _gpD3D9VertexDeclarationUnInstV3d(tangent->Type, &t, vertices + v * stream.stride + tangent->Offset);
        EXPECT_NEAR(GeV3dLength(&t), 1.0f, 0.01f) << "vertex " << v;
        // A tangent perpendicular to the normal lies in the face; this pairs instanced vertex v
        // with geometry vertex v.
        EXPECT_NEAR(GeV3dDotProduct(&t, &normals[v]), 0.0f, 0.01f) << "vertex " << v;
    }
    stream.vertexBuffer->Unlock();
    GpAtomicDestroy(atomic);
    GeFrameDestroy(place);
    GpGeometryDestroy(box);
}
} // namespace
