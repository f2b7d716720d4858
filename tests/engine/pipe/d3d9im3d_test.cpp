// Immediate mode 3D on the Direct3D 9 driver, at the level of device calls:
// the compact vertex layouts, expanded small indexed draws, the index buffer
// and its wrap, the user-pointer fallback, the states a draw sets, and the
// resources around engine start and device reset.
#include <gtest/gtest.h>

#include <cstdio>

#include "driver/d3d9/d3d9im3d.h"
#include "support/imfixture.h"

namespace {

// The same log-text builder as in the Im2D tests: 0x1800 marks an append and 0x2800 a lock that
// starts again at 0.
std::string LockLine(const char *buffer, GeUInt32 offset, GeUInt32 size, DWORD flags)
{
    char line[128];
    std::snprintf(line, sizeof(line), "%s::Lock(%u, %u, obj, 0x%lx)", buffer, offset, size, (unsigned long)flags);
    return line;
}

class Im3DDriverTest : public ImCameraTest, public ::testing::WithParamInterface<bool>
{
protected:
    void ConfigureDevice() override
    {
        D3D9TestSetProfile(GetParam() ? D3D9_TEST_PROFILE_NO_HWTL : D3D9_TEST_PROFILE_DEFAULT);
    }
    // Eight vertices at the corners of a unit cube moved to z = 5..6, with the corner bits taken
    // from i; i = 5 gives (1, 0, 6). All share the normal +z and the same u and v, and colours
    // differ per vertex.
    void SetUp() override
    {
        ImCameraTest::SetUp();
        for (int i = 0; i < 8; i++)
            vertices[i] = {{(GeReal)(i & 1), (GeReal)((i >> 1) & 1), (GeReal)(i >> 2) + 5.0f},
                           {0, 0, 1},
                           0xFF000000u | (GeUInt32)(i * 0x203040),
                           0.5f,
                           0.25f};
    }
    // The one vertex-buffer lock since the log was cleared.
    std::string VertexLock()
    {
        std::vector<std::string> locks = Calls("VertexBuffer::Lock");
        EXPECT_EQ(locks.size(), 1u);
        return locks.empty() ? "" : locks[0];
    }
    // Filled anew in every SetUp.
    GeIm3DVertex vertices[8];
};

TEST_P(Im3DDriverTest, TheIndexBufferLivesInTheDefaultPoolOnlyWithHardwareVertexProcessing)
{
    ASSERT_NE(_geD3D9Im3D.indexBuffer, nullptr);
    D3DINDEXBUFFER_DESC desc = {};
    ASSERT_EQ(_geD3D9Im3D.indexBuffer->GetDesc(&desc), D3D_OK);
    // 131070 bytes hold 65535 16-bit indices.
    EXPECT_EQ(desc.Size, 131070u);
    // With the no-hardware profile the index buffer is in system memory.
    EXPECT_EQ(desc.Pool, GetParam() ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Usage, (DWORD)(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
    EXPECT_NE(_geD3D9Im3D.declFull, nullptr);
    EXPECT_NE(_geD3D9Im3D.declTextured, nullptr);
    EXPECT_NE(_geD3D9Im3D.declPlain, nullptr);
}

TEST_P(Im3DDriverTest, PlainAndTexturedDrawsCopyCompactVertices)
{
    Begin();
    struct Case
    {
        GeUInt32 flags;
        GeUInt32 stride;
        IDirect3DVertexDeclaration9 *declaration;
    };
    // The plain layout is 12 bytes of position plus 4 of colour, 16 in all. The textured layout
    // adds 8 bytes for u and v, making 24.
    for (const Case &c : {Case{0, 16, _geD3D9Im3D.declPlain}, Case{geIM3DTEXTURED, 24, _geD3D9Im3D.declTextured}})
    {
        ASSERT_NE(GeIm3DTransform(vertices, 6, nullptr, c.flags), nullptr);
        LogClear();
        ASSERT_TRUE(GeIm3DRenderPrimitive(gePRIMTYPETRILIST));
        // Six vertices lock 6 × 16 = 96 or 6 × 24 = 144 bytes.
        EXPECT_NE(VertexLock().find(", " + std::to_string(6 * c.stride) + ", obj,"), std::string::npos) << c.stride;
        EXPECT_EQ(Calls("DrawPrimitive(").size(), 1u);
        EXPECT_EQ(Calls("SetStreamSource(0, obj, 0, " + std::to_string(c.stride) + ")").size(), 1u);
        const GeUInt8 *copied = nullptr;
        ASSERT_EQ(_geD3D9Im3D.vertexBuffer->Lock(0, 0, (void **)&copied, D3DLOCK_READONLY), D3D_OK);
        // baseIndex is the vertex where this draw's copy starts, so one more stride reaches vertex
        // 1.
        copied += _geD3D9Im3D.baseIndex * c.stride + c.stride; // the second vertex
        EXPECT_EQ(memcmp(copied, &vertices[1].position, 12), 0);
        EXPECT_EQ(memcmp(copied + 12, &vertices[1].color, 4), 0);
        if (c.stride == 24)
        {
            EXPECT_EQ(memcmp(copied + 16, &vertices[1].u, 8), 0);
        }
        _geD3D9Im3D.vertexBuffer->Unlock();
        EXPECT_TRUE(GeIm3DEnd());
    }
    Show();
}

TEST_P(Im3DDriverTest, SmallIndexedDrawsAreExpanded)
{
    Begin();
    ASSERT_NE(GeIm3DTransform(vertices, 8, nullptr, 0), nullptr);
    LogClear();
    // A single triangle is copied out as 3 vertices of 16 bytes (48 bytes), so no index buffer is
    // touched.
    ASSERT_TRUE(GeIm3DRenderTriangle(5, 6, 7));
    EXPECT_NE(VertexLock().find(", 48, obj,"), std::string::npos) << "three vertices of 16 bytes";
    EXPECT_TRUE(Calls("IndexBuffer::Lock").empty());
    EXPECT_EQ(Calls("DrawPrimitive(").size(), 1u);
    EXPECT_TRUE(GeIm3DEnd());
    Show();
}

TEST_P(Im3DDriverTest, LargerIndexedDrawsAppendToTheIndexBufferAndWrap)
{
    Begin();
    GeUInt16 indices[36];
    for (int i = 0; i < 36; i++)
        indices[i] = (GeUInt16)(i % 8);
    ASSERT_NE(GeIm3DTransform(vertices, 8, nullptr, 0), nullptr);
    LogClear();
    ASSERT_TRUE(GeIm3DRenderIndexedPrimitive(gePRIMTYPETRILIST, indices, 36));
    ASSERT_TRUE(GeIm3DRenderIndexedPrimitive(gePRIMTYPETRILIST, indices, 9));
    // 36 indices take 72 bytes from 0. The next 9 indices take 18 bytes from byte 72.
    EXPECT_EQ(LogCount(LockLine("IndexBuffer", 0, 72, 0x1800)), 1);
    EXPECT_EQ(LogCount(LockLine("IndexBuffer", 72, 18, 0x1800)), 1);
    std::vector<std::string> draws = Calls("DrawIndexedPrimitive(");
    ASSERT_EQ(draws.size(), 2u);
    // Both draws name base 0 and all 8 vertices. The first starts at index 0 with 12 triangles;
    // the second starts at index 36 with 3.
    EXPECT_NE(draws[0].find(", 0, 8, 0, 12)"), std::string::npos) << draws[0];
    EXPECT_NE(draws[1].find(", 0, 8, 36, 3)"), std::string::npos) << draws[1];

    // 65530 + 9 passes the 65535 indices the buffer holds, so the draw starts again at 0 and
    // leaves the offset at 9.
    _geD3D9Im3D.indexOffset = 65530;
    LogClear();
    ASSERT_TRUE(GeIm3DRenderIndexedPrimitive(gePRIMTYPETRILIST, indices, 9));
    EXPECT_EQ(LogCount(LockLine("IndexBuffer", 0, 18, 0x2800)), 1);
    EXPECT_EQ(_geD3D9Im3D.indexOffset, 9u);
    EXPECT_TRUE(GeIm3DEnd());
    Show();
}

TEST_P(Im3DDriverTest, WithoutBuffersTheUserPointerDrawsTakeOver)
{
    Begin();
    GeUInt16 indices[9] = {0, 1, 2, 2, 1, 3, 3, 4, 5};
    ASSERT_NE(GeIm3DTransform(vertices, 8, nullptr, 0), nullptr);
    // Vertex-buffer locks fail with D3DERR_INVALIDCALL, which sends both draws to the user-pointer
    // calls.
    D3D9TestFailCall("VertexBuffer::Lock", D3DERR_INVALIDCALL, 0, 2);
    LogClear();
    ASSERT_TRUE(GeIm3DRenderPrimitive(gePRIMTYPELINELIST));
    ASSERT_TRUE(GeIm3DRenderIndexedPrimitive(gePRIMTYPETRILIST, indices, 9));
    // 8 line-list vertices give 4 lines, passed from memory with a 36-byte stride.
    EXPECT_EQ(Calls("DrawPrimitiveUP(2, 4, obj, 36)").size(), 1u);
    EXPECT_EQ(Calls("DrawIndexedPrimitiveUP(4, 0, 8, 3, obj, 101, obj, 36)").size(), 1u);
    EXPECT_EQ(Calls("SetVertexDeclaration").size(), 4u) << "the plain layout, then the full one, each time";
    // Stream and index shadows are unbound, so the next buffered draw binds again.
    LogClear();
    ASSERT_TRUE(GeIm3DRenderPrimitive(gePRIMTYPELINELIST));
    EXPECT_EQ(Calls("SetStreamSource(0, obj").size(), 1u);
    EXPECT_TRUE(GeIm3DEnd());
    Show();
}

TEST_P(Im3DDriverTest, TheFlagsChooseClippingAndVertexAlpha)
{
    Begin();
    struct Case
    {
        GeUInt32 flags;
        DWORD clipping;
        BOOL vertexAlpha;
    };
    // Without flags, clipping and vertex alpha are on. With NOCLIP and OPAQUE both are off.
    // Lighting is off in both cases.
    for (const Case &c : {Case{0, TRUE, TRUE}, Case{geIM3DNOCLIP | geIM3DOPAQUE, FALSE, FALSE}})
    {
        ASSERT_NE(GeIm3DTransform(vertices, 3, nullptr, c.flags), nullptr);
        ASSERT_TRUE(GeIm3DRenderPrimitive(gePRIMTYPETRILIST));
        // Filled with 7, so a state the draw never sets cannot match the expected values.
        DWORD clipping = 7, lighting = 7;
        _GeD3DDevice->GetRenderState(D3DRS_CLIPPING, &clipping);
        _GeD3DDevice->GetRenderState(D3DRS_LIGHTING, &lighting);
        EXPECT_EQ(clipping, c.clipping);
        EXPECT_EQ(lighting, (DWORD)FALSE);
        GeUInt32 vertexAlpha = 7;
        GESRCGLOBAL(dOpenDevice).fpRenderStateGet(12, &vertexAlpha);
        EXPECT_EQ(vertexAlpha != 0, c.vertexAlpha != 0);
        EXPECT_TRUE(GeIm3DEnd());
    }
    Show();
}

TEST_P(Im3DDriverTest, AfterAResetTheFirstIndexedDrawLocksAtZero)
{
    GeUInt16 indices[9] = {0, 1, 2, 2, 1, 3, 3, 4, 5};
    Begin();
    ASSERT_NE(GeIm3DTransform(vertices, 8, nullptr, 0), nullptr);
    ASSERT_TRUE(GeIm3DRenderIndexedPrimitive(gePRIMTYPETRILIST, indices, 9));
    EXPECT_TRUE(GeIm3DEnd());
    Show();
    D3D9TestLoseDevice(_GeD3DDevice);
    D3D9TestRestoreDevice(_GeD3DDevice);
    Begin();
    ASSERT_NE(_geD3D9Im3D.indexBuffer, nullptr);
    ASSERT_NE(GeIm3DTransform(vertices, 8, nullptr, 0), nullptr);
    LogClear();
    ASSERT_TRUE(GeIm3DRenderIndexedPrimitive(gePRIMTYPETRILIST, indices, 9));
    // After the reset the offset is 0 again, so the first indexed draw locks from 0 with the
    // append flags.
    EXPECT_EQ(LogCount(LockLine("IndexBuffer", 0, 18, 0x1800)), 1);
    EXPECT_TRUE(GeIm3DEnd());
    Show();
}

INSTANTIATE_TEST_SUITE_P(BothVertexProcessings, Im3DDriverTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "SoftwareTL" : "HardwareTL";
                         });

class Im3DStartTest : public D3D9EngineTest
{
};

// The device start makes Im2D's index buffer before Im3D's, so the failing creation is Im3D's. The
// engine start then fails and leaves every Im3D resource unset.
TEST_F(Im3DStartTest, AnIndexBufferThatCannotBeMadeFailsTheStart)
{
    ASSERT_TRUE(GeEngineStop());
    // Im2D's index buffer at device start, then Im3D's.
    D3D9TestFailCall("CreateIndexBuffer", D3DERR_OUTOFVIDEOMEMORY, 1, 1);
    reports.Clear();
    EXPECT_FALSE(GeEngineStart());
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "_geIm3DOpen",
                            "Failed to create generic and/or platform-specific default Im3D transform/render "
                            "pipelines"));
    EXPECT_EQ(_geD3D9Im3D.indexBuffer, nullptr);
    EXPECT_EQ(_geD3D9Im3D.declPlain, nullptr);
    EXPECT_FALSE(_geD3D9Im3D.pipelinesMade);
    // Nothing is left behind (the sanitizer sees leaks), and a start works again.
    EXPECT_TRUE(GeEngineStart());
    EXPECT_TRUE(GeEngineStop());
    EXPECT_TRUE(GeEngineStart());
}

} // namespace
