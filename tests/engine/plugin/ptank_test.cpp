// ptank_test.cpp - particle tanks: flag checks and layouts, locks and the
// change words they hand to the instancing, the camera-facing corners,
// texture coordinates and hidden particles of the generic instancing, and
// the Direct3D 9 drawing (batches, the shared index buffer, point sprites
// and their fall-backs, pictures of a textured tank).
#include <gtest/gtest.h>

#include <cmath>

#include "matfxtest.h"
#include "plugin/ptank/ptankimpl.h"
#include "support/failalloc.h"
#include "support/imfixture.h"
#include "world/bamesh.h"
#include "world/baworldplugin.h"

namespace
{
// Camera fixture with the world and particle-tank plugins, a narrowed view, and a texture
// dictionary for the tests' textures.
class PTankTest : public ImCameraTest
{
protected:
    void RegisterPlugins() override
    {
        ASSERT_TRUE(GpWorldPluginAttach());
        ASSERT_TRUE(GpPTankPluginAttach());
    }
    void SetUp() override
    {
        ImCameraTest::SetUp();
        // A skipped or failed base set-up leaves dictionary null, which TearDown checks before
        // destroying it.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The clip range 0.5 to 50 holds the particles that LineTank and the drawing tests place
        // at z = 5.
        GeCameraSetNearClipPlane(camera, 0.5f);
        GeCameraSetFarClipPlane(camera, 50.0f);
        const GeV2d window = {0.5f, 0.375f};
        GeCameraSetViewWindow(camera, &window);
        // Unlike MatFXTest, this dictionary is not made current; the tests pass it to
        // MakeTestTexture themselves.
        dictionary = GeTexDictionaryCreate();
    }
    void TearDown() override
    {
        if (dictionary)
            GeTexDictionaryDestroy(dictionary);
        ImCameraTest::TearDown();
    }
    // Messages reported while creating a tank of the flags.
    std::vector<std::string> CreateMessages(GeUInt32 dataFlags, GeUInt32 *created)
    {
        // Cleared first, so that the returned messages come from this one creation only.
        reports.Clear();
        GpAtomic *tank = GpPTankAtomicCreate(10, dataFlags, 0);
        EXPECT_NE(tank, nullptr);
        *created = tank ? GpPTankAtomicGetDataFormat(tank)->dataFlags : 0;
        if (tank)
            GpPTankAtomicDestroy(tank);
        return reports.Messages(geDEBUGMESSAGETYPEMESSAGE);
    }
    // Renders the tank between the camera's begin and end update, shows.
    void DrawTank(GpAtomic *tank)
    {
        Begin({40, 40, 60, 255});
        // A successful render returns the atomic it drew.
        EXPECT_EQ(GpAtomicRender(tank), tank);
        Show();
    }
    GeTexDictionary *dictionary = nullptr;
};

// Each case gives the flags asked for, the flags the tank keeps and the messages, in order; with
// no position flag, position is added, and field arrays are added wherever records are not asked
// for, as in the first two cases.
TEST_F(PTankTest, CreationChecksTheFlags)
{
    struct Case
    {
        GeUInt32 given, kept;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {0, gpPTANKDFLAGPOSITION | gpPTANKDFLAGFIELDARRAYS,
         {"No position specifed for PTank, gpPTANKDFLAGPOSITION added"}},
        {gpPTANKDFLAGPOSITION | gpPTANKDFLAGMATRIX | gpPTANKDFLAGSIZE,
         gpPTANKDFLAGMATRIX | gpPTANKDFLAGFIELDARRAYS,
         {"gpPTANKDFLAGPOSITION and gpPTANKDFLAGMATRIX submited. gpPTANKDFLAGPOSITION is ignored",
          "gpPTANKDFLAGSIZE and gpPTANKDFLAGMATRIX submited. gpPTANKDFLAGSIZE is ignored"}},
        {gpPTANKDFLAGPOSITION | gpPTANKDFLAG2DROTATE | gpPTANKDFLAGCNS2DROTATE | gpPTANKDFLAGRECORDS,
         gpPTANKDFLAGPOSITION | gpPTANKDFLAG2DROTATE | gpPTANKDFLAGRECORDS,
         {"gpPTANKDFLAG2DROTATE and gpPTANKDFLAGCNS2DROTATE conflict"}},
    };
    for (const Case &c : cases)
    {
        GeUInt32 kept = 0;
        // Printed in hex so that a failing case is named by its given flags.
        EXPECT_EQ(CreateMessages(c.given, &kept), c.messages) << std::hex << c.given;
        EXPECT_EQ(kept, c.kept) << std::hex << c.given;
    }
}

TEST_F(PTankTest, RecordsInterleaveTheFields)
{
    // With records, each particle's fields share one interleaved record: 12 bytes of position and
    // 4 of colour make the stride of 16.
    GpAtomic *tank = GpPTankAtomicCreate(100, gpPTANKDFLAGPOSITION | gpPTANKDFLAGCOLOR | gpPTANKDFLAGRECORDS, 0);
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(GpPTankAtomicGetDataFormat(tank)->stride, 16);
    EXPECT_EQ(GpPTankAtomicGetDataFormat(tank)->numClusters, 2);
    GpPTankLockStruct position, color, size;
    ASSERT_TRUE(GpPTankAtomicLock(tank, &position, gpPTANKDFLAGPOSITION, gpPTANKLFLAGREAD));
    ASSERT_TRUE(GpPTankAtomicLock(tank, &color, gpPTANKDFLAGCOLOR, gpPTANKLFLAGREAD));
    // Colour follows position inside each record, so both locks report the record stride of 16.
    EXPECT_EQ(color.data, position.data + 12);
    EXPECT_EQ(position.stride, 16);
    EXPECT_EQ(color.stride, 16);
    // A field the tank lacks cannot be locked, and the lock comes back with null data.
    EXPECT_FALSE(GpPTankAtomicLock(tank, &size, gpPTANKDFLAGSIZE, gpPTANKLFLAGREAD));
    EXPECT_EQ(size.data, nullptr);
    GpPTankAtomicDestroy(tank);
}

// Captures what the instancing is handed.
GeUInt32 handedChanges = 0;
// Instancing hook that keeps the last change word and counts its calls; NoDraw, the render hook,
// returns FALSE without drawing.
int instanced = 0;
BOOL RecordInstance(GpAtomic *, GpPTankPublicData *, GeInt32, GeUInt32 changes)
{
    handedChanges = changes;
    instanced++;
    return TRUE;
}
BOOL NoDraw(GpAtomic *, GpPTankPublicData *, GeInt32)
{
    return FALSE;
}

TEST_F(PTankTest, WrittenLocksAndCountsReachTheNextInstancing)
{
    // Positional hooks: no first two callbacks, the recording instancer and the non-drawing
    // renderer.
    const GpPTankCallBacks hooks = {NULL, NULL, RecordInstance, NoDraw};
    GpAtomic *tank = _gpPTankAtomicCreateCustom(8, gpPTANKDFLAGPOSITION | gpPTANKDFLAGFIELDARRAYS, 0, &hooks);
    ASSERT_NE(tank, nullptr);
    instanced = 0;
    GpAtomicRender(tank);
    // With 0 active particles the tank never reaches the instancing hook.
    EXPECT_EQ(instanced, 0) << "no active particle: nothing is instanced";
    GpPTankAtomicSetActiveParticlesCount(tank, 3);
    GpAtomicRender(tank);
    // The first instancing of a new tank is handed every bit set, so every field counts as
    // changed.
    EXPECT_EQ(handedChanges, 0xFFFFFFFFu);

    GpPTankLockStruct lock;
    GpPTankAtomicLock(tank, &lock, gpPTANKDFLAGPOSITION, gpPTANKLFLAGWRITE);
    GpPTankAtomicUnlock(tank);
    GpAtomicRender(tank);
    // A write lock leaves its field flag and the write-lock flag in the next change word; a later
    // read lock leaves 0.
    EXPECT_EQ(handedChanges, gpPTANKDFLAGPOSITION | gpPTANKLFLAGWRITE);
    GpPTankAtomicLock(tank, &lock, gpPTANKDFLAGPOSITION, gpPTANKLFLAGREAD);
    GpPTankAtomicUnlock(tank);
    GpAtomicRender(tank);
    EXPECT_EQ(handedChanges, 0u);

    // Counts beyond the arrays are clamped.
    GpPTankAtomicSetActiveParticlesCount(tank, 9);
    EXPECT_EQ(GpPTankAtomicGetActiveParticlesCount(tank), 8);
    GpPTankAtomicSetActiveParticlesCount(tank, -1);
    EXPECT_EQ(GpPTankAtomicGetActiveParticlesCount(tank), 0);
    GpPTankAtomicDestroy(tank);
}

TEST_F(PTankTest, QuadCornersFaceTheCamera)
{
    // Each field is a data pointer and stride; with one particle the stride is never stepped over.
    GpPTankPublicData data = {};
    GeV3d origin = {0.0f, 0.0f, 0.0f};
    GeReal angle = (GeReal)M_PI / 2;
    data.field[gpPTANKFIELDPOSITION] = {(GeUInt8 *)&origin, 12};
    data.field[gpPTANKFIELD2DROTATE] = {(GeUInt8 *)&angle, 4};
    // A 2 by 4 quad, so half sizes of 1 along right and 2 along up before any rotation.
    data.cSize = {2.0f, 4.0f};
    // The camera's right (1, 0, 0) negated, and its up.
    const GeV3d right = {-1.0f, 0.0f, 0.0f}, up = {0.0f, 1.0f, 0.0f};
    struct Case
    {
        GpPTankInsPosCallBack writer;
        GeV2d centre;
        GeV3d corners[4];
    };
    // The first case is unrotated and centred, so corners sit at plus or minus 1 in x and 2 in y;
    // the centre (1, 0) of the second moves every corner by one unit along right (-1, 0, 0), e.g.
    // (1, -2) to (0, -2).
    const Case cases[] = {
        {gpPTankGENInsPosNCCSNR, {0, 0}, {{1, -2, 0}, {-1, -2, 0}, {-1, 2, 0}, {1, 2, 0}}},
        {gpPTankGENInsPosCCCSNR, {1, 0}, {{0, -2, 0}, {-2, -2, 0}, {-2, 2, 0}, {0, 2, 0}}},
        // A quarter turn: the right axis becomes minus the up axis, the up
        // axis the right one.
        {gpPTankGENInsPosNCCSPR, {0, 0}, {{2, 1, 0}, {2, -1, 0}, {-2, -1, 0}, {-2, 1, 0}}},
    };
    for (const Case &c : cases)
    {
        data.cCenter = c.centre;
        GeV3d out[4];
        // Four V3d corners are written for the one particle, 12 bytes apart.
        GpPTankLockStruct dst = {(GeUInt8 *)out, 12};
        c.writer(&dst, &right, &up, 1, &data);
        for (int i = 0; i < 4; i++)
        {
            EXPECT_NEAR(out[i].x, c.corners[i].x, 1e-5) << i;
            EXPECT_NEAR(out[i].y, c.corners[i].y, 1e-5) << i;
            EXPECT_NEAR(out[i].z, c.corners[i].z, 1e-5) << i;
        }
    }
}

TEST_F(PTankTest, TwoTexturePairsSpanTheQuad)
{
    GpPTankPublicData data = {};
    GeV2d pairs[2] = {{0.25f, 0.5f}, {0.75f, 1.0f}};
    // Both pairs of one particle lie in one 16-byte entry: (u0, v0) = (0.25, 0.5) and (u1, v1) =
    // (0.75, 1.0).
    data.field[gpPTANKFIELDVTX2TEXCOORDS] = {(GeUInt8 *)pairs, 16};
    GeV2d out[4];
    GpPTankLockStruct dst = {(GeUInt8 *)out, 8};
    gpPTankGENInsUV2(&dst, 1, &data);
    // The corners take (u0, v1), (u1, v1), (u1, v0), (u0, v0) in turn, so corner 0 is (0.25, 1.0).
    const GeV2d expected[4] = {{0.25f, 1.0f}, {0.75f, 1.0f}, {0.75f, 0.5f}, {0.25f, 0.5f}};
    for (int i = 0; i < 4; i++)
    {
        EXPECT_EQ(out[i].x, expected[i].x);
        EXPECT_EQ(out[i].y, expected[i].y);
    }
}

TEST_F(PTankTest, LoweringTheCountHidesTheParticlesAboveIt)
{
    const GpPTankCallBacks generic = {NULL, _gpPTankGenCreate, _gpPTankGENInstance,
                                      _gpPTankGENRenderCallBack};
    GpAtomic *tank = _gpPTankAtomicCreateCustom(3, gpPTANKDFLAGPOSITION | gpPTANKDFLAGFIELDARRAYS, 0, &generic);
    ASSERT_NE(tank, nullptr);
    // Kills particles 1 and 2 of 3: particle 0's four vertices (0 to 3) keep x = 0, while vertices
    // 4 to 11, the other two quads, get y = -666.
    _gpPTankGENKill(tank, 1, 3);
    const GeV3d *vertices =
        GpMorphTargetGetVertices(GpGeometryGetMorphTarget(GpAtomicGetGeometry(tank), 0));
    EXPECT_EQ(vertices[3].x, 0.0f);
    for (int i = 4; i < 12; i++)
        EXPECT_EQ(vertices[i].y, -666.0f) << i;
    GpPTankAtomicDestroy(tank);
}

// A tank of particles on a line, all active, with the position field filled.
GpAtomic *LineTank(GeInt32 count, GeUInt32 extraFlags, GeUInt32 platFlags)
{
    // Five particles per row, 0.8 apart: particle i = 7 sits at x = 2 * 0.8 - 1.6 = 0, y = 1 * 0.8
    // - 0.4 = 0.4, z = 5.
    GpAtomic *tank = GpPTankAtomicCreate(count, gpPTANKDFLAGPOSITION | extraFlags, platFlags);
    // Returns nullptr when the tank cannot be made; fields are written through the lock's stride,
    // so arrays and records both work.
    if (!tank)
        return nullptr;
    GpPTankLockStruct lock;
    GpPTankAtomicLock(tank, &lock, gpPTANKDFLAGPOSITION, gpPTANKLFLAGWRITE);
    for (GeInt32 i = 0; i < count; i++)
    {
        const GeV3d p = {(GeReal)(i % 5) * 0.8f - 1.6f, (GeReal)(i / 5) * 0.8f - 0.4f, 5.0f};
        memcpy(lock.data + (size_t)i * lock.stride, &p, sizeof(p));
    }
    GpPTankAtomicUnlock(tank);
    GpPTankAtomicSetActiveParticlesCount(tank, count);
    return tank;
}

TEST_F(PTankTest, TwentyThousandQuadsDrawInTwoBatches)
{
    GpAtomic *tank = LineTank(20000, 0, 0);
    ASSERT_NE(tank, nullptr);
    LogClear();
    DrawTank(tank);
    const std::vector<std::string> draws = Calls("DrawIndexedPrimitive(");
    ASSERT_EQ(draws.size(), 2u);
    // In Direct3D 9's argument order these are MinIndex 0, NumVertices, StartIndex 0 and the
    // triangle count: 65532 vertices is 16383 quads (32766 triangles), the largest multiple of
    // four below 65536, and the remaining 3617 quads give 14468 vertices and 7234 triangles.
    EXPECT_NE(draws[0].find(", 0, 65532, 0, 32766)"), std::string::npos) << draws[0];
    EXPECT_NE(draws[1].find(", 0, 14468, 0, 7234)"), std::string::npos) << draws[1];
    GpPTankAtomicDestroy(tank);
}

TEST_F(PTankTest, TheSharedIndexBufferGrowsToTheLargestTank)
{
    // One index buffer serves all tanks: 500 quads need 500 * 6 indices of 2 bytes, 6000 bytes;
    // the 100-particle tank fits in it, so no second buffer is made.
    LogClear();
    GpAtomic *a = GpPTankAtomicCreate(500, 0, 0);
    GpAtomic *b = GpPTankAtomicCreate(100, 0, 0);
    EXPECT_EQ(Calls("CreateIndexBuffer(").size(), 1u);
    EXPECT_EQ(Calls("CreateIndexBuffer(6000,").size(), 1u);
    GpAtomic *c = GpPTankAtomicCreate(1000, 0, 0);
    // A 1000-particle tank outgrows it, and a 12000-byte buffer is created.
    EXPECT_EQ(Calls("CreateIndexBuffer(12000,").size(), 1u);
    for (GpAtomic *tank : {a, b, c})
        GpPTankAtomicDestroy(tank);
}

class PTankSmallPointsTest : public PTankTest
{
protected:
    // A device whose largest point is one pixel.
    void ConfigureDevice() override { D3D9TestCaps()->MaxPointSize = 1.0f; }
};

class PTankNoPointSizeTest : public PTankTest
{
protected:
    // A device that cannot take a point size per vertex.
    void ConfigureDevice() override { D3D9TestCaps()->FVFCaps &= ~(DWORD)D3DFVFCAPS_PSIZE; }
};

TEST_F(PTankSmallPointsTest, PointSpritesFallBackToQuadsOnOnePixelPoints)
{
    GpAtomic *tank = GpPTankAtomicCreate(4, gpPTANKDFLAGPOSITION, gpPTANKPFLAGPOINTSPRITE);
    ASSERT_NE(tank, nullptr);
    // The point-sprite request is refused with a message and the tank is built as textured quads.
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "gpPTankD3D9Create",
                            "Point Sprites not supported by current 3D Hardware"));
    EXPECT_TRUE(GpGeometryGetFlags(GpAtomicGetGeometry(tank)) & gpWORLDTEXTURED);
    GpPTankAtomicDestroy(tank);
}

