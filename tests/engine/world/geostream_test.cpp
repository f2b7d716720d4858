// geostream_test.cpp - the geometry chunk: its layout byte for byte, round
// trips, the sorted-ness check on both sides, and refusal of damaged data.
#include <gtest/gtest.h>

#include <cstring>

#include "handmodels.h"
#include "support/modelbuilder.h"
#include "support/streamtest.h"
#include "worldtest.h"
#include "world/bageosort.h"
#include "world/bageostream.h"
#include "world/baworldplugin.h"

namespace {

// Offsets in a written quad: chunk header, struct header, then the struct.
constexpr size_t structLengthAt = 16;
// Each chunk header is 12 bytes: type, length, then stamp. So 16 and 20 are the struct header's
// length and stamp, and 24 is the struct's first word.
constexpr size_t structStampAt = 20;
// The format word, then the triangle count at 28, the vertex count at 32 and the morph-target
// count at 36.
constexpr size_t formatAt = 24;
constexpr size_t numVerticesAt = 32;
constexpr size_t numMorphTargetsAt = 36;
// In the quad, 16 bytes of prelit colours (from 40) and 32 bytes of texture coordinates (from 56)
// come before the triangles.
constexpr size_t trianglesAt = 88;
// The two 8-byte triangles end at 104. The sphere's centre and radius follow, so the radius is at
// 116, then the positions flag at 120 and the normals flag at 124.
constexpr size_t radiusAt = 116;

class GeoStreamTest : public WorldTest
{
protected:
    // Writes into a memory stream and expects the writer to return its geometry.
    Bytes Write(const GpGeometry *geometry)
    {
        GeStream *stream = OpenWriter();
        EXPECT_EQ(GpGeometryStreamWrite(geometry, stream), geometry);
        return TakeWritten(stream);
    }

    // Finds the geometry chunk header first so that the reader starts on its body. A successful
    // read must consume every byte that remains.
    GpGeometry *Read(const Bytes &bytes)
    {
        MemoryReader reader(bytes);
        if (!GeStreamFindChunk(reader.stream(), gpID_GEOMETRY, nullptr, nullptr))
            return nullptr;
        GpGeometry *geometry = GpGeometryStreamRead(reader.stream());
        if (geometry)
        {
            EXPECT_EQ(reader.Remaining(), 0u);
        }
        return geometry;
    }

    GpGeometry *RoundTrip(const GpGeometry *geometry)
    {
        return Read(Write(geometry));
    }
};

// The 200 bytes are 16 of counts, 16 of colours, 32 of coordinates, 16 of triangles, 24 for the
// sphere and two flags, and 48 each of positions and normals.
TEST_F(GeoStreamTest, TheQuadRoundTripsWithA200ByteStruct)
{
    GpGeometry *quad = BuildQuad({10, 20, 30, 40});
    Bytes bytes = Write(quad);
    EXPECT_EQ(bytes.size(), 12 + GpGeometryStreamGetSize(quad));
    EXPECT_EQ(GeometryStreamGetSizeActual(quad), 200u);
    Bytes head(bytes.begin(), bytes.begin() + 40);
    Bytes expected;
    PutHeader(&expected, 15, GpGeometryStreamGetSize(quad));
    PutHeader(&expected, 1, 200);
    // 0x1001C holds one coordinate set in bits 16 to 23 and flags 0x1C below. The copy's flags
    // come back as 0x1C, without the count.
    PutU32(&expected, 0x1001C);
    PutU32(&expected, 2);
    PutU32(&expected, 4);
    PutU32(&expected, 1);
    EXPECT_EQ(head, expected);

    GpGeometry *copy = Read(bytes);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->flags, 0x1Cu);
    EXPECT_EQ(DescribeGeometry(copy), DescribeGeometry(quad));
    EXPECT_EQ(GpMeshHeaderGetPrimType(copy->meshHeader), GpMeshHeaderGetPrimType(quad->meshHeader));
    EXPECT_TRUE(reports.All().empty());
    GpGeometryDestroy(copy);
    GpGeometryDestroy(quad);
}

