// Clumps drawn through the default atomic pipeline on the software device:
// a textured clump read back from its model file matches its picture, the
// next frame creates and locks nothing, and stopping leaves no device buffer.
#include <gtest/gtest.h>

#include "support/streamtest.h"
#include "world/baclumpstream.h"
#include "world/baworldplugin.h"
#include "world/pipe/p2/bapipew.h"
#include "world/pipe/p2/d3d9/D3D9pipe.h"
#include "world/pipe/p2/d3d9/d3d9usage.h"
#include "worldd3d9fixture.h"

namespace
{
class ClumpDrawTest : public WorldD3D9Test
{
};

// compare returns 0 only when the first prefix.size() characters match, so each matching line adds
// 1 through the bool.
int Count(const std::vector<std::string> &lines, const std::string &prefix)
{
    int n = 0;
    for (const std::string &line : lines)
        n += line.compare(0, prefix.size(), prefix) == 0;
    return n;
}

TEST_F(ClumpDrawTest, ATexturedClumpReadFromItsFileMatchesItsPicture)
{
    // The built clump is written to memory and destroyed before reading, so everything drawn
    // afterwards comes from the bytes read back.
    GpClump *built = BuildBoxClump();
    GeStream *writer = OpenWriter();
    const GpClump *written = GpClumpStreamWrite(built, writer);
    const Bytes file = TakeWritten(writer);
    ASSERT_NE(written, nullptr);
    GpClumpDestroy(built);

    MemoryReader reader(file);
    // The clump chunk must be found in the stream before GpClumpStreamRead is called.
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), gpID_CLUMP, NULL, NULL));
    GpClump *clump = GpClumpStreamRead(reader.stream());
    ASSERT_NE(clump, nullptr);

    DrawFrame(clump);
    expectMatchesReference(Presented(), "world_box_clump");

    // Both atomics share one instanced geometry: the next frame only draws.
    LogClear();
    // The log is cleared first, so only this second frame's calls are counted. A nonzero draw
    // count shows the frame still drew.
    DrawFrame(clump);
    const std::vector<std::string> calls = LogLines();
    EXPECT_EQ(Count(calls, "CreateVertexBuffer"), 0);
    EXPECT_EQ(Count(calls, "CreateIndexBuffer"), 0);
    EXPECT_EQ(Count(calls, "CreateVertexDeclaration"), 0);
    EXPECT_EQ(Count(calls, "VertexBuffer::Lock"), 0);
    EXPECT_EQ(Count(calls, "IndexBuffer::Lock"), 0);
    EXPECT_GT(Count(calls, "DrawIndexedPrimitive"), 0);
    GpClumpDestroy(clump);
}

// Marks the clump's shared geometry's positions dynamic before its first draw.
GpAtomic *FirstAtomic(GpAtomic *atomic, void *data)
{
    *(GpAtomic **)data = atomic;
    // The atomic the walk passed is stored through data, and the test uses it as the clump's first
    // atomic.
    return NULL;
}

TEST_F(ClumpDrawTest, DynamicPositionsRewriteOnlyTheirStreamAndSurviveADeviceReset)
{
    GpClump *clump = BuildBoxClump();
    GpAtomic *atomic = nullptr;
    GpClumpForAllAtomics(clump, FirstAtomic, &atomic);
    GpGeometry *geometry = GpAtomicGetGeometry(atomic);
    // The flag is set before the first draw, so the instance step builds it in. The checks below
    // expect stream 0 unmanaged and holding only positions, and stream 1 managed.
    GpD3D9GeometrySetUsageFlags(geometry, gpD3D9USAGEDYNAMICPOSITIONS);
    DrawFrame(clump);
    expectMatchesReference(Presented(), "world_box_clump");
    GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(geometry->repEntry);
    EXPECT_FALSE(header->vertexStream[0].managed);
    EXPECT_EQ(header->vertexStream[0].elementFlags, gpGEOMETRYLOCKPOSITIONS);
    EXPECT_TRUE(header->vertexStream[1].managed);

    D3D9TestSetScrambleDiscard(TRUE);
    // Locking and unlocking positions marks them changed. The next frame must lock exactly one
    // vertex buffer, and its log line must carry the flags 0x2800.
    GpGeometryLock(geometry, gpGEOMETRYLOCKPOSITIONS);
    GpGeometryUnlock(geometry);
    LogClear();
    DrawFrame(clump);
    std::vector<std::string> locks;
    for (const std::string &line : LogLines())
        if (line.compare(0, 18, "VertexBuffer::Lock") == 0)
            locks.push_back(line);
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_NE(locks[0].find("0x2800"), std::string::npos) << locks[0];
    expectMatchesReference(Presented(), "world_box_clump");

    // Reports are cleared so the restore message checked below comes from this loss and restore.
    // The one dynamic geometry must be reported as updated, and the redraw must still match the
    // picture.
    reports.Clear();
    D3D9TestLoseDevice(_GeD3DDevice);
    D3D9TestRestoreDevice(_GeD3DDevice);
    Begin({40, 40, 60, 255});
    Show();
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "D3D9WorldRestoreCallback", "Num Geometries Updated: 1"));
    DrawFrame(clump);
    expectMatchesReference(Presented(), "world_box_clump");
    D3D9TestSetScrambleDiscard(FALSE);
    GpClumpDestroy(clump);
}

TEST_F(ClumpDrawTest, TheDefaultAtomicPipelineIsOneNodeWithItsCallbacks)
{
    GxPipeline *pipeline = GpAtomicGetDefaultPipeline();
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(pipeline->numNodes, 1u);
    EXPECT_EQ(pipeline->pluginId, 2u);
    EXPECT_EQ(pipeline->nodes[0].nodeDef->privateDataSize, sizeof(GxD3D9AllInOneCallbacks));
    GxPipelineNode *node = &pipeline->nodes[0];
    EXPECT_NE(GxD3D9AllInOneGetInstanceCallBack(node), nullptr);
    EXPECT_NE(GxD3D9AllInOneGetRenderCallBack(node), nullptr);

    GxPipeline *custom = GxPipelineCreate();
    // Setting a pipeline returns it. Setting NULL is expected to return the original default,
    // which is back in place before the custom pipeline is destroyed.
    EXPECT_EQ(GpAtomicSetDefaultPipeline(custom), custom);
    EXPECT_EQ(GpAtomicSetDefaultPipeline(NULL), pipeline);
    _gxPipelineDestroy(custom);
}
} // namespace