TEST_F(PTankNoPointSizeTest, ASizeFieldNeedsPerVertexPointSize)
{
    GpAtomic *tank = GpPTankAtomicCreate(4, gpPTANKDFLAGPOSITION | gpPTANKDFLAGSIZE, gpPTANKPFLAGPOINTSPRITE);
    ASSERT_NE(tank, nullptr);
    // A size field is refused for point sprites when the device has no per-vertex point size.
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "gpPTankD3D9Create", "dataFlag not valid for Point Sprites"));
    GpPTankAtomicDestroy(tank);
}

// Ten particles on two rows, under a texture of a bright disc with soft
// alpha, blended over the background.
TEST_F(PTankTest, ATexturedTankDrawsAsQuadsAndAsPointSprites)
{
    // d is the squared distance from (8, 8): alpha is 255 below 36, 128 below 64, else 0, over the
    // constant colour 0xFFC040; e.g. (8, 14) gives d = 36 and alpha 128.
    GeTexture *disc = MakeTestTexture(dictionary, "disc", 16, 16, [](GeInt32 x, GeInt32 y) {
        const int d = (x - 8) * (x - 8) + (y - 8) * (y - 8);
        const GeUInt32 a = d < 36 ? 255u : (d < 64 ? 128u : 0u);
        return a << 24 | 0xFFC040u;
    });
    // The same ten particles are drawn once as indexed quads and once as point sprites.
    for (GeUInt32 platFlags : {0u, gpPTANKPFLAGPOINTSPRITE})
    {
        GpAtomic *tank = LineTank(10, gpPTANKDFLAGCNSVTX2TEXCOORDS, platFlags);
        ASSERT_NE(tank, nullptr);
        GpPTankAtomicSetTexture(tank, disc);
        // The default pairs span no width: (0, 0) and (0, 1).
        const GeV2d corners[2] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
        // Full-texture corners, so each quad or sprite shows the whole disc.
        GpPTankAtomicSetConstantVtx2TexCoords(tank, corners);
        const GeV2d size = {0.7f, 0.7f};
        GpPTankAtomicSetConstantSize(tank, &size);
        const GeRGBA white = {255, 255, 255, 255};
        GpPTankAtomicSetConstantColor(tank, &white);
        GpPTankAtomicSetBlendModes(tank, 5, 6);
        GpPTankAtomicSetVertexAlpha(tank, TRUE);
        LogClear();
        DrawTank(tank);
        // Ten particles fit one batch: sprites take a single non-indexed draw, quads a single
        // indexed draw.
        if (platFlags)
            EXPECT_EQ(Calls("DrawPrimitive(1,").size(), 1u);
        else
            EXPECT_EQ(Calls("DrawIndexedPrimitive(").size(), 1u);
        // Each way has its own reference picture, selected by the point-sprite flag.
        expectMatchesReference(Presented(), platFlags ? "ptank_sprites" : "ptank_quads");
        GpPTankAtomicDestroy(tank);
    }
}

