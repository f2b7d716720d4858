// The render-state cache: a state reaches the device at the next flush only
// when it differs from what the device last received; sampler states go at
// once when they change; a device reset sends every cached state again.
#include "support/d3d9fixture.h"

#include "driver/d3d9/d3d9frame.h"
#include "driver/d3d9/d3d9gerendstate.h"
#include "driver/d3d9/d3d9rendstate.h"

namespace
{
// Uses the engine fixture unchanged; the point-filter device test below derives from it to change
// the caps.
class RenderStateCacheTest : public D3D9EngineTest
{
};

// One step: state, value pairs set in order, then the calls the flush must log, each matched as a
// prefix of its log line.
struct RenderStateCase
{
    const char *name;
    std::vector<std::pair<GeUInt32, GeUInt32>> sets;
    std::vector<std::string> expectedCalls;
};

TEST_F(RenderStateCacheTest, SendsOnlyChangedStatesAtTheFlush)
{
    // In order: each case starts from what the cases before it sent.
    const RenderStateCase cases[] = {
        {"the value sent at start", {{D3DRS_CULLMODE, 2}}, {}},
        {"a new value", {{D3DRS_CULLMODE, 1}}, {"SetRenderState(22, 1)"}},
        {"the same value twice", {{D3DRS_CULLMODE, 3}, {D3DRS_CULLMODE, 3}}, {"SetRenderState(22, 3)"}},
        {"changed and changed back", {{D3DRS_ZENABLE, 0}, {D3DRS_ZENABLE, 1}}, {}},
        {"fog colour at its device default", {{D3DRS_FOGCOLOR, 0}}, {}},
        {"fog colour white", {{D3DRS_FOGCOLOR, 0xFFFFFFFFu}}, {"SetRenderState(34, "}},
        {"the last of several values", {{D3DRS_SRCBLEND, 2}, {D3DRS_SRCBLEND, 3}}, {"SetRenderState(19, 3)"}},
    };
    // 22, 34 and 19 are the numbers of D3DRS_CULLMODE, D3DRS_FOGCOLOR and D3DRS_SRCBLEND in the
    // logged calls; ZENABLE set to 0 and back to 1 ends at the sent value, so nothing goes.
    for (const RenderStateCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const auto &set : c.sets)
        {
            GeD3D9SetRenderState(set.first, set.second);
        }
        // Cleared after the sets and before the flush, so the lines read are the flush's alone.
        LogClear();
        _geD3D9RenderStateFlushCache();
        std::vector<std::string> lines = LogLines();
        // Sizes must match first, so a missing or extra call fails before the prefixes are
        // compared.
        ASSERT_EQ(lines.size(), c.expectedCalls.size());
        for (size_t n = 0; n < lines.size(); n++)
        {
            // compare is 0 when the line starts with the expected text, so a value left out, as
            // for fog colour, is not checked.
            EXPECT_EQ(lines[n].compare(0, c.expectedCalls[n].size(), c.expectedCalls[n]), 0) << lines[n];
        }
    }
}

TEST_F(RenderStateCacheTest, TextureStageStatesFollowTheSameRule)
{
    GeD3D9SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    GeD3D9SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    GeD3D9SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    // Stage 0 ends on D3DTOP_SELECTARG2, which the expectations show the device already had, so
    // only stage 1 is sent.
    GeD3D9SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    EXPECT_EQ(LogCount("SetTextureStageState"), 0) << "nothing is sent before the flush";
    _geD3D9RenderStateFlushCache();
    EXPECT_EQ(LogCount("SetTextureStageState"), 1);
    // Logged as stage 1, D3DTSS_COLOROP (1), D3DTOP_MODULATE (4).
    EXPECT_EQ(LogCount("SetTextureStageState(1, 1, 4)"), 1);
    LogClear();
    _geD3D9RenderStateFlushCache();
    EXPECT_EQ(LogCount("SetTextureStageState"), 0) << "a second flush has nothing to send";
}

