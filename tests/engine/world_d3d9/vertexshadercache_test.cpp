// The vertex-shader cache on the software device: the version and budget it
// chooses from the device, sorted insertion behind the last-used check, NULL
// results cached and reported once, least-recently-used replacement by the
// 16-bit render frame (wrap included), constant counts, and the purge at stop.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver/d3d9/d3d9cache.h"
#include "support/d3d9fixture.h"
#include "world/baworldplugin.h"
#include "world/pipe/p2/d3d9/d3d9vertexshader.h"

namespace
{
// Attaching the world plugin at registration is what makes its start-up report and its
// vertex-shader cache exist when the device opens.
class VertexShaderCacheTest : public D3D9EngineTest
{
protected:
    void RegisterPlugins() override { ASSERT_TRUE(GpWorldPluginAttach()); }

    // Copies the descriptor of each of the count live entries in array order, so a test can check
    // sort order and membership. After a purge the count is 0, but slot 0 can still be read.
    std::vector<GpD3D9VertexShaderDesc> Descs() const
    {
        GeInt32 count = 0;
        const GpD3D9VertexShaderCacheEntry *entries = _gpD3D9VertexShaderCacheEntries(&count);
        std::vector<GpD3D9VertexShaderDesc> descs;
        for (GeInt32 i = 0; i < count; i++)
            descs.push_back(entries[i].desc);
        return descs;
    }

    // Takes the descriptor by value and passes its address. Each lookup overwrites dispatch with
    // the register offsets for that descriptor.
    IDirect3DVertexShader9 *Lookup(GpD3D9VertexShaderDesc desc)
    {
        return _gpD3D9GetVertexShader(&desc, &dispatch);
    }

    GpD3D9VertexShaderDispatch dispatch;
};

// A device's shader version, flow-control depth and constant count, and what
// the cache makes of them.
struct VersionCase
{
    // The device's VertexShaderVersion cap.
    DWORD version;
    INT flowControlDepth;
    UINT constants;
    // The version the cache should pick. budget is the expected MaxVertexShaderConstants and is
    // checked only when a version is used.
    GeUInt32 useVersion;
    GeUInt32 budget;
    // The expected "World plugin" start message; an empty string means no message should be
    // reported.
    const char *message;
};

class VertexShaderVersionTest : public VertexShaderCacheTest, public ::testing::WithParamInterface<VersionCase>
{
protected:
    // Edits the test caps before the device opens, because the version and budget are chosen at
    // open.
    void ConfigureDevice() override
    {
        D3DCAPS9 *caps = D3D9TestCaps();
        caps->VertexShaderVersion = GetParam().version;
        caps->VS20Caps.DynamicFlowControlDepth = GetParam().flowControlDepth;
        caps->MaxVertexShaderConst = GetParam().constants;
    }
};

TEST_P(VertexShaderVersionTest, OpenChoosesTheVersionAndBudget)
{
    const VersionCase &c = GetParam();
    EXPECT_EQ(D3D9UseVersion, c.useVersion);
    if (c.useVersion != gpD3D9VSVERSIONNONE)
    {
        EXPECT_EQ(MaxVertexShaderConstants, c.budget);
    }
    bool reported = false;
    // Every "World plugin" message captured at start must equal the expected text; reported
    // records whether one arrived.
    for (const CapturedReport &r : startReports)
        if (r.type == geDEBUGMESSAGETYPEMESSAGE && r.function == "World plugin")
        {
            EXPECT_EQ(r.message, c.message);
            reported = true;
        }
    EXPECT_EQ(reported, c.message[0] != '\0');
    // vs_1_1 devices lose the normalised short and byte declaration types.
    const DWORD normalised = D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N | D3DDTCAPS_USHORT2N |
                             D3DDTCAPS_USHORT4N;
    // The normalised short and byte types are cleared exactly when vs_1_1 is chosen. DEC3N
    // survives in every case, including devices without shaders.
    EXPECT_EQ((GeD3D9GetCaps()->DeclTypes & normalised) == 0, c.useVersion == gpD3D9VSVERSION11);
    EXPECT_NE(GeD3D9GetCaps()->DeclTypes & D3DDTCAPS_DEC3N, 0u);
}

// 2.0 with a flow-control depth of 24 is treated as 2_x, and 3.0 is also capped at 2_x. The budget
// stops at 256 even when the device has 8192 registers. vs_1_1 keeps its 96, and version 0 gives
// none with no message.
INSTANTIATE_TEST_SUITE_P(
    Devices, VertexShaderVersionTest,
    ::testing::Values(
        VersionCase{D3DVS_VERSION(1, 1), 0, 96, gpD3D9VSVERSION11, 96,
                    "Device supports vertex shaders version 1_1 and using them."},
        VersionCase{D3DVS_VERSION(2, 0), 0, 256, gpD3D9VSVERSION20, 256,
                    "Device supports vertex shaders version 2_0 and using them."},
        VersionCase{D3DVS_VERSION(2, 0), 24, 8192, gpD3D9VSVERSION2X, 256,
                    "Device supports vertex shaders version 2_x and using them."},
        VersionCase{D3DVS_VERSION(3, 0), 0, 256, gpD3D9VSVERSION2X, 256,
                    "Device supports vertex shaders version 2_x and using them."},
        VersionCase{0, 0, 0, gpD3D9VSVERSIONNONE, 0, ""}));

// The empty descriptor needs 5 registers. One directional, five point and one spot light plus fog,
// material modulation and morphing raise it to 27, and effect 11 adds 6 more for 33.
TEST_F(VertexShaderCacheTest, ConstantCountsFollowTheRegisterLayout)
{
    GpD3D9VertexShaderDesc desc = 0;
    EXPECT_EQ(_gpD3D9GetNumConstantsUsed(&desc), 5u);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::numDirectionalLights, 1);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::numPointLights, 5);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::numSpotLights, 1);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::fogMode, 1);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::modulateMaterial, 1);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::morphing, 1);
    EXPECT_EQ(_gpD3D9GetNumConstantsUsed(&desc), 27u);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::effect, 11);
    EXPECT_EQ(_gpD3D9GetNumConstantsUsed(&desc), 33u);
    // Bones are the caller's to count.
    GpD3D9VSDescSet(&desc, GpD3D9VSField::numWeights, 4);
    // Setting four weights leaves the count at 33, because bone registers are not counted here.
    EXPECT_EQ(_gpD3D9GetNumConstantsUsed(&desc), 33u);
}

