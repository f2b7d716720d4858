// Native Direct3D 9 data of geometries: a geometry instanced as
// instance-only and then marked native writes its instance data, which reads
// back into a fresh engine and draws the same picture; every truncation and
// a table of corrupted chunks are refused without an assertion.
#include <gtest/gtest.h>

#include <functional>

#include "support/allocwatch.h"
#include "support/streamtest.h"
#include "world/baclumpstream.h"
#include "world/bamatlst.h"
#include "world/baworlderr.h"
#include "world/baworldplugin.h"
#include "world/pipe/p2/d3d9/D3D9pipe.h"
#include "world/pipe/p2/d3d9/d3d9usage.h"
#include "world/pipe/p2/d3d9/nativegeometry.h"
#include "worldd3d9fixture.h"

namespace
{
// Adds helpers that build a box clump with native data, write and read it whole, and write or read
// the native data alone; Read also checks that the owner gains a repEntry exactly when reading
// succeeds.
class NativeTest : public WorldD3D9Test
{
protected:
    // Stores the atomic it is given into *data and returns NULL, so the pointer holds the atomic
    // from the last call made.
    static GpAtomic *First(GpAtomic *atomic, void *data)
    {
        *(GpAtomic **)data = atomic;
        return NULL;
    }

    static GpGeometry *GeometryOf(GpClump *clump)
    {
        GpAtomic *atomic = nullptr;
        GpClumpForAllAtomics(clump, First, &atomic);
        // With no atomic visited the pointer stays null, so a clump without atomics gives nullptr,
        // not a geometry.
        return atomic ? GpAtomicGetGeometry(atomic) : nullptr;
    }

    // The box clump whose shared geometry, with its usage flags, is instanced
    // as instance-only and then marked native.
    GpClump *BuildNativeClump(GeUInt32 usage = 0)
    {
        GpClump *clump = BuildBoxClump();
        GpAtomic *atomic = nullptr;
        GpClumpForAllAtomics(clump, First, &atomic);
        // The usage flags are set on the shared geometry before GpAtomicInstance runs; the checks
        // below then expect that call to leave gpGEOMETRYNATIVEDATA set and an entry on the
        // geometry.
        GpD3D9GeometrySetUsageFlags(GpAtomicGetGeometry(atomic), usage);
        EXPECT_TRUE(GpAtomicInstance(atomic));
        GpGeometry *geometry = GpAtomicGetGeometry(atomic);
        EXPECT_TRUE(GpGeometryGetFlags(geometry) & gpGEOMETRYNATIVEDATA);
        EXPECT_NE(geometry->repEntry, nullptr);
        return clump;
    }

    static Bytes WriteClump(GpClump *clump)
    {
        GeStream *writer = OpenWriter();
        EXPECT_NE(GpClumpStreamWrite(clump, writer), nullptr);
        return TakeWritten(writer);
    }

    static GpClump *ReadClump(const Bytes &file)
    {
        MemoryReader reader(file);
        // Reading starts just past the clump chunk's header found by GeStreamFindChunk; without
        // that chunk nothing is read and nullptr is returned.
        return GeStreamFindChunk(reader.stream(), gpID_CLUMP, NULL, NULL) ? GpClumpStreamRead(reader.stream())
                                                                           : nullptr;
    }

    // Writes only the geometry's native data; for a geometry that is not native this is empty, as
    // the first test expects.
    static Bytes NativeBytes(const GpGeometry *geometry)
    {
        GeStream *writer = OpenWriter();
        EXPECT_NE(_gpGeometryNativeWrite(writer, geometry), nullptr);
        return TakeWritten(writer);
    }

