// Native levels: a level made native with GpWorldInstance holds its sectors'
// instance data outside the arena and draws the same picture, also after it
// is written and read back; a sector that cannot be instanced leaves the
// world as it was; truncated or foreign native levels are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "levelfixture.h"
#include "support/streamtest.h"
#include "world/babinwor.h"
#include "world/baworobj.h"
#include "world/pipe/p2/d3d9/D3D9pipe.h"

namespace
{
class NativeSectorTest : public LevelD3D9Test
{
};

TEST_F(NativeSectorTest, ALevelMadeNativeDrawsTheSamePicture)
{
    ASSERT_NE(BuildTiedLevel(), nullptr);
    DrawInFrustum(world);
    Begin();
    EXPECT_TRUE(GpWorldInstance(world));
    Show();
    EXPECT_EQ(GpWorldGetFlags(world) & (gpWORLDNATIVE | gpWORLDNATIVEINSTANCE), (GeUInt32)gpWORLDNATIVE);
    for (GpWorldSector *sector : WorldSectors(world))
    {
        ASSERT_NE(sector->repEntry, nullptr);
        EXPECT_EQ(sector->repEntry->link.next, nullptr);
    }
    // The native world draws its entries as they are.
    LogClear();
    DrawInFrustum(world);
    EXPECT_EQ(LogCount("CreateVertexBuffer"), 0);
    EXPECT_EQ(LogCount("VertexBuffer::Lock"), 0);
    expectMatchesReference(Presented(), "world_level_tied_clumps");
    // Instancing a native world again changes nothing.
    Begin();
    EXPECT_TRUE(GpWorldInstance(world));
    Show();
    DestroyTiedLevel();
}

TEST_F(NativeSectorTest, ASectorThatCannotBeInstancedLeavesTheWorldAsItWas)
{
    ASSERT_NE(BuildTiedLevel(), nullptr);
    // The first sector finds no buffer; the others are instanced.
    D3D9TestFailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY, 0, 1);
    Begin();
    EXPECT_FALSE(GpWorldInstance(world));
    Show();
    EXPECT_EQ(GpWorldGetFlags(world) & (gpWORLDNATIVE | gpWORLDNATIVEINSTANCE), 0u);
    EXPECT_EQ(WorldSectors(world)[0]->repEntry, nullptr);
    DrawInFrustum(world);
    expectMatchesReference(Presented(), "world_level_tied_clumps");
    DestroyTiedLevel();
}

// The world chunk, header included.
Bytes WriteLevel(const GpWorld *level)
{
    GeStream *writer = OpenWriter();
    EXPECT_EQ(GpWorldStreamWrite(level, writer), level);
    Bytes bytes = TakeWritten(writer);
    EXPECT_EQ(bytes.size(), 12 + GpWorldStreamGetSize(level));
    return bytes;
}

// Where the first sector's native data begins: its 0x510 header, followed by
// a struct chunk.
size_t FirstNativeData(const Bytes &bytes)
{
    for (size_t at = 0; at + 28 <= bytes.size(); at++)
    {
        GeUInt32 type, inner;
        memcpy(&type, &bytes[at], 4);
        memcpy(&inner, &bytes[at + 12], 4);
        if (type == 0x510 && inner == geID_STRUCT)
            return at;
    }
    return 0;
}

TEST_F(NativeSectorTest, ANativeLevelWrittenAndReadBackDrawsTheSamePicture)
{
    ASSERT_NE(BuildTiedLevel(), nullptr);
    const Bytes plain = WriteLevel(world);
    EXPECT_EQ(FirstNativeData(plain), 0u);
    Begin();
    ASSERT_TRUE(GpWorldInstance(world));
    Show();
    const Bytes native = WriteLevel(world);
    // The sectors' structs lose their arrays and gain their instance data.
    EXPECT_NE(FirstNativeData(native), 0u);

    for (GpClump *clump : {bigBox, pair})
        GpWorldRemoveClump(world, clump);
    GpWorldRemoveCamera(world, camera);
    cameraWorld = nullptr;
    GpWorldDestroy(world);

    world = ReadLevel(native);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(GpWorldGetFlags(world) & gpWORLDNATIVE, (GeUInt32)gpWORLDNATIVE);
    for (GpWorldSector *sector : WorldSectors(world))
    {
        EXPECT_EQ(sector->vertices, nullptr);
        EXPECT_EQ(sector->triangles, nullptr);
        ASSERT_NE(sector->repEntry, nullptr);
        // The meshes name the world's own materials again.
        const GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(sector->repEntry);
        const GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes((GxD3D9ResEntryHeader *)header);
        for (GeUInt32 m = 0; m < header->numMeshes; m++)
            EXPECT_GE(_gpMaterialListFindMaterialIndex(&world->matList, mesh[m].material), 0);
    }
    for (GpClump *clump : {bigBox, pair})
        GpWorldAddClump(world, clump);
    PlaceCamera(world, 6.0f, 9.0f, 35.0f);
    LogClear();
    DrawInFrustum(world);
    EXPECT_EQ(LogCount("VertexBuffer::Lock"), 1); // the big box's first instancing only
    expectMatchesReference(Presented(), "world_level_tied_clumps");
    EXPECT_EQ(WriteLevel(world), native);
    DestroyTiedLevel();
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(NativeSectorTest, EveryTruncationAndABadPlatformAreRefusedCleanly)
{
    ASSERT_NE(BuildTiedLevel(), nullptr);
    Begin();
    ASSERT_TRUE(GpWorldInstance(world));
    Show();
    const Bytes native = WriteLevel(world);
    DestroyTiedLevel();
    for (size_t length = 0; length < native.size(); length++)
    {
        GpWorld *read = ReadLevel(Bytes(native.begin(), native.begin() + length));
        EXPECT_EQ(read, nullptr) << length;
        if (read)
            GpWorldDestroy(read);
    }
    Bytes wrongPlatform = native;
    const size_t at = FirstNativeData(wrongPlatform);
    ASSERT_NE(at, 0u);
    PokeU32(&wrongPlatform, at + 24, 8);
    reports.Clear();
    EXPECT_EQ(ReadLevel(wrongPlatform), nullptr);
    EXPECT_FALSE(reports.Messages(geDEBUGMESSAGETYPEERROR).empty());
}

TEST_F(NativeSectorTest, ANativeSectorWithoutInstanceDataIsSkippedWithAReport)
{
    // Native, with meshes but no instance data in its sectors.
    LevelLayout layout;
    layout.flags = 0x0100002C;
    GpWorld *level = ReadLevel(BuildLevel(layout));
    ASSERT_NE(level, nullptr);
    PlaceCamera(level, 150.0f, 250.0f, 30.0f);
    LogClear();
    DrawAllSectors(level);
    EXPECT_EQ(LogCount("DrawIndexedPrimitive("), 0);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "D3D9WorldSectorAllInOneNode",
                            "Native world sector without instance data: not drawn"));
    GpWorldRemoveCamera(level, camera);
    cameraWorld = nullptr;
    GpWorldDestroy(level);
}
} // namespace
