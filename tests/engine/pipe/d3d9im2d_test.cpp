// Immediate mode 2D on the Direct3D 9 driver, at the level of device calls:
// lock offsets and flags of the own buffer and the shared ring, wraps, the
// index buffer, expanded draws, refused draws, and the buffers around device
// start, stop and reset.
#include <gtest/gtest.h>

#include <cstdio>

#include "driver/d3d9/d3d9device.h"
#include "driver/d3d9/d3d9im2d.h"
#include "support/imfixture.h"
#include "pipe/p2/geim2d.h"

namespace {

// Builds the exact text the test device logs for a buffer Lock: offset and size in bytes, then the
// flags. The flags are 0x1800 when a draw appends and 0x2800 when it starts again at 0.
std::string LockLine(const char *buffer, GeUInt32 offset, GeUInt32 size, DWORD flags)
{
    char line[128];
    std::snprintf(line, sizeof(line), "%s::Lock(%u, %u, obj, 0x%lx)", buffer, offset, size, (unsigned long)flags);
    return line;
}

// Each vertex takes 28 bytes in the device buffer, so 4 vertices lock 112 bytes and 2 lock 56.
std::vector<GeIm2DVertex> Vertices(int count)
{
    std::vector<GeIm2DVertex> vertices(count);
    for (int i = 0; i < count; i++)
        vertices[i] = {(GeReal)(10 + i), (GeReal)(20 + i), 0.5f, 1.0f, 0xFF00FF00u, 0.0f, 0.0f};
    return vertices;
}

// The boolean parameter picks the device profile before the device is made.
class Im2DTest : public ImCameraTest, public ::testing::WithParamInterface<bool>
{
protected:
    // true: no hardware vertex processing, and so Im2D's own vertex buffer.
    void ConfigureDevice() override
    {
        // true selects the profile without hardware vertex processing; false selects the default
        // profile.
        D3D9TestSetProfile(GetParam() ? D3D9_TEST_PROFILE_NO_HWTL : D3D9_TEST_PROFILE_DEFAULT);
    }
    bool OwnBuffer() const { return GetParam(); }
};

TEST_P(Im2DTest, TheOwnVertexBufferExistsOnlyWithoutHardwareVertexProcessing)
{
    EXPECT_EQ(_geD3D9Im2D.ownBuffer != FALSE, OwnBuffer());
    EXPECT_NE(_geD3D9Im2D.IndexBuffer2D, nullptr);
    EXPECT_NE(_geD3D9Im2D.declaration, nullptr);
    EXPECT_EQ(GESRCGLOBAL(dOpenDevice).fpIm2DRenderPrimitive, _geD3D9Im2DRenderPrimitive);
}

// The fan of 4 is drawn as 2 triangles from vertex 0 after a 112-byte lock at 0. The line follows
// at byte 112 and vertex 4 as one line, so the own buffer's base index counts vertices.
TEST_P(Im2DTest, DrawsAppendAndWrapWithADiscard)
{
    Begin();
    std::vector<GeIm2DVertex> vertices = Vertices(4);
    LogClear();
    ASSERT_TRUE(GeIm2DRenderPrimitive(gePRIMTYPETRIFAN, vertices.data(), 4));
    // Both ends of the line are vertex 0, and the draw is still accepted.
    ASSERT_TRUE(GeIm2DRenderLine(vertices.data(), 4, 0, 0)) << "a zero-length line";
    const char *buffer = "VertexBuffer";
    if (OwnBuffer())
    {
        EXPECT_EQ(LogCount(LockLine(buffer, 0, 112, 0x1800)), 1);
        EXPECT_EQ(LogCount(LockLine(buffer, 112, 56, 0x1800)), 1);
        EXPECT_EQ(Calls("DrawPrimitive("), std::vector<std::string>({"DrawPrimitive(6, 0, 2)", "DrawPrimitive(2, 4, 1)"}));
        // Near the end the next draw starts again at 0.
        _geD3D9Im2D.CurrentBaseIndex = 9360;
        LogClear();
        ASSERT_TRUE(GeIm2DRenderPrimitive(gePRIMTYPETRIFAN, vertices.data(), 4));
        EXPECT_EQ(LogCount(LockLine(buffer, 0, 112, 0x2800)), 1);
        EXPECT_EQ(_geD3D9Im2D.CurrentBaseIndex, 4u);
    }
    else
    {
        EXPECT_EQ(Calls("VertexBuffer::Lock").size(), 2u) << "both through the ring";
        // With hardware vertex processing both draws go to the ring, which leaves the base at 4 +
        // 2 = 6.
        EXPECT_EQ(_geD3D9Im2D.CurrentBaseIndex, 6u);
    }
    Show();
}

// The primitive count rounds down (5 list vertices give 1 triangle or 2 lines), yet each lock
// still copies all 5 vertices, 5 × 28 = 140 bytes.
TEST_P(Im2DTest, CountsRoundTowardZeroAndEveryVertexIsCopied)
{
    Begin();
    std::vector<GeIm2DVertex> vertices = Vertices(5);
    LogClear();
    ASSERT_TRUE(GeIm2DRenderPrimitive(gePRIMTYPETRILIST, vertices.data(), 5));
    ASSERT_TRUE(GeIm2DRenderPrimitive(gePRIMTYPELINELIST, vertices.data(), 5));
    std::vector<std::string> draws = Calls("DrawPrimitive(");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].substr(0, 16), "DrawPrimitive(4,");
    EXPECT_EQ(draws[0].substr(draws[0].size() - 3), " 1)") << "one triangle";
    EXPECT_EQ(draws[1].substr(draws[1].size() - 3), " 2)") << "two lines";
    for (const std::string &lock : Calls("VertexBuffer::Lock"))
        EXPECT_NE(lock.find(", 140, obj,"), std::string::npos) << "all five vertices: " << lock;
    Show();
}