    // Reads the bytes as a geometry's native data; TRUE when accepted.
    bool Read(const Bytes &bytes, GpGeometry *owner)
    {
        MemoryReader reader(bytes);
        // The whole byte count is given as the length, so a truncated buffer is also a shorter
        // claimed length.
        const bool read = _gpGeometryNativeRead(reader.stream(), (GeInt32)bytes.size(), owner) != nullptr;
        // Success and a non-null repEntry must agree, so a refused read must not leave a partial
        // entry on the owner.
        EXPECT_EQ(read, owner->repEntry != nullptr);
        for (const CapturedReport &report : reports.All())
            EXPECT_NE(report.type, geDEBUGMESSAGETYPEASSERT) << report.message;
        // Cleared so each Read judges only the reports its own call raised.
        reports.Clear();
        return read;
    }
};

TEST_F(NativeTest, AGeometryThatIsNotNativeWritesNoNativeData)
{
    GpGeometry *box = BuildBox();
    EXPECT_EQ(_gpGeometryNativeSize(box), 0);
    EXPECT_TRUE(NativeBytes(box).empty());
    GpGeometryDestroy(box);
}

TEST_F(NativeTest, ANativeClumpReadIntoAFreshEngineDrawsTheSamePicture)
{
    GpClump *built = BuildNativeClump();
    GeResEntry *entry = GeometryOf(built)->repEntry;
    // The entry's link is left unset because it sits in no resource arena list.
    EXPECT_EQ(entry->link.next, nullptr) << "instance-only data lives outside the arena";
    DrawFrame(built);
    expectMatchesReference(Presented(), "world_box_clump");
    const Bytes file = WriteClump(built);
    GpClumpDestroy(built);

    // A fresh engine: nothing of the first one's device is left.
    TearDown();
    // Rebuilds the engine after TearDown; only the bytes in file carry over, so the read below
    // cannot reuse the first device's buffers.
    SetUp();
    GpClump *clump = ReadClump(file);
    ASSERT_NE(clump, nullptr);
    GpGeometry *geometry = GeometryOf(clump);
    ASSERT_NE(geometry->repEntry, nullptr);
    GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(geometry->repEntry);
    const GxD3D9VertexStream &stream = header->vertexStream[0];
    EXPECT_TRUE(stream.managed);
    EXPECT_FALSE(header->useOffsets);
    const GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes(header);
    for (GeUInt32 m = 0; m < header->numMeshes; m++)
    {
        // The material objects of the geometry's own list, as its meshes name them.
        EXPECT_GE(_gpMaterialListFindMaterialIndex(&geometry->matList, mesh[m].material), 0);
        EXPECT_EQ(mesh[m].material, GpMeshHeaderGetMeshes(geometry->meshHeader)[m].material);
        // The base index folds the stream's byte offset into vertices: an offset of 480 with a
        // stride of 24 adds 20 to minVert.
        EXPECT_EQ(mesh[m].baseIndex, mesh[m].minVert + stream.offset / stream.stride);
    }

    LogClear();
    DrawFrame(clump);
    expectMatchesReference(Presented(), "world_box_clump");
    // Drawing the read clump creates and locks no vertex buffer, since the read already holds its
    // buffers.
    EXPECT_EQ(LogCount("CreateVertexBuffer"), 0);
    EXPECT_EQ(LogCount("VertexBuffer::Lock"), 0);
    GpClumpDestroy(clump);
}

TEST_F(NativeTest, ADynamicStreamReadsBackIntoTwoManagedStreamsBoundAtTheirOffsets)
{
    // Dynamic positions split positions into a stream of their own, so the read gives two streams.
    GpClump *built = BuildNativeClump(gpD3D9USAGEDYNAMICPOSITIONS);
    const Bytes file = WriteClump(built);
    GpClumpDestroy(built);
    GpClump *clump = ReadClump(file);
    ASSERT_NE(clump, nullptr);
    GpGeometry *geometry = GeometryOf(clump);
    GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(geometry->repEntry);
    EXPECT_TRUE(header->vertexStream[0].managed);
    EXPECT_TRUE(header->vertexStream[1].managed);
    EXPECT_EQ(header->vertexStream[0].elementFlags, gpGEOMETRYLOCKPOSITIONS);
    EXPECT_TRUE(header->useOffsets);
    const GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes(header);
    for (GeUInt32 m = 0; m < header->numMeshes; m++)
        EXPECT_EQ(mesh[m].baseIndex, mesh[m].minVert);
    DrawFrame(clump);
    expectMatchesReference(Presented(), "world_box_clump");
    GpClumpDestroy(clump);
}

TEST_F(NativeTest, EveryTruncationAndEveryCorruptedFieldIsRefused)
{
    GpClump *clump = BuildNativeClump();
    const Bytes body = NativeBytes(GeometryOf(clump));
    ASSERT_EQ((GeInt32)body.size(), _gpGeometryNativeSize(GeometryOf(clump)));
    GpClumpDestroy(clump);
    GpGeometry *owner = BuildBox();
    ASSERT_TRUE(Read(body, owner));
    // Freed so the owner is empty again; Read requires repEntry to be null after every refused
    // read.
    GeResourcesFreeResEntry(owner->repEntry);

    // Each prefix from 0 up to one byte short of the body must be refused.
    for (size_t n = 0; n < body.size(); n++)
        EXPECT_FALSE(Read(Bytes(body.begin(), body.begin() + (long)n), owner)) << n << " bytes";

    // Offsets in the body: struct header 0, platform 12, S 16, header 20,
    // meshes 84, E at 20 + S, elements, indices, stream records.
    auto u32 = [&](size_t at) {
        // Reads four bytes at the offset as a little-endian 32-bit value.
        return (GeUInt32)body[at] | (GeUInt32)body[at + 1] << 8 | (GeUInt32)body[at + 2] << 16 |
               (GeUInt32)body[at + 3] << 24;
    };
    // S at 16 is the instance size, so the element count sits at 20 + S and the elements start at
    // 24 + S; with S of 100 they are at 120 and 124.
    const size_t s = u32(16), elementsAt = 24 + s, numElements = u32(20 + s);
    // Each element takes 8 bytes, so the indices follow the last element; their total is read at
    // 76.
    const size_t indicesAt = elementsAt + 8 * numElements, numIndices = u32(76);
    // Indices are 2 bytes each, so stream 0's record starts right after them.
    const size_t stream0At = indicesAt + 2 * numIndices;
    const struct
    {
        const char *what;
        std::function<void(Bytes *)> change;
    } table[] = {
        {"struct length one more", [&](Bytes *b) { PokeU32(b, 4, u32(4) + 1); }},
        {"struct length one less", [&](Bytes *b) { PokeU32(b, 4, u32(4) - 1); }},
        {"newer version", [&](Bytes *b) { PokeU32(b, 8, _geChunkLibraryStamp(0x38000, 45)); }},
        {"platform 8", [&](Bytes *b) { PokeU32(b, 12, 8); }},
        {"instance size not that of the meshes", [&](Bytes *b) { PokeU32(b, 16, (GeUInt32)s + 36); }},
        {"one mesh more than the size holds", [&](Bytes *b) { PokeU32(b, 24, u32(24) + 1); }},
        {"unknown primitive type", [&](Bytes *b) { PokeU32(b, 32, 9); }},
        {"more indices than stored", [&](Bytes *b) { PokeU32(b, 76, u32(76) + 1); }},
        {"no vertices", [&](Bytes *b) { PokeU32(b, 80, 0); }},
        {"mesh beyond the indices", [&](Bytes *b) { PokeU32(b, 84, (GeUInt32)numIndices + 1); }},
        {"mesh beyond the vertices", [&](Bytes *b) { PokeU32(b, 88, u32(80)); }},
        {"material not in the list", [&](Bytes *b) { PokeU32(b, 92, 2); }},
        {"more primitives than indices", [&](Bytes *b) { PokeU32(b, 116, u32(116) + 1); }},
        {"mesh starting past the indices", [&](Bytes *b) { PokeU32(b, 112, (GeUInt32)numIndices); }},
        {"20 elements", [&](Bytes *b) { PokeU32(b, 20 + s, 20); }},
        {"no element", [&](Bytes *b) { PokeU32(b, 20 + s, 0); }},
        {"end marker not last", [&](Bytes *b) { PokeU32(b, elementsAt + 8 * (numElements - 1), 0); }},
        {"element in stream 2", [&](Bytes *b) { PokeU32(b, elementsAt, 2); }},
        {"index past its mesh", [&](Bytes *b) { (*b)[indicesAt] = 0xFF, (*b)[indicesAt + 1] = 0xFF; }},
        {"stream 0 without data", [&](Bytes *b) { PokeU32(b, stream0At, 0); }},
        {"stride 0", [&](Bytes *b) { PokeU32(b, stream0At + 8, 0); }},
        {"stride not a whole number of words", [&](Bytes *b) { PokeU32(b, stream0At + 8, u32(stream0At + 8) + 2); }},
        {"stride below the elements", [&](Bytes *b) { PokeU32(b, stream0At + 8, u32(stream0At + 8) - 4); }},
        {"bytes left over", [&](Bytes *b) {
             // The struct length grows by 4 and 4 zero bytes are appended, so the length matches
             // the data yet bytes remain past the fields.
             PokeU32(b, 4, u32(4) + 4);
             PutU32(b, 0);
         }},
    };
    // Each row changes its own copy of the body, so only one field is corrupt at a time.
    for (const auto &row : table)
    {
        Bytes corrupted = body;
        row.change(&corrupted);
        EXPECT_FALSE(Read(corrupted, owner)) << row.what;
    }
    GpGeometryDestroy(owner);
}
// Native data whose counts ask for 16 MB the stream does not hold, the
// struct's and the chunk's lengths claiming it too: refused as the end of
// the stream before anything is read, with nothing made, by the engine or
// by the device, at the size claimed.
TEST_F(NativeTest, ClaimsPastTheEndOfTheStreamMakeNothing)
{
    GpClump *clump = BuildNativeClump();
    const Bytes body = NativeBytes(GeometryOf(clump));
    GpClumpDestroy(clump);
    // Offsets as in the table above: S at 16, the mesh count at 24, the
    // index total at 76, the vertex total at 80, stream 0's stride after
    // the elements and indices.
    const GeUInt32 s = PeekU32(body, 16);
    // As in the table above: elements at 24 + S, 8 bytes each, their count at 20 + S.
    const size_t indicesAt = 24 + s + 8 * PeekU32(body, 20 + s);
    // Stream 0's stride lies 8 bytes into its record, after indices of 2 bytes each.
    const GeUInt32 stride = PeekU32(body, indicesAt + 2 * PeekU32(body, 76) + 8);
    // 36 times 0x70000 is 16,515,072 bytes; the instance row also adds more / 36 meshes so its
    // mesh count matches the larger size.
    constexpr GeUInt32 more = 36 * 0x70000; // 16 MB in whole meshes
    const struct
    {
        const char *what;
        std::vector<std::pair<size_t, GeUInt32>> grow; // offset, amount
    } table[] = {
        {"instance data", {{16, more}, {24, more / 36}}},
        {"indices", {{76, more / 2}}},
        {"vertices", {{80, more / stride}}},
    };
    // One owner serves every row; each refused read must leave its repEntry null.
    GpGeometry *owner = BuildBox();
    for (const auto &row : table)
    {
        SCOPED_TRACE(row.what);
        Bytes claiming = body;
        // The struct length claims the extra bytes too, so no row fails on a length mismatch
        // before the sizes are checked.
        PokeU32(&claiming, 4, PeekU32(claiming, 4) + more);
        for (const auto &grow : row.grow)
            PokeU32(&claiming, grow.first, PeekU32(claiming, grow.first) + grow.second);
        MemoryReader reader(claiming);
        D3D9TestLogClear();
        D3D9TestLogEnable(TRUE);
        AllocationWatch watch;
        // The chunk length passed claims the extra bytes as well, while the stream holds only the
        // unchanged ones.
        EXPECT_EQ(_gpGeometryNativeRead(reader.stream(), (GeInt32)(claiming.size() + more), owner), nullptr);
        D3D9TestLogEnable(FALSE);
        // No allocation reaches 1 MB, far below the 16 MB claimed.
        EXPECT_LT(watch.Largest(), (size_t)1 << 20);
        EXPECT_EQ(D3D9TestLogFind("CreateIndexBuffer", 0), -1);
        EXPECT_EQ(D3D9TestLogFind("CreateVertexBuffer", 0), -1);
        // The stream offset is still 0, so the claim was refused before any byte was read.
        EXPECT_EQ(_geStreamGetOffset(reader.stream()), 0u);
        EXPECT_EQ(owner->repEntry, nullptr);
        // The refusal is reported as the end of the stream.
        EXPECT_EQ(TakeErrorPair(), CoreError(E_GE_ENDOFSTREAM));
    }
    // No row raised an assertion.
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
    GpGeometryDestroy(owner);
}
} // namespace