// The quad must read the same whether its mesh extension is stored or built by the reader as a
// triangle list.
TEST_F(GeoStreamTest, TheHandBuiltQuadReadsToWhatItDescribes)
{
    for (bool withMeshes : {false, true})
    {
        GpGeometry *quad = Read(HandGeometry(withMeshes));
        ASSERT_NE(quad, nullptr);
        EXPECT_EQ(quad->flags, 0x1Cu);
        EXPECT_EQ(quad->numTexCoordSets, 1);
        // The colour word 0xFF8040C0 is written little-endian, so the second byte, 0x40, is green.
        EXPECT_EQ(quad->preLitColours[2].green, 0x40);
        // Vertex 1 has bit 0 set, so HandGeometry gave it u = 1.
        EXPECT_EQ(quad->texCoords[0][1].u, 1.0f);
        EXPECT_EQ(quad->triangles[1].vertIndex[0], 1);
        EXPECT_EQ(quad->triangles[1].vertIndex[1], 3);
        EXPECT_EQ(quad->morphTargets[0].verts[3].y, 1.0f);
        EXPECT_EQ(quad->morphTargets[0].normals[0].z, 1.0f);
        EXPECT_EQ(GpMaterialGetColor(quad->matList.materials[0])->red, 255);
        EXPECT_EQ(GpMeshHeaderGetPrimType(quad->meshHeader), gePRIMTYPETRILIST);
        EXPECT_EQ(quad->meshHeader->totalIndices, 6u);
        EXPECT_EQ(GeometryStreamGetSizeActual(quad), 200u);
        GpGeometryDestroy(quad);
    }
    EXPECT_TRUE(reports.All().empty());
}

// With format 0, no colour or coordinate arrays are written, so the triangle starts right after
// the 16 bytes of counts at 40.
TEST_F(GeoStreamTest, TrianglesAreTwoWordsWithTheMaterialLast)
{
    GpGeometry *geometry = GpGeometryCreate(4, 1, 0);
    GpMaterial *material = MakeMaterial(5, 5, 5);
    // Six slots of one material make index 5 a listed slot.
    for (int slot = 0; slot < 6; slot++)
        _gpMaterialListAppendMaterial(&geometry->matList, material);
    GpGeometryTriangleSetVertexIndices(geometry, geometry->triangles, 3, 1, 2);
    geometry->triangles[0].matIndex = 5;
    ASSERT_EQ(GpGeometryUnlock(geometry), geometry);
    Bytes bytes = Write(geometry);
    const Bytes triangle = {0x01, 0x00, 0x03, 0x00, 0x05, 0x00, 0x02, 0x00};
    // The first word is vertex 0 in the high half and vertex 1 in the low half. The second word is
    // vertex 2 high and the material low. Little-endian, they read 1, 3, 5, 2.
    EXPECT_EQ(Bytes(bytes.begin() + 40, bytes.begin() + 48), triangle);
    GpGeometry *copy = Read(bytes);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->triangles[0].vertIndex[0], 3);
    EXPECT_EQ(copy->triangles[0].matIndex, 5);
    GpGeometryDestroy(copy);
    GpGeometryDestroy(geometry);
    GpMaterialDestroy(material);
}

TEST_F(GeoStreamTest, AGeometryWithoutVerticesStoresNoArrays)
{
    // With no vertices, only the 16 bytes of counts and the 24 bytes of sphere and flags are
    // written.
    GpGeometry *space = GpGeometryCreateSpace(2.0f);
    EXPECT_EQ(GeometryStreamGetSizeActual(space), 16u + 24u);
    GpGeometry *copy = RoundTrip(space);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->morphTargets[0].boundingSphere.radius, 2.0f);
    GpGeometryDestroy(copy);
    GpGeometryDestroy(space);

    // Triangles are not stored without vertices, so such a chunk is refused.
    GpGeometry *hollow = GpGeometryCreate(0, 3, 0);
    EXPECT_EQ(GeometryStreamGetSizeActual(hollow), 16u + 24u);
    EXPECT_EQ(RoundTrip(hollow), nullptr);
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));
    GpGeometryDestroy(hollow);
}

