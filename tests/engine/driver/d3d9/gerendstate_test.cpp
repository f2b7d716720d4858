// Engine render states on Direct3D 9: each engine state keeps its engine value
// and sends only the Direct3D states that change; stage 0's raster decides
// texture alpha; textures bring their own addressing and filtering.
#include "support/d3d9fixture.h"
#include "support/enginefixture.h"

#include "driver/common/gerenderstate.h"
#include "driver/d3d9/d3d9gerendstate.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "geraster.h"
#include "getexture.h"

namespace
{
// Set widens the integer to a pointer for the driver call; Get fills in 0xDEADBEEF first and
// expects the call to succeed, so an unwritten value shows up; Cached reads what the driver's
// cache holds for a Direct3D state.
class EngineRenderStateTest : public D3D9EngineTest
{
protected:
    static BOOL Set(GeRenderState state, GeUIntPtr value) { return _geD3D9GESetRenderState(state, (void *)value); }
    static GeUInt32 Get(GeRenderState state)
    {
        GeUInt32 value = 0xDEADBEEF;
        EXPECT_TRUE(_geD3D9GEGetRenderState(state, &value)) << state;
        return value;
    }
    static GeUInt32 Cached(GeUInt32 d3dState)
    {
        GeUInt32 value = 0;
        GeD3D9GetRenderState(d3dState, &value);
        return value;
    }
};

TEST_F(EngineRenderStateTest, DefaultsAfterStart)
{
    const struct
    {
        GeRenderState state;
        GeUInt32 value;
    } defaults[] = {
        {geRENDERSTATETEXTUREADDRESS, 1}, {geRENDERSTATETEXTUREFILTER, 2}, {geRENDERSTATEZTESTENABLE, 1},
        {geRENDERSTATEZWRITEENABLE, 1},   {geRENDERSTATESHADEMODE, 2},     {geRENDERSTATESRCBLEND, 5},
        {geRENDERSTATEDESTBLEND, 6},      {geRENDERSTATEVERTEXALPHAENABLE, 0}, {geRENDERSTATEBORDERCOLOR, 0xFF000000u},
        {geRENDERSTATEFOGENABLE, 0},      {geRENDERSTATEFOGCOLOR, 0},      {geRENDERSTATEFOGTYPE, 1},
        {geRENDERSTATEFOGDENSITY, 0x3F800000u}, {geRENDERSTATECULLMODE, 2}, {geRENDERSTATESTENCILENABLE, 0},
        {geRENDERSTATESTENCILFAIL, 1},    {geRENDERSTATESTENCILFUNCTION, 8}, {geRENDERSTATESTENCILFUNCTIONMASK, 0xFFFFFFFFu},
        {geRENDERSTATEALPHATESTFUNCTION, 5}, {geRENDERSTATEALPHATESTFUNCTIONREF, 0},
    };
    // Each engine state must read back its listed default; fog density 0x3F800000 is the bit
    // pattern of 1.0f.
    for (const auto &d : defaults)
    {
        EXPECT_EQ(Get(d.state), d.value) << d.state;
    }
    // Starts non-NULL so the check proves the get writes NULL for an empty stage 0.
    GeRaster *raster = (GeRaster *)1;
    EXPECT_TRUE(_geD3D9GEGetRenderState(geRENDERSTATETEXTURERASTER, &raster));
    EXPECT_EQ(raster, (GeRaster *)NULL);
}

TEST_F(EngineRenderStateTest, StatesWithoutAHandlerAreRefused)
{
    // These numbers have no handler: set and get both return FALSE and the output keeps its
    // sentinel.
    const GeRenderState refused[] = {0, 18, 19, 31, -1};
    for (GeRenderState state : refused)
    {
        GeUInt32 value = 0xDEADBEEF;
        EXPECT_FALSE(Set(state, 1)) << state;
        EXPECT_FALSE(_geD3D9GEGetRenderState(state, &value)) << state;
        EXPECT_EQ(value, 0xDEADBEEF) << state;
    }
    // Texture perspective accepts only 1; 0 is refused.
    EXPECT_FALSE(Set(geRENDERSTATETEXTUREPERSPECTIVE, 0));
    EXPECT_TRUE(Set(geRENDERSTATETEXTUREPERSPECTIVE, 1));
}

TEST_F(EngineRenderStateTest, ArgumentsOutsideTheTablesAreRefused)
{
    const struct
    {
        GeRenderState state;
        GeInt32 value;
        const char *assertion;
    } cases[] = {
        {geRENDERSTATETEXTUREADDRESS, 5, "addressMode < NUMADDRESSMODES"},
        {geRENDERSTATETEXTUREADDRESSU, -1, "addressMode >= 0"},
        {geRENDERSTATETEXTUREFILTER, 14, "filterMode < NUMFILTERMODES"},
        {geRENDERSTATESRCBLEND, 12, "srcBlend < NUMBLENDMODES"},
        {geRENDERSTATEFOGTYPE, 4, "fogType < NUMFOGMODES"},
        {geRENDERSTATECULLMODE, 4, "cullMode < NUMCULLMODES"},
        {geRENDERSTATESTENCILPASS, 9, "operation < NUMSTENCILOPERATIONS"},
        {geRENDERSTATEALPHATESTFUNCTION, 9, "function < NUMCMPFUNCTIONS"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.assertion);
        const GeUInt32 before = Get(c.state);
        reports.Clear();
        // The value goes through GeIntPtr so −1 sign-extends to a pointer-wide value before
        // reaching the driver.
        EXPECT_FALSE(Set(c.state, (GeUIntPtr)(GeIntPtr)c.value));
        // A refused set keeps the previous value and raises the row's assertion text as the first
        // assertion.
        EXPECT_EQ(Get(c.state), before);
        ASSERT_FALSE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
        EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT)[0], c.assertion);
    }
    // Flushing after all the refused sets sends nothing, so none of them reached the cache.
    _geD3D9RenderStateFlushCache();
    EXPECT_EQ(LogCount("Set"), 0);
}