TEST_F(RenderStateCacheTest, SamplerStatesGoAtOnceWhenChanged)
{
    GeD3D9SetSamplerState(2, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    // Logged as stage 2, D3DSAMP_ADDRESSU (1), D3DTADDRESS_CLAMP (3), without any flush.
    EXPECT_EQ(LogCount("SetSamplerState(2, 1, 3)"), 1);
    GeD3D9SetSamplerState(2, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    EXPECT_EQ(LogCount("SetSamplerState"), 1);
    GeUInt32 value = 0;
    GeD3D9GetSamplerState(2, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, (GeUInt32)D3DTADDRESS_CLAMP);
}

TEST_F(RenderStateCacheTest, OutOfRangeNumbersAreReportedAndRefused)
{
    // Each index equals its table's limit, one past the last entry.
    GeD3D9SetRenderState(MAX_RENDERSTATE_CACHE, 1);
    GeD3D9SetTextureStageState(GED3D9_MAX_TEXTURE_STAGES, 0, 1);
    GeD3D9SetSamplerState(0, MAX_SAMPLERSTAGESTATE_CACHE, 1);
    _geD3D9RenderStateFlushCache();
    // No call of any kind reaches the device, not even at the flush.
    EXPECT_EQ(LogCount("Set"), 0);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeD3D9SetRenderState", "state < MAX_RENDERSTATE_CACHE"));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeD3D9SetTextureStageState",
                            "(stage < GED3D9_MAX_TEXTURE_STAGES) && (type < MAX_TEXTURESTAGESTATE_CACHE)"));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeD3D9SetSamplerState",
                            "(stage < GED3D9_MAX_TEXTURE_STAGES) && (type < MAX_SAMPLERSTAGESTATE_CACHE)"));
}

TEST_F(RenderStateCacheTest, ADeviceResetSendsEveryCachedStateAgain)
{
    // Cull mode goes through the engine helper, fog start and alpha reference as raw states; the
    // flush puts them on the device before it is lost.
    ASSERT_TRUE(geD3D9RenderStateCullMode(3));
    GeD3D9SetRenderState(D3DRS_FOGSTART, 0x40000000u);
    GeD3D9SetRenderState(D3DRS_ALPHAREF, 7);
    _geD3D9RenderStateFlushCache();

    D3D9TestLoseDevice(_GeD3DDevice);
    EXPECT_FALSE(_geD3D9BeginScene()) << "a lost device renders nothing";
    D3D9TestRestoreDevice(_GeD3DDevice);
    LogClear();
    reports.Clear();
    // This BeginScene resets the restored device and sends the cache again.
    ASSERT_TRUE(_geD3D9BeginScene());

    // Every search starts at the Reset line, so each state must be sent after it.
    const int reset = D3D9TestLogFind("Reset(", 0);
    ASSERT_GE(reset, 0);
    EXPECT_GE(D3D9TestLogFind("SetRenderState(22, 3)", (UINT)reset), 0);
    EXPECT_GE(D3D9TestLogFind("SetRenderState(36, ", (UINT)reset), 0) << "fog start is kept over the reset";
    EXPECT_GE(D3D9TestLogFind("SetRenderState(24, 7)", (UINT)reset), 0) << "alpha reference is kept";
    // States this test never set come back too: D3DRS_ZENABLE (7) at 1, sampler 0 ADDRESSU (1) at
    // WRAP (1), and stage 1 COLOROP (1) at DISABLE (1).
    EXPECT_GE(D3D9TestLogFind("SetRenderState(7, 1)", (UINT)reset), 0);
    EXPECT_GE(D3D9TestLogFind("SetSamplerState(0, 1, 1)", (UINT)reset), 0);
    EXPECT_GE(D3D9TestLogFind("SetTextureStageState(1, 1, 1)", (UINT)reset), 0);

    const std::vector<std::string> messages = reports.Messages(geDEBUGMESSAGETYPEMESSAGE);
    const std::vector<std::string> expected = {"DEVICE LOST", "Releasing video memory", "Restoring video memory"};
    std::vector<std::string> seen;
    // Keeps only the three lifecycle messages; the comparison needs each once and in this order.
    for (const std::string &message : messages)
    {
        if (message == expected[0] || message == expected[1] || message == expected[2])
        {
            seen.push_back(message);
        }
    }
    EXPECT_EQ(seen, expected);
}

// A device without linear minification, but with table and W fog.
class PointFilterTableFogDeviceTest : public RenderStateCacheTest
{
protected:
    // Runs before the engine starts, so start-up sees no linear minification but table and W fog.
    void ConfigureDevice() override
    {
        D3D9TestCaps()->TextureFilterCaps &= ~(DWORD)D3DPTFILTERCAPS_MINFLINEAR;
        D3D9TestCaps()->RasterCaps |= D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG;
    }
};