// Material a spans vertices 0-2 and b spans 1-5. That is 3 + 5 = 8 vertices, more than the 6 there
// are.
TEST_F(GeoStreamTest, OverlappingMaterialRangesAreRefusedByTheWriterAndWarnedByTheReader)
{
    GpMaterial *a = MakeMaterial(1, 0, 0);
    GpMaterial *b = MakeMaterial(2, 0, 0);
    GpGeometry *geometry = GpGeometryCreate(6, 2, 0);
    GpGeometryTriangleSetVertexIndices(geometry, &geometry->triangles[0], 0, 1, 2);
    GpGeometryTriangleSetVertexIndices(geometry, &geometry->triangles[1], 1, 4, 5);
    GpGeometryTriangleSetMaterial(geometry, &geometry->triangles[0], a);
    GpGeometryTriangleSetMaterial(geometry, &geometry->triangles[1], b);
    GpGeometryUnlock(geometry);

    GeStream *stream = OpenWriter();
    // The writer refuses and leaves the stream empty.
    EXPECT_EQ(GpGeometryStreamWrite(geometry, stream), nullptr);
    EXPECT_TRUE(TakeWritten(stream).empty());
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GX_MESHES_RANGES_OVERLAP));
    std::vector<std::string> errors = reports.Messages(geDEBUGMESSAGETYPEERROR);
    ASSERT_EQ(errors.size(), 1u);
    // rfind from position 0 can only match at the start, so this checks the message's prefix.
    EXPECT_EQ(errors[0].rfind("E_GX_MESHES_RANGES_OVERLAP : \n    Geometry is in an invalid "
                              "format for GxPipeline rendering.\n    There may be visible "
                              "artifacts and/or decreased performance.\n    Use "
                              "GpGeometrySortByMaterial.\n    [stream ", 0),
              0u);
    EXPECT_NE(errors[0].find(" type geSTREAMMEMORY]"), std::string::npos);

    // Written once its second triangle used vertices 3 to 5, then moved back.
    GpGeometryTriangleSetVertexIndices(geometry, &geometry->triangles[1], 3, 4, 5);
    Bytes bytes = Write(geometry);
    // Format 0 puts triangle 1 at 48. This first word holds vertex 0 = 1 and vertex 1 = 4, and the
    // next holds vertex 2 = 5 and material 1.
    PokeU32(&bytes, 48, 1u << 16 | 4);
    PokeU32(&bytes, 52, 5u << 16 | 1);
    reports.Clear();
    GpGeometry *copy = Read(bytes);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->triangles[1].vertIndex[0], 1);
    // The reader keeps the overlapping geometry and reports the overlap once.
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GX_MESHES_RANGES_OVERLAP));
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR).size(), 1u);
    GpGeometryDestroy(copy);
    GpGeometryDestroy(geometry);
    GpMaterialDestroy(a);
    GpMaterialDestroy(b);
}

// With bits 16 to 23 zero, the flags give the count: 0x80 means two sets and 0x04 means one.
TEST_F(GeoStreamTest, TextureFlagsGiveTheSetCountWhenTheFormatHasNone)
{
    const struct
    {
        GeUInt32 format;
        GeInt32 sets;
    } table[] = {{0x80, 2}, {0x04, 1}};
    for (const auto &row : table)
    {
        // Creating the geometry with the row's set count makes the written arrays agree with the
        // format poked in below.
        GpGeometry *geometry = GpGeometryCreate(3, 0, (GeUInt32)row.sets << 16);
        Bytes bytes = Write(GpGeometryUnlock(geometry));
        PokeU32(&bytes, formatAt, row.format);
        GpGeometry *copy = Read(bytes);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->numTexCoordSets, row.sets);
        EXPECT_EQ(copy->flags, row.format);
        GpGeometryDestroy(copy);
        GpGeometryDestroy(geometry);
    }
}