TEST_F(EngineRenderStateTest, AddressingPerAxis)
{
    // U is already 3, so setting both axes to 3 sends only sampler state 2 (D3DSAMP_ADDRESSV) and
    // nothing for state 1 (D3DSAMP_ADDRESSU).
    ASSERT_TRUE(Set(geRENDERSTATETEXTUREADDRESSU, 3));
    LogClear();
    ASSERT_TRUE(Set(geRENDERSTATETEXTUREADDRESS, 3));
    EXPECT_EQ(LogCount("SetSamplerState(0, 1"), 0);
    EXPECT_EQ(LogCount("SetSamplerState(0, 2, 3)"), 1);
    EXPECT_EQ(Get(geRENDERSTATETEXTUREADDRESS), 3u);
    ASSERT_TRUE(Set(geRENDERSTATETEXTUREADDRESSU, 2));
    GeUInt32 value = 0xDEADBEEF;
    // Once U and V differ the combined state has no single value: the get fails and writes 0.
    EXPECT_FALSE(_geD3D9GEGetRenderState(geRENDERSTATETEXTUREADDRESS, &value)) << "U and V disagree";
    EXPECT_EQ(value, 0u);
}

TEST_F(EngineRenderStateTest, ZTestAndZWriteShareZEnable)
{
    // Turning the Z test off keeps ZENABLE at 1 with ZFUNC ALWAYS, since writes still need the
    // buffer; only with both off does ZENABLE drop to 0, and the test coming back restores
    // LESSEQUAL.
    ASSERT_TRUE(Set(geRENDERSTATEZTESTENABLE, FALSE));
    EXPECT_EQ(Cached(D3DRS_ZENABLE), 1u) << "Z write still needs the buffer";
    EXPECT_EQ(Cached(D3DRS_ZFUNC), (GeUInt32)D3DCMP_ALWAYS);
    ASSERT_TRUE(Set(geRENDERSTATEZWRITEENABLE, FALSE));
    EXPECT_EQ(Cached(D3DRS_ZENABLE), 0u);
    EXPECT_EQ(Cached(D3DRS_ZWRITEENABLE), 0u);
    ASSERT_TRUE(Set(geRENDERSTATEZTESTENABLE, TRUE));
    EXPECT_EQ(Cached(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(Cached(D3DRS_ZFUNC), (GeUInt32)D3DCMP_LESSEQUAL);
}

TEST_F(EngineRenderStateTest, AlphaBlendingFollowsStageZeroAndVertexAlpha)
{
    GeRaster *withAlpha = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMAT8888);
    ASSERT_NE(withAlpha, (GeRaster *)NULL);
    // An 8888 raster at stage 0 turns blending on, and the alpha test with it.
    ASSERT_TRUE(Set(geRENDERSTATETEXTURERASTER, (GeUIntPtr)withAlpha));
    EXPECT_EQ(Cached(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(Cached(D3DRS_ALPHATESTENABLE), 1u) << "alpha test comes with blending (function greater)";
    ASSERT_TRUE(Set(geRENDERSTATEVERTEXALPHAENABLE, TRUE));
    ASSERT_TRUE(Set(geRENDERSTATEVERTEXALPHAENABLE, FALSE));
    EXPECT_EQ(Cached(D3DRS_ALPHABLENDENABLE), 1u) << "the raster still has alpha";

    // Function 8 is D3DCMP_ALWAYS, which needs no test, so the alpha test goes off while the
    // function is still stored.
    ASSERT_TRUE(Set(geRENDERSTATEALPHATESTFUNCTION, 8));
    EXPECT_EQ(Cached(D3DRS_ALPHATESTENABLE), 0u) << "always passing needs no test";
    EXPECT_EQ(Cached(D3DRS_ALPHAFUNC), 8u);

    // With no raster and no vertex alpha, blending and the alpha test both go off.
    ASSERT_TRUE(Set(geRENDERSTATETEXTURERASTER, 0));
    EXPECT_EQ(Cached(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(Cached(D3DRS_ALPHATESTENABLE), 0u);
    ASSERT_TRUE(Set(geRENDERSTATEALPHATESTFUNCTION, 5));
    EXPECT_EQ(Cached(D3DRS_ALPHATESTENABLE), 0u) << "blending off: only the function changes";
    EXPECT_EQ(Cached(D3DRS_ALPHAFUNC), 5u);
    GeRasterDestroy(withAlpha);
}

TEST_F(EngineRenderStateTest, TheTextureFilterDropsStageZerosAnisotropyFirst)
{
    // As a texture with anisotropy 4 leaves stage 0.
    _geD3D9EngineRenderState.stages[0].maxAnisotropy = 4;
    GeD3D9SetSamplerState(0, D3DSAMP_MAXANISOTROPY, 4);
    LogClear();
    // The default filter is already 2, so only stage 0's anisotropy goes out: sampler state 10
    // (D3DSAMP_MAXANISOTROPY) drops to 1, and no magnification filter is sent.
    ASSERT_TRUE(Set(geRENDERSTATETEXTUREFILTER, 2));
    EXPECT_EQ(LogCount("SetSamplerState(0, 10, 1)"), 1);
    EXPECT_EQ(LogCount("SetSamplerState(0, 5"), 0) << "the filter itself is unchanged";
    // Filter 6 changes the mip filter, sampler state 7, to 2, which is D3DTEXF_LINEAR.
    ASSERT_TRUE(Set(geRENDERSTATETEXTUREFILTER, 6));
    EXPECT_EQ(LogCount("SetSamplerState(0, 7, 2)"), 1);
    EXPECT_EQ(Get(geRENDERSTATETEXTUREFILTER), 6u);
}

TEST_F(EngineRenderStateTest, ASavedAnisotropicFilterIsRestoredAfterTheReport)
{
    // A texture with anisotropy records its filter mode + 7; a caller that
    // saved state 9 and restores it hands that value back.
    reports.Clear();
    LogClear();
    // 13 lies past the table, so the range assertion is raised, yet the set succeeds, keeps 13 and
    // sends min filter 3 (D3DTEXF_ANISOTROPIC) with a linear mip filter.
    EXPECT_TRUE(Set(geRENDERSTATETEXTUREFILTER, 6 + 7));
    EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEASSERT), std::vector<std::string>{"filterMode < NUMFILTERMODES"});
    EXPECT_EQ(Get(geRENDERSTATETEXTUREFILTER), 13u);
    EXPECT_EQ(LogCount("SetSamplerState(0, 6, 3)"), 1) << "minification anisotropic";
    EXPECT_EQ(LogCount("SetSamplerState(0, 7, 2)"), 1) << "linear between mip levels";
}

TEST_F(EngineRenderStateTest, FogTypeGoesPerPixelOnlyWithTableAndWFog)
{
    const DWORD saved = _GeD3D9DeviceCaps.RasterCaps;
    const DWORD both = D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG;
    // With table and W fog, type 3 goes per pixel as table EXP2 with vertex fog off; without W
    // fog, type 2 goes per vertex as EXP; type 0 turns both off. The caps are put back after the
    // loop.
    const struct
    {
        DWORD rasterCaps;
        GeInt32 fogType;
        GeUInt32 tableMode, vertexMode;
    } cases[] = {
        {saved | both, 3, D3DFOG_EXP2, D3DFOG_NONE},
        {saved & ~(DWORD)D3DPRASTERCAPS_WFOG, 2, D3DFOG_NONE, D3DFOG_EXP},
        {saved | both, 0, D3DFOG_NONE, D3DFOG_NONE},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.fogType);
        _GeD3D9DeviceCaps.RasterCaps = c.rasterCaps;
        ASSERT_TRUE(Set(geRENDERSTATEFOGTYPE, (GeUIntPtr)c.fogType));
        EXPECT_EQ(Get(geRENDERSTATEFOGTYPE), (GeUInt32)c.fogType);
        EXPECT_EQ(Cached(D3DRS_FOGTABLEMODE), c.tableMode);
        EXPECT_EQ(Cached(D3DRS_FOGVERTEXMODE), c.vertexMode);
    }
    _GeD3D9DeviceCaps.RasterCaps = saved;
}

// A device with neither vertex nor table fog and only two blend stages.
class NoFogDeviceTest : public EngineRenderStateTest
{
protected:
    void ConfigureDevice() override
    {
        D3D9TestCaps()->RasterCaps &= ~(DWORD)(D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE);
        D3D9TestCaps()->MaxTextureBlendStages = 2;
    }
};

TEST_F(NoFogDeviceTest, FogStaysOffAndStagesStopAtTheDevicesCount)
{
    // Fog enable is accepted but reads back as 0 and is never enabled on the device.
    EXPECT_TRUE(Set(geRENDERSTATEFOGENABLE, TRUE));
    EXPECT_EQ(Get(geRENDERSTATEFOGENABLE), 0u);
    EXPECT_EQ(Cached(D3DRS_FOGENABLE), 0u);

    GeRaster *raster = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE);
    ASSERT_NE(raster, (GeRaster *)NULL);
    // Stage 3 is the fourth stage, past the device's two, so it is refused with a message and
    // stays empty.
    EXPECT_FALSE(_geD3D9GESetRasterStage(raster, 3));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "_geD3D9GESetRasterStage",
                            "You are using 4 stages. This video card only supports 2 stages."));
    EXPECT_EQ(_geD3D9GEGetRasterStage(3), (GeRaster *)NULL);
    GeRasterDestroy(raster);
}

