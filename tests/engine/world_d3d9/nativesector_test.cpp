// Native levels: a level made native with GpWorldInstance holds its sectors'
// instance data outside the arena and draws the same picture; a sector that
// cannot be instanced leaves the world as it was.
#include <gtest/gtest.h>

#include "levelfixture.h"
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
    for (GpWorldSector *sector : Sectors(world))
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
    EXPECT_EQ(Sectors(world)[0]->repEntry, nullptr);
    DrawInFrustum(world);
    expectMatchesReference(Presented(), "world_level_tied_clumps");
    DestroyTiedLevel();
}
} // namespace