// A count in bits 16 to 23 is what the arrays hold: texture flags that say
// otherwise are replaced, so drawing never asks for a set not read.
TEST_F(GeoStreamTest, TheFormatsSetCountOverridesTextureFlagsThatDisagree)
{
    // A count of 1 turns the texture flag into 0x04, and a count of 2 or more turns it into 0x80.
    // This holds whichever flag the format carried.
    const struct
    {
        GeUInt32 format;
        GeInt32 sets;
        GeUInt32 flags;
    } table[] = {{0x10080, 1, 0x04}, {0x20004, 2, 0x80}, {0x10084, 1, 0x04}, {0x30004, 3, 0x80}};
    for (const auto &row : table)
    {
        SCOPED_TRACE(row.format);
        GpGeometry *geometry = GpGeometryCreate(3, 0, (GeUInt32)row.sets << 16);
        Bytes bytes = Write(GpGeometryUnlock(geometry));
        PokeU32(&bytes, formatAt, row.format);
        GpGeometry *copy = Read(bytes);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->numTexCoordSets, row.sets);
        EXPECT_EQ(copy->flags, row.flags);
        // Writing the copy again stores the count and the replaced flags together in one word.
        const Bytes again = Write(copy);
        GeUInt32 written;
        memcpy(&written, &again[formatAt], 4);
        EXPECT_EQ(written, ((GeUInt32)row.sets << 16) | row.flags);
        GpGeometryDestroy(copy);
        GpGeometryDestroy(geometry);
    }
}

TEST_F(GeoStreamTest, StoredMeshesAreKeptAndMissingOnesBuiltByTheStripFlag)
{
    for (GeUInt32 strip : {0u, (GeUInt32)gpGEOMETRYSTRIPMESHES})
    {
        GpGeometry *cube = BuildCube();
        // The strip flag only decides the primitive type of meshes the reader has to build.
        cube->flags |= strip;
        // Stored strips come back as strips even for a list geometry.
        GpMeshHeaderSetPrimType(cube->meshHeader, gePRIMTYPETRISTRIP);
        GpGeometry *copy = RoundTrip(cube);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(GpMeshHeaderGetPrimType(copy->meshHeader), gePRIMTYPETRISTRIP);
        GpGeometryDestroy(copy);

        // Locking the triangles drops the meshes, so the reader builds them: strips when the flag
        // is set, lists otherwise.
        GpGeometryLock(cube, gpGEOMETRYLOCKTRIANGLES); // no meshes: none stored
        copy = RoundTrip(cube);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(GpMeshHeaderGetPrimType(copy->meshHeader),
                  strip ? gePRIMTYPETRISTRIP : gePRIMTYPETRILIST);
        GpGeometryDestroy(copy);
        GpGeometryDestroy(cube);
    }
}

TEST_F(GeoStreamTest, StoredMeshesOfNoneAreTheSharedEmptyHeader)
{
    // The space has no triangles, so the reader points at the shared empty header instead of
    // allocating one.
    GpGeometry *space = GpGeometryCreateSpace(1.0f);
    GpGeometry *copy = RoundTrip(space);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->meshHeader, &gpMeshEmptyHeader);
    GpGeometryDestroy(copy);
    GpGeometryDestroy(space);
}

