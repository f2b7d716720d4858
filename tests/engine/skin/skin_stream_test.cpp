// Skins in model files: the geometry's skin chunk byte for byte (unsplit and
// split), round trips through the geometry's writer and reader, every
// truncation and damaged field refused as out of range and nothing
// attached, and the older atomic chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "skintest.h"
#include "support/allocwatch.h"
#include "support/modelbuilder.h"
#include "world/bageostream.h"

namespace {

using SkinStreamTest = SkinTest;

// The cube's vertices in the order setting the skin leaves them.
std::vector<SkinVertex> SortedCubeVertices()
{
    // Only vertices 0 and 4 are replaced. In each, the weights run from largest to smallest, with
    // each bone index in its weight's slot.
    std::vector<SkinVertex> vertices = CubeVertices();
    vertices[0] = {{1, 2, 0, 0}, {0.5f, 0.3f, 0.2f, 0}};
    vertices[4] = {{2, 1, 0, 0}, {0.75f, 0.25f, 0, 0}};
    return vertices;
}

// numBones 3, numMeshes 2, numRLE 3: remap, run counts, runs.
Bytes SplitBytes()
{
    // Three words of 12 bytes, then 13 table bytes: 3 remap bytes (one per bone), 2 per mesh and 2
    // per run. This gives 3 + 2·2 + 2·3, matching the 12 + 3 + 4 + 6 size check in the first test.
    Bytes bytes;
    PutU32(&bytes, 2); // boneLimit
    PutU32(&bytes, 2);
    PutU32(&bytes, 3);
    bytes.insert(bytes.end(), {0, 1, 0xFF, 0, 2, 2, 1, 0, 2, 2, 1, 1, 0});
    return bytes;
}

// The whole geometry is written, headers included, so the bytes can be compared with a rewrite or
// truncated as a file would be.
Bytes WriteGeometry(const GpGeometry *geometry)
{
    GeStream *stream = OpenWriter();
    EXPECT_TRUE(GpGeometryStreamWrite(geometry, stream));
    return TakeWritten(stream);
}

// If the chunk search fails, as on a prefix too short for the header, the result is null without
// the geometry reader ever running.
GpGeometry *ReadGeometry(const Bytes &bytes)
{
    MemoryReader reader(bytes);
    if (!GeStreamFindChunk(reader.stream(), 0x0F, nullptr, nullptr))
        return nullptr;
    return GpGeometryStreamRead(reader.stream());
}

// When split, the 13 table bytes after the three words are copied starting at matrixRemapIndices.
// This relies on the create call laying out the remap, mesh and run tables contiguously.
GpGeometry *SkinnedCube(bool split)
{
    GpGeometry *cube = BuildCube();
    GpSkin *skin = BuildSkin(3, CubeVertices());
    if (split)
    {
        _gpSkinSplitDataCreate(skin, 2, 3, 2, 3);
        const Bytes bytes = SplitBytes();
        memcpy(skin->skinSplitData.matrixRemapIndices, bytes.data() + 12, bytes.size() - 12);
    }
    GpSkinGeometrySetSkin(cube, skin);
    return cube;
}

// Expected size: 4 count bytes, 3 used bones, 20 bytes per vertex for 8 vertices (4 index bytes
// and 4 weights), 64 per bone matrix, and 12 bytes of split words. A split skin adds 25 table
// bytes.
TEST_F(SkinStreamTest, TheSkinChunkHoldsEveryFieldByteForByte)
{
    for (bool split : {false, true})
    {
        GpGeometry *cube = SkinnedCube(split);
        const Bytes expected = SkinPayload(3, {0, 1, 2}, 3, SortedCubeVertices(),
                                           split ? SplitBytes() : UnsplitBytes());
        EXPECT_EQ(expected.size(), 4 + 3 + 20 * 8 + 64 * 3 + (split ? 12 + 3 + 4 + 6 : 12));
        const Bytes written = WriteGeometry(cube);
        EXPECT_EQ(SkinChunkOf(written, expected.size()), expected) << "split " << split;
        // The stream size omits the geometry chunk's own 12-byte header, hence the +12.
        EXPECT_EQ(GpGeometryStreamGetSize(cube) + 12, written.size());

        GpGeometry *copy = ReadGeometry(written);
        ASSERT_NE(copy, nullptr);
        const GpSkin *skin = GpSkinGeometryGetSkin(copy);
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(GpSkinIsSplit(skin), split ? TRUE : FALSE);
        // Rewriting the read copy reproduces the same bytes, so nothing is lost on the round trip,
        // including the split tables.
        EXPECT_EQ(WriteGeometry(copy), written);
        GpGeometryDestroy(copy);
        GpGeometryDestroy(cube);
    }
    EXPECT_TRUE(reports.All().empty());
}

// The plugin id appears nowhere in the written bytes, so no chunk header could carry it.
TEST_F(SkinStreamTest, AGeometryWithoutASkinWritesNoSkinChunk)
{
    GpGeometry *cube = BuildCube();
    const Bytes written = WriteGeometry(cube);
    Bytes header;
    PutU32(&header, gpSKINPLUGINID);
    EXPECT_EQ(std::search(written.begin(), written.end(), header.begin(), header.end()),
              written.end());
    GpGeometryDestroy(cube);
}

// Used bones given as 2, 0, 1 come back sorted, from 0 first to 2 last. The weight count is
// clamped to between 1 and 4: 0 becomes 1, 9 becomes 4, and 1 and 4 stay. Vertex 0's first weight
// equals the largest one SortedCubeVertices gives it.
TEST_F(SkinStreamTest, ReadingSortsAndClampsTheWeightCount)
{
    for (GeUInt32 maxWeights : {0u, 1u, 4u, 9u})
    {
        GpGeometry *cube = BuildCube();
        ASSERT_TRUE(ReadSkinChunk(cube, SkinPayload(3, {2, 0, 1}, maxWeights, CubeVertices(),
                                                    UnsplitBytes())));
        const GpSkin *skin = GpSkinGeometryGetSkin(cube);
        const GeUInt32 clamped = maxWeights < 1 ? 1 : maxWeights > 4 ? 4 : maxWeights;
        EXPECT_EQ(skin->vertexMaps.maxWeights, clamped);
        EXPECT_EQ(skin->boneData.usedBoneList[0], 0);
        EXPECT_EQ(skin->boneData.usedBoneList[2], 2);
        EXPECT_EQ(skin->vertexMaps.matrixWeights[0].w0, 0.5f);
        GpGeometryDestroy(cube);
    }
    EXPECT_TRUE(reports.All().empty());
}

// A chunk cut short, its length with it: a length out of range.
TEST_F(SkinStreamTest, EveryTruncationIsRefused)
{
    // Every length from 0 to one byte short is tried, for both the unsplit and the split payload.
    for (bool split : {false, true})
    {
        const Bytes full = SkinPayload(3, {0, 1, 2}, 3, SortedCubeVertices(),
                                       split ? SplitBytes() : UnsplitBytes());
        for (size_t length = 0; length < full.size(); length++)
        {
            GpGeometry *cube = BuildCube();
            EXPECT_FALSE(ReadSkinChunk(cube, Bytes(full.begin(), full.begin() + length)))
                << "length " << length;
            EXPECT_EQ(GpSkinGeometryGetSkin(cube), nullptr);
            EXPECT_EQ(TakeError().errorCode, E_GE_RANGE) << "length " << length;
            GpGeometryDestroy(cube);
        }
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

// Cuts fall in different places, so only failure is required. TakeError drains whatever code was
// raised so that the next length starts clear.
TEST_F(SkinStreamTest, EveryPrefixOfASkinnedGeometryIsRefused)
{
    GpGeometry *cube = SkinnedCube(true);
    const Bytes written = WriteGeometry(cube);
    GpGeometryDestroy(cube);
    for (size_t length = 0; length < written.size(); length++)
    {
        EXPECT_EQ(ReadGeometry(Bytes(written.begin(), written.begin() + length)), nullptr)
            << "length " << length;
        TakeError();
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

// what names the instance; apply damages a valid split payload in place.
struct Damage
{
    const char *what;
    void (*apply)(Bytes *payload);
};

// Offsets in the split payload of three bones, three used bones, 8 vertices.
constexpr size_t usedAt = 4, indicesAt = 7, weightsAt = 7 + 32, splitAt = 7 + 160 + 192;

class SkinDamageTest : public SkinTest, public ::testing::WithParamInterface<Damage>
{
};

// Each damage must fail the read, attach no skin, raise E_GE_RANGE and assert nothing.
TEST_P(SkinDamageTest, IsRefusedAsOutOfRangeWithNoSkin)
{
    Bytes payload = SkinPayload(3, {0, 1, 2}, 3, SortedCubeVertices(), SplitBytes());
    GetParam().apply(&payload);
    GpGeometry *cube = BuildCube();
    EXPECT_FALSE(ReadSkinChunk(cube, payload));
    EXPECT_EQ(GpSkinGeometryGetSkin(cube), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
    GpGeometryDestroy(cube);
}

// Byte 0 is the bone count and byte 1 the used-bone count. indicesAt + 4·5 + 3 is vertex 5's
// fourth bone index, set one past the three bones. weightsAt + 16·2 is vertex 2's first weight.
// splitAt + 4 and + 8 are the mesh and run counts. The last two cases raise run 1's second byte
// and mesh 1's second byte.
INSTANTIATE_TEST_SUITE_P(
    Fields, SkinDamageTest,
    ::testing::Values(
        Damage{"noBones", [](Bytes *p) { (*p)[0] = 0; }},
        Damage{"noUsedBones", [](Bytes *p) { (*p)[1] = 0; }},
        Damage{"moreUsedBonesThanBones", [](Bytes *p) { (*p)[0] = 2; }},
        Damage{"usedBoneOutOfRange", [](Bytes *p) { (*p)[usedAt + 2] = 3; }},
        Damage{"boneIndexOutOfRange", [](Bytes *p) { (*p)[indicesAt + 4 * 5 + 3] = 3; }},
        Damage{"zeroFirstWeight", [](Bytes *p) { PokeU32(p, weightsAt + 16 * 2, 0); }},
        Damage{"negativeFirstWeight",
               [](Bytes *p) { PokeU32(p, weightsAt + 16 * 2, 0xBF000000); }},
        Damage{"oneByteMore", [](Bytes *p) { p->push_back(0); }},
        Damage{"negativeMeshCount", [](Bytes *p) { PokeU32(p, splitAt + 4, 0xFFFFFFFF); }},
        Damage{"negativeRunCount", [](Bytes *p) { PokeU32(p, splitAt + 8, 0xFFFFFFFF); }},
        Damage{"hugeMeshCount", [](Bytes *p) { PokeU32(p, splitAt + 4, 0x7FFFFFFF); }},
        Damage{"runPastTheBones", [](Bytes *p) { (*p)[splitAt + 12 + 3 + 4 + 2 * 1 + 1] = 3; }},
        Damage{"meshPastTheRuns", [](Bytes *p) { (*p)[splitAt + 12 + 3 + 2 + 1] = 2; }}),
    [](const ::testing::TestParamInfo<Damage> &info) { return info.param.what; });

// Split tables of 16 MB (8 M meshes) that the chunk's length claims and the
// stream does not hold: refused as the end of the stream before tables of
// that size are made.
TEST_F(SkinStreamTest, SplitTablesTheStreamDoesNotHoldAllocateNothingLarge)
{
    // 0x800000 meshes at 2 bytes each would need a 16 MB table. The claimed length adds 2 bytes
    // for each mesh beyond the two present, so the length check passes but the stream ends early.
    // A table of the claimed size would break the 1 MiB limit.
    constexpr GeUInt32 numMeshes = 0x800000;
    Bytes payload = SkinPayload(3, {0, 1, 2}, 3, SortedCubeVertices(), SplitBytes());
    PokeU32(&payload, splitAt + 4, numMeshes);
    const GeInt32 claimed = (GeInt32)(payload.size() + 2 * (numMeshes - 2));
    GpGeometry *cube = BuildCube();
    MemoryReader reader(payload);
    AllocationWatch watch;
    EXPECT_EQ(_gpSkinGeometryRead(reader.stream(), claimed, cube, _gpSkinGlobals.geometryOffset,
                                  (GeInt32)sizeof(GpSkin *)),
              nullptr);
    EXPECT_LT(watch.Largest(), (size_t)1 << 20);
    EXPECT_EQ(GpSkinGeometryGetSkin(cube), nullptr);
    EXPECT_EQ(TakeErrorPair(), CoreError(E_GE_ENDOFSTREAM));
    GpGeometryDestroy(cube);
}

// The same tables in a written geometry, the three lengths around them (the
// geometry's, its extension's and the skin chunk's) claiming them too: the
// geometry is refused as a file that ends early, with nothing of the
// claimed size made.
TEST_F(SkinStreamTest, AGeometryClaimingSplitTablesItDoesNotHoldAllocatesNothingLarge)
{
    // Only the skin chunk's inner length is not enough here: the geometry's and the extension's
    // lengths must also grow, so that the reader reaches the skin before running out.
    constexpr GeUInt32 numMeshes = 0x800000;
    GpGeometry *cube = SkinnedCube(true);
    Bytes written = WriteGeometry(cube);
    GpGeometryDestroy(cube);
    const size_t payloadSize = 4 + 3 + 20 * 8 + 64 * 3 + 12 + 3 + 4 + 6;
    ASSERT_FALSE(SkinChunkOf(written, payloadSize).empty());
    const size_t payloadAt = written.size() - payloadSize;
    // The geometry's last child is its extension, the skin chunk its last.
    size_t extensionAt = 12;
    // The walk starts at 12, past the geometry header, and steps 12 plus each child's length word
    // at offset 4. The last child visited is the extension.
    for (size_t at = 12; at < written.size(); at += 12 + PeekU32(written, at + 4))
        extensionAt = at;
    ASSERT_EQ(PeekU32(written, extensionAt), (GeUInt32)geID_EXTENSION);
    const GeUInt32 more = 2 * (numMeshes - 2);
    // The three lengths are at offset 4 (geometry), at extensionAt + 4, and at payloadAt − 8 (the
    // skin header's length word, between its id and its stamp).
    for (size_t lengthAt : {(size_t)4, extensionAt + 4, payloadAt - 8})
        PokeU32(&written, lengthAt, PeekU32(written, lengthAt) + more);
    PokeU32(&written, payloadAt + splitAt + 4, numMeshes);
    AllocationWatch watch;
    EXPECT_EQ(ReadGeometry(written), nullptr);
    EXPECT_LT(watch.Largest(), (size_t)1 << 20);
    EXPECT_EQ(TakeError().errorCode, E_GE_ENDOFSTREAM);
}

// A second read must fail and leave the first skin's pointer attached.
TEST_F(SkinStreamTest, ASecondSkinChunkIsRefused)
{
    GpGeometry *cube = SkinnedCube(false);
    GpSkin *skin = GpSkinGeometryGetSkin(cube);
    EXPECT_FALSE(ReadSkinChunk(cube, SkinPayload(3, {0, 1, 2}, 3, SortedCubeVertices(),
                                                 UnsplitBytes())));
    EXPECT_EQ(GpSkinGeometryGetSkin(cube), skin);
    TakeError();
    GpGeometryDestroy(cube);
}

// The older atomic chunk: bone count, four unused bytes, index words,
// weights, then per bone 12 unused bytes and its matrix.
Bytes OldAtomicChunk(GeUInt32 numBones, const std::vector<SkinVertex> &vertices)
{
    // A modern payload with no used bones, no weight count and no split data has its vertex maps
    // right after the 4 count bytes, followed by the 64-byte matrices. The older layout is spliced
    // together from those ranges.
    const Bytes modern = SkinPayload(numBones, {}, 0, vertices, {});
    Bytes bytes;
    PutU32(&bytes, numBones);
    PutZeros(&bytes, 4);
    const size_t maps = 20 * vertices.size();
    bytes.insert(bytes.end(), modern.begin() + 4, modern.begin() + 4 + maps);
    for (GeUInt32 i = 0; i < numBones; i++)
    {
        PutZeros(&bytes, 12);
        bytes.insert(bytes.end(), modern.begin() + 4 + maps + 64 * i,
                     modern.begin() + 4 + maps + 64 * (i + 1));
    }
    return bytes;
}

bool ReadOldChunk(GpAtomic *atomic, const Bytes &bytes)
{
    MemoryReader reader(bytes);
    // The whole chunk size is passed as its length, along with the atomic plugin's offset.
    return nullptr != _gpSkinAtomicRead(reader.stream(), (GeInt32)bytes.size(), atomic,
                                        _gpSkinGlobals.atomicOffset, (GeInt32)sizeof(void *));
}

// The older chunk holds neither a weight count nor used bones, so the 3 and the list 0, 1, 2 come
// from the vertex maps. Bone 3's matrix must be copied exactly.
TEST_F(SkinStreamTest, TheOlderAtomicChunkGivesTheGeometryASkin)
{
    GpAtomic *atomic = GpAtomicCreate();
    GpGeometry *cube = BuildCube();
    GpAtomicSetGeometry(atomic, cube, 0);
    ASSERT_TRUE(ReadOldChunk(atomic, OldAtomicChunk(4, CubeVertices())));
    const GpSkin *skin = GpSkinGeometryGetSkin(cube);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->numBones, 4u);
    EXPECT_EQ(skin->vertexMaps.maxWeights, 3u);
    EXPECT_EQ(std::vector<GeUInt8>(skin->boneData.usedBoneList,
                                   skin->boneData.usedBoneList + skin->numUsedBones),
              (std::vector<GeUInt8>{0, 1, 2}));
    GeMatrix expected = SkinTestMatrix(3);
    EXPECT_EQ(memcmp(&skin->boneData.invBoneToSkinMat[3], &expected, sizeof(GeMatrix)), 0);
    // The geometry's own skin wins over a later atomic chunk.
    EXPECT_TRUE(ReadOldChunk(atomic, OldAtomicChunk(3, CubeVertices())));
    EXPECT_EQ(GpSkinGeometryGetSkin(cube), skin);
    GpAtomicDestroy(atomic);
    GpGeometryDestroy(cube);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(SkinStreamTest, TheOlderAtomicChunkIsCheckedBeforeAnythingIsMade)
{
    GpAtomic *atomic = GpAtomicCreate();
    GpGeometry *cube = BuildCube();
    std::vector<Bytes> bad;
    // Bone counts of 0, 257 and 0x80000000 are rejected before anything sized by them is made.
    for (GeUInt32 numBones : {0u, 257u, 0x80000000u})
    {
        Bytes chunk = OldAtomicChunk(3, CubeVertices());
        PokeU32(&chunk, 0, numBones);
        bad.push_back(chunk);
    }
    Bytes longer = OldAtomicChunk(3, CubeVertices());
    longer.push_back(0);
    bad.push_back(longer);
    std::vector<SkinVertex> outOfRange = CubeVertices();
    // Vertex 7's second index is set to 3, one past the chunk's three bones.
    outOfRange[7].bones[1] = 3;
    bad.push_back(OldAtomicChunk(3, outOfRange));
    const Bytes good = OldAtomicChunk(3, CubeVertices());
    for (size_t length = 0; length < good.size(); length++)
        bad.push_back(Bytes(good.begin(), good.begin() + length));
    for (size_t i = 0; i < bad.size(); i++)
    {
        EXPECT_FALSE(ReadOldChunk(atomic, bad[i])) << "case " << i;
        EXPECT_NE(TakeError().errorCode, 0) << "case " << i;
    }
    // Without a geometry there is nothing to skin.
    EXPECT_FALSE(ReadOldChunk(atomic, good));
    TakeError();
    // Attaching the geometry only now shows that none of the failing reads left a skin behind.
    GpAtomicSetGeometry(atomic, cube, 0);
    EXPECT_EQ(GpSkinGeometryGetSkin(cube), nullptr);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
    GpAtomicDestroy(atomic);
    GpGeometryDestroy(cube);
}

} // namespace