TEST_F(EngineRenderStateTest, TexturesBindWithTheirOwnAddressingAndFiltering)
{
    const struct
    {
        GeInt32 width;
        GeUInt32 addressing;
        bool message;
    } cases[] = {{100, 0x11, true}, {100, 0x33, false}, {128, 0x11, false}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.width);
        GeRaster *raster = GeRasterCreate(c.width, 64, 0, geRASTERTYPETEXTURE);
        ASSERT_NE(raster, (GeRaster *)NULL);
        GeTexture *texture = GeTextureCreate(raster);
        ASSERT_NE(texture, (GeTexture *)NULL);
        GeTextureSetName(texture, "board");
        GeTextureSetAddressing(texture, c.addressing);
        GeTextureSetFilterMode(texture, geFILTERLINEARMIPLINEAR);
        reports.Clear();
        ASSERT_TRUE(GeD3D9SetTexture(texture, 1));
        EXPECT_EQ(_geD3D9GEGetRasterStage(1), raster);
        EXPECT_EQ(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeD3D9SetTexture",
                              "'board' has non power of 2 dimensions but is using an addressing mode different "
                              "than geTEXTUREADDRESSCLAMP, which is not supported."),
                  c.message);
        GeUInt32 value = 0;
        GeD3D9GetSamplerState(1, D3DSAMP_ADDRESSU, &value);
        // The low nibble of the addressing value lands in ADDRESSU of stage 1, and
        // geFILTERLINEARMIPLINEAR gives a linear mip filter.
        EXPECT_EQ(value, c.addressing & 0xF);
        GeD3D9GetSamplerState(1, D3DSAMP_MIPFILTER, &value);
        EXPECT_EQ(value, (GeUInt32)D3DTEXF_LINEAR);
        // Binding NULL empties stage 1 again.
        ASSERT_TRUE(GeD3D9SetTexture(NULL, 1));
        EXPECT_EQ(_geD3D9GEGetRasterStage(1), (GeRaster *)NULL);
        GeTextureDestroy(texture);
    }
}

TEST_F(EngineRenderStateTest, TheCoreForwardsToTheDriverBlock)
{
    GeUInt32 value = 0;
    // The set still succeeds and reaches the driver even though the core raises its current-camera
    // assertion; the get then reads 3 back.
    ASSERT_TRUE(GeRenderStateSet(geRENDERSTATECULLMODE, (void *)(GeUIntPtr)3));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeRenderStateSet", "GESRCGLOBAL(curCamera)"))
        << "no camera is current outside an update";
    ASSERT_TRUE(GeRenderStateGet(geRENDERSTATECULLMODE, &value));
    EXPECT_EQ(value, 3u);
}
} // namespace

namespace
{
// The plain engine fixture, without the Direct3D 9 setup; under it GeRenderStateSet and
// GeRenderStateGet both return FALSE.
class NullDriverRenderStateTest : public EngineTest
{
};

TEST_F(NullDriverRenderStateTest, ADriverWithoutRenderStatesDeclinesThem)
{
    GeUInt32 value = 0;
    EXPECT_FALSE(GeRenderStateSet(geRENDERSTATECULLMODE, (void *)(GeUIntPtr)1));
    EXPECT_FALSE(GeRenderStateGet(geRENDERSTATECULLMODE, &value));
}
} // namespace