// The generic quads live in an ordinary geometry drawn by the atomic
// pipeline; they face the camera as the Direct3D 9 ones do.
TEST_F(PTankTest, GenericQuadsFaceTheCamera)
{
    const GpPTankCallBacks generic = {NULL, _gpPTankGenCreate, _gpPTankGENInstance,
                                      _gpPTankGENRenderCallBack};
    GpAtomic *tank = _gpPTankAtomicCreateCustom(10, gpPTANKDFLAGPOSITION | gpPTANKDFLAGFIELDARRAYS, 0,
                                                &generic);
    ASSERT_NE(tank, nullptr);
    GeFrame *frame = GeFrameCreate();
    // The tank gets its own frame, destroyed only after the tank.
    GpAtomicSetFrame(tank, frame);
    GpPTankLockStruct lock;
    GpPTankAtomicLock(tank, &lock, gpPTANKDFLAGPOSITION, gpPTANKLFLAGWRITE);
    for (GeInt32 i = 0; i < 10; i++)
    {
        const GeV3d p = {(GeReal)(i % 5) * 0.8f - 1.6f, (GeReal)(i / 5) * 0.8f - 0.4f, 5.0f};
        memcpy(lock.data + (size_t)i * lock.stride, &p, sizeof(p));
    }
    GpPTankAtomicUnlock(tank);
    GpPTankAtomicSetActiveParticlesCount(tank, 10);
    const GeV2d size = {0.7f, 0.7f};
    GpPTankAtomicSetConstantSize(tank, &size);
    const GeRGBA white = {255, 255, 255, 255};
    GpPTankAtomicSetConstantColor(tank, &white);
    DrawTank(tank);
    const Frame frameShown = Presented();
    int covered = 0;
    // A pixel counts as covered when it differs from the cleared colour {40, 40, 60, 255}, i.e.
    // 0xFF28283C.
    for (uint32_t pixel : frameShown.pixels)
        covered += pixel != 0xFF28283Cu;
    // Ten quads of about 22 x 22 pixels.
    EXPECT_GT(covered, 10 * 18 * 18);
    GpPTankAtomicDestroy(tank);
    GeFrameDestroy(frame);
}
} // namespace