TEST_F(PointFilterTableFogDeviceTest, TheStartFollowsTheDevicesFilterAndFogCaps)
{
    GeUInt32 value = 0;
    // An engine texture-filter state of 1 is the point filtering the caps allow.
    ASSERT_TRUE(_geD3D9GEGetRenderState(geRENDERSTATETEXTUREFILTER, &value));
    EXPECT_EQ(value, 1u) << "point filtering";
    for (GeUInt32 stage = 0; stage < GED3D9_MAX_TEXTURE_STAGES; stage++)
    {
        GeD3D9GetSamplerState(stage, D3DSAMP_MINFILTER, &value);
        EXPECT_EQ(value, (GeUInt32)D3DTEXF_POINT) << stage;
        GeD3D9GetSamplerState(stage, D3DSAMP_MAGFILTER, &value);
        EXPECT_EQ(value, (GeUInt32)D3DTEXF_POINT) << stage;
    }
    GeD3D9GetRenderState(D3DRS_FOGTABLEMODE, &value);
    EXPECT_EQ(value, (GeUInt32)D3DFOG_LINEAR) << "per-pixel fog";
    GeD3D9GetRenderState(D3DRS_FOGVERTEXMODE, &value);
    // With table fog in use, vertex fog is off.
    EXPECT_EQ(value, (GeUInt32)D3DFOG_NONE);
}

TEST_F(RenderStateCacheTest, SurfacePropertiesSendTheMaterialOnlyWhenSomethingChanged)
{
    // The expectations below tie the third value to diffuse red and the first, times the ambient
    // light, to ambient red.
    const GeSurfaceProperties props = {0.5f, 0.0f, 0.75f};
    const GeRGBA white = {255, 255, 255, 255};
    const GeRGBA red = {255, 0, 0, 255};
    EXPECT_TRUE(GeD3D9SetSurfaceProperties(&props, &white, gxGEOMETRY_LIGHT));
    // The identical second call sends nothing.
    EXPECT_TRUE(GeD3D9SetSurfaceProperties(&props, &white, gxGEOMETRY_LIGHT));
    EXPECT_EQ(LogCount("SetMaterial"), 1);

    // Modulation by opaque white gives the same material as none.
    EXPECT_TRUE(GeD3D9SetSurfaceProperties(&props, &white, gxGEOMETRY_LIGHT | gxGEOMETRY_MODULATEMATERIALCOLOR));
    D3DMATERIAL9 plain = {};
    // Reads back from the device the material last sent.
    _GeD3DDevice->GetMaterial(&plain);
    EXPECT_FLOAT_EQ(plain.Diffuse.r, 0.75f);

    _geD3D9AmbientLight.red = 0.25f;
    EXPECT_TRUE(GeD3D9SetSurfaceProperties(&props, &white, gxGEOMETRY_LIGHT));
    D3DMATERIAL9 lit = {};
    _GeD3DDevice->GetMaterial(&lit);
    // 0.5 from the first property times ambient red 0.25 gives 0.125.
    EXPECT_FLOAT_EQ(lit.Ambient.r, 0.125f);

    EXPECT_TRUE(GeD3D9SetSurfaceProperties(&props, &red, gxGEOMETRY_LIGHT | gxGEOMETRY_MODULATEMATERIALCOLOR));
    D3DMATERIAL9 modulated = {};
    _GeD3DDevice->GetMaterial(&modulated);
    // Modulating by red keeps diffuse red at 0.75 and makes green 0.
    EXPECT_NEAR(modulated.Diffuse.r, 0.75f, 1e-6f);
    EXPECT_FLOAT_EQ(modulated.Diffuse.g, 0.0f);
    // Sets the global back to 0 for the rest of the test.
    _geD3D9AmbientLight.red = 0.0f;

    // A material set directly makes the next surface-property set send again.
    LogClear();
    EXPECT_TRUE(GeD3D9SetMaterial(&plain));
    EXPECT_TRUE(GeD3D9SetSurfaceProperties(&props, &red, gxGEOMETRY_LIGHT | gxGEOMETRY_MODULATEMATERIALCOLOR));
    // The direct SetMaterial is one send and the otherwise unchanged surface-property set is a
    // second.
    EXPECT_EQ(LogCount("SetMaterial"), 2);
}
} // namespace