TEST_F(VertexShaderCacheTest, EntriesStaySortedAndTheLastOneIsCheckedFirst)
{
    // Descriptor 3 is inserted ahead of 5, so the entries stay sorted whatever the arrival order.
    // LogCount counts device shader creations.
    ASSERT_NE(Lookup(5), nullptr);
    EXPECT_EQ(Descs(), (std::vector<GpD3D9VertexShaderDesc>{5}));
    IDirect3DVertexShader9 *three = Lookup(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(Descs(), (std::vector<GpD3D9VertexShaderDesc>{3, 5}));
    EXPECT_EQ(LogCount("CreateVertexShader"), 2);
    LogClear();
    // 5 gets its own shader, distinct from 3's. Both repeats are hits, shown by zero new
    // creations.
    EXPECT_NE(Lookup(5), three);
    EXPECT_EQ(Lookup(3), three);
    EXPECT_EQ(LogCount("CreateVertexShader"), 0);
}

TEST_F(VertexShaderCacheTest, ADescriptorWithoutAShaderIsCachedAndReportedOnce)
{
    // The bump offset reads the normal, which the descriptor lacks.
    GpD3D9VertexShaderDesc desc = 0;
    // One texture coordinate and effect 1 with no normals gives a descriptor that no shader can
    // serve.
    GpD3D9VSDescSet(&desc, GpD3D9VSField::numTexCoords, 1);
    GpD3D9VSDescSet(&desc, GpD3D9VSField::effect, 1);
    EXPECT_EQ(Lookup(desc), nullptr);
    // dispatch still receives an effect offset of 5 even though no shader comes back.
    EXPECT_EQ(dispatch.offsetEffect, 5);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "_gpD3D9GetVertexShader",
                            "No suitable vertex shader can be generated for this combination of lights & materials"));
    reports.Clear();
    // Looking up 0 first means desc is no longer the last-used entry, so the repeat goes through
    // the sorted search. It still finds the stored NULL without a new report, and the cache holds
    // two entries.
    ASSERT_NE(Lookup(0), nullptr);
    EXPECT_EQ(Lookup(desc), nullptr);
    EXPECT_EQ(dispatch.offsetEffect, 5);
    EXPECT_TRUE(reports.All().empty());
    EXPECT_EQ(Descs().size(), 2u);
}