namespace
{
// A new material takes the old one's place and pipeline; the old one goes.
TEST_F(PTankTest, ANewMaterialReplacesTheTanksMaterial)
{
    // The same checks for the Direct3D 9 tank and the generic tank.
    for (bool generic : {false, true})
    {
        const GpPTankCallBacks genericHooks = {NULL, _gpPTankGenCreate, _gpPTankGENInstance,
                                               _gpPTankGENRenderCallBack};
        GpAtomic *tank = generic ? _gpPTankAtomicCreateCustom(4, gpPTANKDFLAGPOSITION | gpPTANKDFLAGFIELDARRAYS,
                                                              0, &genericHooks)
                                 : GpPTankAtomicCreate(4, gpPTANKDFLAGCNSVTX2TEXCOORDS, 0);
        ASSERT_NE(tank, nullptr);
        GpMaterial *material = GpMaterialCreate();
        GeTexture *texture = MakeTestTexture(dictionary, generic ? "g" : "d", 4, 4,
                                             [](GeInt32, GeInt32) { return 0xFFFFFFFFu; });
        GpMaterialSetTexture(material, texture);
        EXPECT_EQ(GpPTankAtomicSetMaterial(tank, material), tank);
        // The test's reference goes here, so the tank's own reference keeps the material readable
        // below.
        GpMaterialDestroy(material);
        EXPECT_EQ(GpPTankAtomicGetMaterial(tank), material);
        EXPECT_EQ(GpPTankAtomicGetTexture(tank), texture);
        const GeRGBA red = {255, 0, 0, 128};
        // The tank's constant colour is written into its material's colour.
        GpPTankAtomicSetConstantColor(tank, &red);
        EXPECT_EQ(GpMaterialGetColor(material)->red, 255);
        EXPECT_EQ(GpMaterialGetColor(material)->alpha, 128);
        GpPTankAtomicDestroy(tank);
        // Destroying the tank releases its material and with it the material's hold on the
        // texture, leaving a count of 1.
        EXPECT_EQ(texture->refCount, 1) << generic;
    }
}

// The tank's material list takes a reference: a material whose count is
// full is refused (E_GE_RANGE) and the tank keeps its material.
TEST_F(PTankTest, AMaterialWhoseCountIsFullLeavesTheTankAsItWas)
{
    for (bool generic : {false, true})
    {
        SCOPED_TRACE(generic);
        const GpPTankCallBacks genericHooks = {NULL, _gpPTankGenCreate, _gpPTankGENInstance,
                                               _gpPTankGENRenderCallBack};
        GpAtomic *tank = generic ? _gpPTankAtomicCreateCustom(4, gpPTANKDFLAGPOSITION | gpPTANKDFLAGFIELDARRAYS,
                                                              0, &genericHooks)
                                 : GpPTankAtomicCreate(4, gpPTANKDFLAGCNSVTX2TEXCOORDS, 0);
        ASSERT_NE(tank, nullptr);
        GpMaterial *kept = GpPTankAtomicGetMaterial(tank);
        GpMaterial *full = GpMaterialCreate();
        // A count already at the maximum cannot take the tank's reference.
        full->refCount = gpMATERIALMAXREFCOUNT;
        EXPECT_EQ(GpPTankAtomicSetMaterial(tank, full), nullptr);
        EXPECT_EQ(GpPTankAtomicGetMaterial(tank), kept);
        // A refused material keeps its count and the tank keeps its old material; the error is
        // E_GE_RANGE.
        EXPECT_EQ(full->refCount, gpMATERIALMAXREFCOUNT);
        EXPECT_EQ(TakeError().errorCode, E_GE_RANGE);
        // Brought back to 1 so that GpMaterialDestroy frees it.
        full->refCount = 1;
        GpMaterialDestroy(full);
        GpPTankAtomicDestroy(tank);
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

// A tank whose geometry has no triangles draws from its meshes, which name
// material 0 without a reference of their own (the list holds it): a new
// material takes the list's slot and the first mesh's name with one
// reference in all, so that a count with room for one is enough, and the
// old one loses the list's reference only.
TEST_F(PTankTest, ATankWithoutTrianglesNamesTheNewMaterialInItsMesh)
{
    // Only a constant field is asked for; position is added and the geometry has no triangles.
    GpAtomic *tank = GpPTankAtomicCreate(4, gpPTANKDFLAGCNSVTX2TEXCOORDS, 0);
    ASSERT_NE(tank, nullptr);
    GpGeometry *geometry = GpAtomicGetGeometry(tank);
    ASSERT_EQ(GpGeometryGetNumTriangles(geometry), 0);
    GpMaterial *old = GpPTankAtomicGetMaterial(tank);
    // Two of the test's own, so that a release too many leaves it alive.
    GpMaterialAddRef(old);
    GpMaterialAddRef(old);
    // The meshes of a geometry whose triangles live in them alone.
    _gpMeshDestroy(geometry->meshHeader);
    // The meshes are replaced with a fresh header, and its first mesh, with no indices, names old
    // as its material.
    geometry->meshHeader = _gpMeshHeaderCreateLaidOut(0, 1, 0, 0);
    ASSERT_NE(geometry->meshHeader, nullptr);
    GpMesh *mesh = GpMeshHeaderGetMeshes(geometry->meshHeader);
    *mesh = {NULL, 0, old};
    GpMaterial *material = GpMaterialCreate();
    // Room for one reference only: after the set the count is at the maximum, one reference for
    // the list slot and the mesh together, while old drops from 3 (list plus the test's two) to 2.
    material->refCount = gpMATERIALMAXREFCOUNT - 1;
    EXPECT_EQ(GpPTankAtomicSetMaterial(tank, material), tank);
    EXPECT_EQ(GpPTankAtomicGetMaterial(tank), material);
    EXPECT_EQ(mesh->material, material);
    EXPECT_EQ(material->refCount, gpMATERIALMAXREFCOUNT);
    EXPECT_EQ(old->refCount, 2);
    GpPTankAtomicDestroy(tank);
    // Destroying the tank drops the one reference it took.
    EXPECT_EQ(material->refCount, gpMATERIALMAXREFCOUNT - 1);
    material->refCount = 1;
    GpMaterialDestroy(material);
    // The test's two added references are released.
    GpMaterialDestroy(old);
    GpMaterialDestroy(old);
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

// The generic tank's geometry takes its material into its list and builds
// its meshes: when memory runs out on the way, or one allocation fails, the
// tank is not made and no message blames its triangles; a tank that is made
// has the material on every triangle and its meshes.
TEST_F(PTankTest, AGenericTankShortOfMemoryIsNotMadeOrIsWhole)
{
    const GpPTankCallBacks genericHooks = {NULL, _gpPTankGenCreate, _gpPTankGENInstance, _gpPTankGENRenderCallBack};
    const struct
    {
        const char *what;
        int refusals;
    } shortages[] = {{"every allocation after", INT_MAX}, {"one allocation after", 1}};
    for (const auto &shortage : shortages)
    {
        int refused = 0;
        // allowed is how many allocations succeed before the refusals; the loop stops at the first
        // count whose creation meets no refusal, after checking that a tank was made.
        for (int allowed = 0;; allowed++)
        {
            SCOPED_TRACE(testing::Message() << shortage.what << " " << allowed << " fails");
            GpAtomic *tank;
            {
                // The scope closes before the checks, so refusals only reach the creation and not
                // the destroy or the message lists.
                FailingAllocations failing(allowed, shortage.refusals);
                tank = _gpPTankAtomicCreateCustom(4, gpPTANKDFLAGPOSITION | gpPTANKDFLAGFIELDARRAYS, 0, &genericHooks);
                if (!failing.Refused())
                {
                    ASSERT_NE(tank, nullptr);
                    GpPTankAtomicDestroy(tank);
                    break;
                }
            }
            // Clears the error the refusal raised; no message may have been reported.
            TakeError();
            EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEMESSAGE).empty());
            reports.Clear();
            // No tank is counted as a refusal; a tank made despite one must still be whole.
            if (tank == nullptr)
            {
                refused++;
                continue;
            }
            GpGeometry *geometry = GpAtomicGetGeometry(tank);
            GpMaterial *material = GpPTankAtomicGetMaterial(tank);
            ASSERT_NE(material, nullptr);
            for (GeInt32 i = 0; i < GpGeometryGetNumTriangles(geometry); i++)
                EXPECT_EQ(GpGeometryTriangleGetMaterial(geometry, &GpGeometryGetTriangles(geometry)[i]), material);
            EXPECT_NE(geometry->meshHeader, nullptr);
            GpPTankAtomicDestroy(tank);
        }
        // At least one count of allowed allocations leads to no tank at all.
        EXPECT_GT(refused, 0);
    }
}
} // namespace
