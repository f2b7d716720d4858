// Every descriptor the game's models can produce generates text that
// assembles on vs_1_1, vs_2_0 and vs_2_x within the slot limits; lights, fog,
// morphing and the effects either assemble or give no shader, and the cache
// keeps whichever it got.
#include <gtest/gtest.h>

#include <string>

#include "platform/d3dx9.h"
#include "support/enginefixture.h"
#include "world/pipe/p2/d3d9/d3d9vertexshadergen.h"

namespace
{
// The three shader versions each descriptor is generated for.
const GeUInt32 Versions[] = {gpD3D9VSVERSION11, gpD3D9VSVERSION20, gpD3D9VSVERSION2X};

class VertexShaderTableTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The cache is opened for each test and its reports are cleared, so only the generator's
        // reports are checked.
        _gpD3D9VertexShaderCacheOpen();
        reports.Clear();
    }

    // TRUE when the text was written; assembled tells whether D3DX took it.
    BOOL Generate(GpD3D9VertexShaderDesc desc, GeUInt32 version, BOOL wFog, GeUInt32 maxConstants, bool *assembled,
                  GeUInt32 *slots)
    {
        const GpD3D9VertexShaderTarget target = {version, maxConstants, wFog};
        GpD3D9VertexShaderDispatch dispatch;
        GpD3D9VertexShaderText text;
        *assembled = false;
        // Once the text is written, its instruction count is stored before assembly, so slots is
        // known even when D3DX rejects the text.
        if (!_gpD3D9VertexShaderWriteText(&desc, &dispatch, &target, &text))
            return FALSE;
        *slots = text.numInstructions;
        LPD3DXBUFFER buffer = NULL;
        // Assembled with D3DXSHADER_DEBUG; the bytecode buffer is released at once, since only
        // success matters here.
        if (D3DXAssembleShader(text.text, text.length, NULL, NULL, D3DXSHADER_DEBUG, &buffer, NULL) == D3D_OK)
        {
            *assembled = true;
            buffer->Release();
        }
        return TRUE;
    }
};

TEST_F(VertexShaderTableTest, EveryModelDescriptorAssemblesWithinTheSlotLimits)
{
    int count = 0;
    // Covers all 5 weight counts, all 3 texture-coordinate counts and the 16 combinations of the
    // prelit, normals, normalise and modulate-material bits.
    for (GeUInt32 weights = 0; weights <= 4; weights++)
        for (GeUInt32 sets = 0; sets <= 2; sets++)
            for (GeUInt32 bits = 0; bits < 16; bits++)
            {
                GpD3D9VertexShaderDesc desc = 0;
                GpD3D9VSDescSet(&desc, GpD3D9VSField::numWeights, weights);
                GpD3D9VSDescSet(&desc, GpD3D9VSField::numTexCoords, sets);
                GpD3D9VSDescSet(&desc, GpD3D9VSField::prelit, bits & 1);
                GpD3D9VSDescSet(&desc, GpD3D9VSField::normals, (bits >> 1) & 1);
                GpD3D9VSDescSet(&desc, GpD3D9VSField::normalizeNormals, (bits >> 2) & 1);
                GpD3D9VSDescSet(&desc, GpD3D9VSField::modulateMaterial, (bits >> 3) & 1);
                for (GeUInt32 version : Versions)
                {
                    bool assembled = false;
                    GeUInt32 slots = 0;
                    // Allows 96 constants on vs_1_1 and 256 otherwise. Every such text must be
                    // written and must assemble, with at most 128 slots on vs_1_1 and 256 on the
                    // other versions.
                    ASSERT_TRUE(Generate(desc, version, FALSE, version == gpD3D9VSVERSION11 ? 96 : 256, &assembled,
                                         &slots))
                        << std::hex << desc;
                    EXPECT_TRUE(assembled) << std::hex << desc << " version " << std::dec << version;
                    EXPECT_LE(slots, version == gpD3D9VSVERSION11 ? 128u : 256u);
                    count++;
                }
            }
    // 5 x 3 x 16 descriptors on 3 versions make 720 generations.
    EXPECT_EQ(count, 5 * 3 * 16 * 3);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(VertexShaderTableTest, LightsFogMorphingAndEffectsAssembleOrGiveNoShader)
{
    struct Lights
    {
        GeUInt32 directional, point, spot;
    };
    // Single lights of each kind, mixed sets, and fifteen of each kind both alone and together.
    const Lights lightSets[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {4, 5, 0}, {2, 3, 6}, {15, 0, 0}, {0, 15, 0},
                                {0, 0, 15}, {15, 15, 15}};
    for (const Lights &lights : lightSets)
        for (GeUInt32 fog = 0; fog < 4; fog++)
            for (GeUInt32 effect = 0; effect <= 11; effect++)
                for (GeUInt32 variant = 0; variant < 4; variant++)
                {
                    GpD3D9VertexShaderDesc desc = 0;
                    GpD3D9VSDescSet(&desc, GpD3D9VSField::numDirectionalLights, lights.directional);
                    GpD3D9VSDescSet(&desc, GpD3D9VSField::numPointLights, lights.point);
                    GpD3D9VSDescSet(&desc, GpD3D9VSField::numSpotLights, lights.spot);
                    GpD3D9VSDescSet(&desc, GpD3D9VSField::fogMode, fog);
                    GpD3D9VSDescSet(&desc, GpD3D9VSField::effect, effect);
                    GpD3D9VSDescSet(&desc, GpD3D9VSField::normals, 1);
                    GpD3D9VSDescSet(&desc, GpD3D9VSField::numTexCoords, 2);
                    // Variant bit 0 turns on morphing and prelighting together, and bit 1 adds
                    // three weights.
                    GpD3D9VSDescSet(&desc, GpD3D9VSField::morphing, variant & 1);
                    GpD3D9VSDescSet(&desc, GpD3D9VSField::numWeights, (variant & 2) ? 3 : 0);
                    GpD3D9VSDescSet(&desc, GpD3D9VSField::prelit, variant & 1);
                    for (GeUInt32 version : Versions)
                        for (BOOL wFog : {FALSE, TRUE})
                        {
                            bool assembled = false;
                            GeUInt32 slots = 0;
                            // Each combination runs on all three versions, with and without w fog,
                            // at 256 constants.
                            if (!Generate(desc, version, wFog, 256, &assembled, &slots))
                                continue; // text past the buffer: no shader
                            const GeUInt32 limit = version == gpD3D9VSVERSION11 ? 128 : 256;
                            // D3DX must accept the text exactly when its slot count is within the
                            // version's limit of 128 or 256.
                            EXPECT_EQ(assembled, slots <= limit)
                                << std::hex << desc << std::dec << " version " << version << " slots " << slots;
                        }
                }
}
} // namespace