// Each prefix, from empty up to one byte short, must fail with an error set and raise no assert.
TEST_F(GeoStreamTest, EveryProperPrefixIsRefused)
{
    GpGeometry *quad = BuildQuad({1, 2, 3, 4});
    Bytes bytes = Write(quad);
    for (size_t size = 0; size < bytes.size(); size++)
    {
        EXPECT_EQ(Read(Bytes(bytes.begin(), bytes.begin() + (long)size)), nullptr) << size;
        EXPECT_NE(TakeError().errorCode, E_GE_NOERROR) << size;
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
    GpGeometryDestroy(quad);
}

// Each row damages one word of a good quad and expects that read to fail with the given error
// pair.
TEST_F(GeoStreamTest, DamagedFieldsAreRefused)
{
    GpGeometry *quad = BuildQuad({1, 2, 3, 4});
    const Bytes good = Write(quad);
    // The bit pattern of the float -1.0.
    const GeUInt32 minusOne = 0xFFFFFFFFu;
    const GeUInt32 minusOneReal = 0xBF800000u;
    const struct
    {
        const char *what;
        size_t at;
        GeUInt32 value;
        std::pair<GeInt32, GeInt32> error;
    } table[] = {
        {"struct shorter than its info", structLengthAt, 12, CommonError(E_GE_RANGE)},
        {"version 0x31000 (an old stamp)", structStampAt, 0x310, CommonError(E_GE_BADVERSION)},
        {"negative triangle count", formatAt + 4, minusOne, CommonError(E_GE_RANGE)},
        {"too many triangles for the struct", formatAt + 4, 1000, CommonError(E_GE_RANGE)},
        {"negative vertex count", numVerticesAt, minusOne, CommonError(E_GE_RANGE)},
        {"65536 vertices", numVerticesAt, 65536, {2, 6}},
        {"no morph target", numMorphTargetsAt, 0, CommonError(E_GE_RANGE)},
        {"morph targets beyond the struct", numMorphTargetsAt, 0x7FFFFFFF, CommonError(E_GE_RANGE)},
        {"nine coordinate sets", formatAt, 0x90018, CommonError(E_GE_RANGE)},
        {"normals without the flag", formatAt, 0x10008, CommonError(E_GE_RANGE)},
        {"positions of a native geometry", formatAt, 0x01010018, CommonError(E_GE_RANGE)},
        {"vertex index past the vertices", trianglesAt, 9u << 16 | 1, CommonError(E_GE_RANGE)},
        {"unlisted material", trianglesAt + 4, 2u << 16 | 5, CommonError(E_GE_RANGE)},
        {"no material", trianglesAt + 4, 2u << 16 | 0xFFFF, CommonError(E_GE_RANGE)},
        {"negative radius", radiusAt, minusOneReal, CommonError(E_GE_RANGE)},
        {"positions omitted", radiusAt + 4, 0, CommonError(E_GE_RANGE)},
        {"normals omitted", radiusAt + 8, 0, CommonError(E_GE_RANGE)},
        {"a struct longer than its geometry", structLengthAt, 0x7FFFFFF0, CommonError(E_GE_RANGE)},
        {"morph targets whose positions are missing", numMorphTargetsAt, 2, CommonError(E_GE_RANGE)},
    };
    for (const auto &row : table)
    {
        Bytes bytes = good;
        PokeU32(&bytes, row.at, row.value);
        EXPECT_EQ(Read(bytes), nullptr) << row.what;
        EXPECT_EQ(TakeErrorPair(), row.error) << row.what;
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
    GpGeometryDestroy(quad);
}

TEST_F(GeoStreamTest, ANativeGeometryWithTrianglesNeedsItsMeshes)
{
    Bytes bytes;
    // The chunk length covers the 12-byte struct header and 40-byte struct, a material list of 12
    // + 16 bytes, and an empty 12-byte extension.
    PutHeader(&bytes, 15, 12 + 40 + 12 + 16 + 12);
    PutHeader(&bytes, 1, 40);
    PutU32(&bytes, 0x01000000); // native, no arrays
    PutU32(&bytes, 2);
    PutU32(&bytes, 4);
    PutU32(&bytes, 1);
    PutZeros(&bytes, 24);       // sphere, no positions, no normals
    PutHeader(&bytes, 8, 16);   // an empty material list
    PutHeader(&bytes, 1, 4);
    PutU32(&bytes, 0);
    PutHeader(&bytes, 3, 0);
    EXPECT_EQ(Read(bytes), nullptr);
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));

    // Offset 28 is the triangle count. At zero, a native geometry may omit its meshes.
    PokeU32(&bytes, 28, 0); // without triangles it needs none
    GpGeometry *native = Read(bytes);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->flags, (GeUInt32)gpGEOMETRYNATIVEDATA);
    EXPECT_EQ(native->morphTargets[0].verts, nullptr);
    GpGeometryDestroy(native);
}

} // namespace