TEST_F(VertexShaderCacheTest, AFullCacheReplacesTheLeastRecentlyUsedEntry)
{
    // 256 descriptors of directional and point-light counts, stamped with
    // frames 1000 + i; entries 7 and 9 share the oldest frame.
    for (GeUInt32 i = 0; i < 256; i++)
    {
        // Descriptors 0..255 fill the cache, each stamped with the current frame. Entry 9 is
        // restamped to 1007 so that it ties with entry 7 for the oldest stamp.
        GESRCGLOBAL(frameCounter) = (GeUInt16)(i == 9 ? 1007 : 1000 + i);
        ASSERT_NE(Lookup(i), nullptr) << i;
    }
    // Using entry 0 at frame 5 gives it the lowest stamp of all.
    GESRCGLOBAL(frameCounter) = 5;
    Lookup(0);
    GESRCGLOBAL(frameCounter) = 2000;
    // 1 << 20 is larger than every descriptor 0..255, so the new entry sorts last.
    const GpD3D9VertexShaderDesc extra = 1u << 20; // prelit
    ASSERT_NE(Lookup(extra), nullptr);
    std::vector<GpD3D9VertexShaderDesc> descs = Descs();
    // The count stays at 256, so the cache is full and an insertion replaces an entry instead of
    // growing.
    ASSERT_EQ(descs.size(), 256u);
    // Entry 0 was used last at frame 5, so it goes first.
    EXPECT_EQ(descs.front(), 1u);
    EXPECT_EQ(descs.back(), extra);

    // Then 1 (frame 1001) .. 6, then of 7 and 9 (both 1007) the smaller.
    for (GeUInt32 i = 1; i <= 7; i++)
        Lookup(extra + i);
    descs = Descs();
    EXPECT_TRUE(std::is_sorted(descs.begin(), descs.end()));
    EXPECT_EQ(descs.front(), 8u);
    EXPECT_EQ(descs[1], 9u);

    // After the 16-bit counter wraps, entries stamped before it look newer.
    GESRCGLOBAL(frameCounter) = 65535;
    Lookup(8);
    GESRCGLOBAL(frameCounter) = 3;
    Lookup(9);
    for (GeUInt32 i = 10; i < 256; i++)
        Lookup(i);
    Lookup(extra + 8);
    descs = Descs();
    EXPECT_EQ(descs.front(), 8u);
    EXPECT_EQ(std::count(descs.begin(), descs.end(), 9u), 0);
}

TEST_F(VertexShaderCacheTest, TheEmptyCachesSentinelMatchesNothing)
{
    // Every field at its widest: no shader (seven weights), but no sentinel either.
    EXPECT_EQ(Lookup(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(Descs(), (std::vector<GpD3D9VertexShaderDesc>{0xFFFFFFFFu}));
}

TEST_F(VertexShaderCacheTest, PurgeEmptiesTheCache)
{
    ASSERT_NE(Lookup(0), nullptr);
    ASSERT_NE(Lookup(1), nullptr);
    // After a purge there are no entries, slot 0 holds the sentinel, and the next lookup creates
    // its shader anew.
    _gpD3D9VertexShaderCachePurge();
    EXPECT_TRUE(Descs().empty());
    GeInt32 count = 0;
    EXPECT_EQ(_gpD3D9VertexShaderCacheEntries(&count)[0].desc, 0xFFFFFFFFu);
    LogClear();
    ASSERT_NE(Lookup(1), nullptr);
    EXPECT_EQ(LogCount("CreateVertexShader"), 1);
}
// A vs_1_1 device with 96 registers.
class VertexShaderCache11Test : public VertexShaderCacheTest
{
protected:
    // A vs_1_1 device limited to 96 registers.
    void ConfigureDevice() override
    {
        D3D9TestCaps()->VertexShaderVersion = D3DVS_VERSION(1, 1);
        D3D9TestCaps()->MaxVertexShaderConst = 96;
    }
};

TEST_F(VertexShaderCache11Test, LightsFogMorphingAndEffectsGiveAShaderOrACachedNull)
{
    int shaders = 0, nulls = 0;
    // 4 light settings × 4 fog × 12 effects × 2 morph = 384 descriptors. Setting 3 asks for 15
    // directional and 15 point lights, setting 2 adds five spots, and effect 1 drops normals.
    for (GeUInt32 lights = 0; lights < 4; lights++)
        for (GeUInt32 fog = 0; fog < 4; fog++)
            for (GeUInt32 effect = 0; effect <= 11; effect++)
                for (GeUInt32 morphing = 0; morphing < 2; morphing++)
                {
                    GpD3D9VertexShaderDesc desc = 0;
                    const GeUInt32 count = lights == 3 ? 15 : lights;
                    GpD3D9VSDescSet(&desc, GpD3D9VSField::numDirectionalLights, count);
                    GpD3D9VSDescSet(&desc, GpD3D9VSField::numPointLights, count);
                    GpD3D9VSDescSet(&desc, GpD3D9VSField::numSpotLights, lights == 2 ? 5 : 0);
                    GpD3D9VSDescSet(&desc, GpD3D9VSField::fogMode, fog);
                    GpD3D9VSDescSet(&desc, GpD3D9VSField::effect, effect);
                    GpD3D9VSDescSet(&desc, GpD3D9VSField::morphing, morphing);
                    GpD3D9VSDescSet(&desc, GpD3D9VSField::normals, effect != 1);
                    GpD3D9VSDescSet(&desc, GpD3D9VSField::numTexCoords, 2);
                    // Whatever the first lookup returns, the second must return the same pointer
                    // without creating a shader. This holds for cached NULLs too.
                    IDirect3DVertexShader9 *shader = Lookup(desc);
                    (shader ? shaders : nulls)++;
                    LogClear();
                    EXPECT_EQ(Lookup(desc), shader);
                    EXPECT_EQ(LogCount("CreateVertexShader"), 0);
                }
    // The run must produce at least one real shader and at least one NULL.
    EXPECT_GT(shaders, 0);
    EXPECT_GT(nulls, 0);
}
} // namespace