TEST_P(Im2DTest, MoreVerticesThanTheOwnBufferHoldsGoThroughTheRing)
{
    Begin();
    std::vector<GeIm2DVertex> vertices = Vertices(10000);
    LogClear();
    ASSERT_TRUE(GeIm2DRenderPrimitive(gePRIMTYPELINELIST, vertices.data(), 10000));
    // 10000 vertices need 10000 × 28 = 280000 bytes, locked from 0 with the wrap flags.
    EXPECT_EQ(LogCount(LockLine("VertexBuffer", 0, 280000, 0x2800)), 1) << "the ring's buffer grows to fit";
    EXPECT_NE(_geD3D9Im2D.CurrentVertexBuffer, _geD3D9Im2D.ownVertexBuffer);
    // A 2-vertex draw afterwards returns to the own buffer when there is one.
    ASSERT_TRUE(GeIm2DRenderPrimitive(gePRIMTYPELINELIST, vertices.data(), 2));
    if (OwnBuffer())
    {
        EXPECT_EQ(_geD3D9Im2D.CurrentVertexBuffer, _geD3D9Im2D.ownVertexBuffer) << "and back";
        EXPECT_EQ(LogCount(LockLine("VertexBuffer", 0, 56, 0x2800)), 1);
    }
    Show();
}

// Indices take 2 bytes each in the device, so the 6 quad indices lock 12 bytes. The draw names 4
// vertices and 2 triangles, and the offset then advances by 6 indices.
TEST_P(Im2DTest, SharedVerticesDrawThroughTheIndexBuffer)
{
    Begin();
    std::vector<GeIm2DVertex> vertices = Vertices(6);
    GeUInt16 quad[6] = {0, 1, 2, 2, 1, 3};
    LogClear();
    ASSERT_TRUE(GeIm2DRenderIndexedPrimitive(gePRIMTYPETRILIST, vertices.data(), 4, quad, 6));
    EXPECT_EQ(LogCount(LockLine("IndexBuffer", 0, 12, 0x1800)), 1);
    EXPECT_EQ(Calls("DrawIndexedPrimitive("), std::vector<std::string>({"DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)"}));
    EXPECT_EQ(_geD3D9Im2D.IB2DOffset, 6u);

    // As many indices as vertices: copied in index order, drawn without them.
    LogClear();
    ASSERT_TRUE(GeIm2DRenderIndexedPrimitive(gePRIMTYPETRILIST, vertices.data(), 6, quad, 6));
    EXPECT_TRUE(Calls("IndexBuffer::Lock").empty());
    EXPECT_EQ(Calls("DrawPrimitive(").size(), 1u);

    // Past the end of the index buffer: discarded, from 0.
    _geD3D9Im2D.IB2DOffset = 9998;
    LogClear();
    ASSERT_TRUE(GeIm2DRenderIndexedPrimitive(gePRIMTYPETRILIST, vertices.data(), 4, quad, 6));
    EXPECT_EQ(LogCount(LockLine("IndexBuffer", 0, 12, 0x2800)), 1);
    Show();
}

// Each refused call must stop before any lock or draw; Calls("Draw") also matches
// DrawIndexedPrimitive.
TEST_P(Im2DTest, RefusedDrawsReachNoDevice)
{
    std::vector<GeIm2DVertex> vertices = Vertices(4);
    GeUInt16 indices[3] = {0, 1, 4};
    // 10001 indices that are all 0, so only their count can refuse the draw.
    std::vector<GeUInt16> many(10001, 0);
    LogClear();
    // Before Begin there is no camera, so the refusal comes from the driver's assert.
    EXPECT_FALSE(GeIm2DRenderLine(vertices.data(), 4, 0, 1)) << "no camera";
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "_geD3D9Im2DRenderLine", "dgGGlobals.curCamera"));
    Begin();
    LogClear();
    reports.Clear();
    // Index 4 is out of range for 4 vertices, and the check fires in GeIm2DRenderLine before the
    // driver.
    EXPECT_FALSE(GeIm2DRenderLine(vertices.data(), 4, 0, 4));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeIm2DRenderLine", "vert2 < numVertices"));
    EXPECT_FALSE(GeIm2DRenderIndexedPrimitive(gePRIMTYPETRILIST, vertices.data(), 4, indices, 3));
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT).back(), "validIndex");
    EXPECT_FALSE(GeIm2DRenderPrimitive(gePRIMTYPEPOINTLIST, vertices.data(), 4));
    EXPECT_FALSE(GeIm2DRenderPrimitive((GePrimitiveType)9, vertices.data(), 4));
    // The driver entry checks the index itself too, not only the public wrapper.
    EXPECT_FALSE(_geD3D9Im2DRenderIndexedPrimitive(gePRIMTYPETRILIST, vertices.data(), 4, indices, 3));
    EXPECT_FALSE(GeIm2DRenderIndexedPrimitive(gePRIMTYPELINELIST, vertices.data(), 4, many.data(), 10001));
    EXPECT_TRUE(Calls("Draw").empty());
    EXPECT_TRUE(Calls("VertexBuffer::Lock").empty());
    Show();
}

TEST_P(Im2DTest, ASubRasterCameraMovesTheVerticesByItsOffset)
{
    GeRaster *sub = GeRasterCreate(0, 0, 0, geRASTERTYPECAMERA | geRASTERDONTALLOCATE);
    ASSERT_NE(sub, nullptr);
    // The sub-raster's offset (100, 50) is added to every vertex, so (3, 4) is copied as (103,
    // 54).
    GeRect rect = {100, 50, 40, 30};
    ASSERT_NE(GeRasterSubRaster(sub, cameraRaster, &rect), nullptr);
    GeCameraSetRaster(camera, sub);
    Begin();
    GeIm2DVertex vertex[2] = {{0, 0, 0, 1, 0, 0, 0}, {3, 4, 0, 1, 0, 0, 0}};
    ASSERT_TRUE(GeIm2DRenderLine(vertex, 2, 0, 1));
    IDirect3DVertexBuffer9 *buffer = _geD3D9Im2D.CurrentVertexBuffer;
    GeIm2DVertex *copied = nullptr;
    // Reads back through a read-only lock, using the buffer the line was last copied to.
    ASSERT_EQ(buffer->Lock(0, 0, (void **)&copied, D3DLOCK_READONLY), D3D_OK);
    // The line's two vertices are the last ones appended before the base index.
    const GeUInt32 base = _geD3D9Im2D.CurrentBaseIndex - 2;
    EXPECT_EQ(copied[base].x, 100.0f);
    EXPECT_EQ(copied[base].y, 50.0f);
    EXPECT_EQ(copied[base + 1].x, 103.0f);
    EXPECT_EQ(copied[base + 1].y, 54.0f);
    buffer->Unlock();
    Show();
    // The camera gets its own raster back before the sub-raster is destroyed.
    GeCameraSetRaster(camera, cameraRaster);
    GeRasterDestroy(sub);
}

TEST_P(Im2DTest, TheBuffersFollowAResetWithOffsetsBackToZero)
{
    Begin();
    std::vector<GeIm2DVertex> vertices = Vertices(4);
    GeUInt16 quad[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(GeIm2DRenderIndexedPrimitive(gePRIMTYPETRILIST, vertices.data(), 4, quad, 6));
    Show();
    // Losing and restoring the device destroys and recreates the buffers.
    D3D9TestLoseDevice(_GeD3DDevice);
    D3D9TestRestoreDevice(_GeD3DDevice);
    LogClear();
    Begin();
    EXPECT_EQ(_geD3D9Im2D.IB2DOffset, 0u);
    EXPECT_EQ(_geD3D9Im2D.CurrentBaseIndex, 0u);
    EXPECT_NE(_geD3D9Im2D.IndexBuffer2D, nullptr);
    // Im2D's and Im3D's index buffers are both remade during the restore.
    EXPECT_EQ(Calls("CreateIndexBuffer").size(), 2u) << "Im2D's and Im3D's again";
    ASSERT_TRUE(GeIm2DRenderIndexedPrimitive(gePRIMTYPETRILIST, vertices.data(), 4, quad, 6));
    // The first indexed draw after the reset locks at 0 with the append flags, not the wrap flags.
    EXPECT_EQ(LogCount(LockLine("IndexBuffer", 0, 12, 0x1800)), 1);
    Show();
}

// Names each instance after its vertex processing: false runs as HardwareTL, true as SoftwareTL.
INSTANTIATE_TEST_SUITE_P(BothVertexProcessings, Im2DTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "SoftwareTL" : "HardwareTL";
                         });

} // namespace
