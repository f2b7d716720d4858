// matfxbump_test.cpp - the bump-map path on the software device: the shifted
// coordinates follow the light, a mesh without normals is shifted along u
// only, and an embossed panel lit from a point light's frame matches its
// picture, leaving the states it changes as they were.
#include <gtest/gtest.h>

#include <cmath>

#include "matfxdraw.h"
#include "plugin/matfx/d3d9/effectPipesD3D9.h"
#include "world/balight.h"
#include "world/pipe/p2/d3d9/D3D9pipe.h"

namespace
{
class MatFXBumpTest : public MatFXDrawTest
{
protected:
    void SetUp() override
    {
        MatFXDrawTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        lightFrame = GeFrameCreate();
        light = GpLightCreate(gpLIGHTPOINT);
        GpLightSetFrame(light, lightFrame);
    }
    void TearDown() override
    {
        if (light)
            GpLightDestroy(light);
        if (lightFrame)
            GeFrameDestroy(lightFrame);
        MatFXDrawTest::TearDown();
    }
    // A panel whose base texture is orange and whose bump map has raised
    // vertical bars, lit from the light's frame.
    void PlaceBumpedPanel(bool normals, GeReal coefficient)
    {
        GeTexture *base = MakeTestTexture(dictionary, "orange", 32, 32,
                                          [](GeInt32, GeInt32) { return 0xFFE09040u; });
        GeTexture *bars = MakeTestTexture(dictionary, "bars", 32, 32, [](GeInt32 x, GeInt32) {
            return (x / 4) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
        });
        GpMaterial *material = GpMaterialCreate();
        GpMaterialSetTexture(material, base);
        GpMatFXMaterialSetEffects(material, gpMATFXEFFECTBUMPMAP);
        ASSERT_EQ(GpMatFXMaterialSetupBumpMap(material, bars, lightFrame, coefficient), material);
        GpGeometry *panel = BuildPanel(material, normals);
        GpMaterialDestroy(material);
        Place(panel, {0.0f, 0.0f, 5.0f});
        geometry = panel;
        GpGeometryDestroy(panel);
    }
    void MoveLight(GeV3d position)
    {
        GeFrameTranslate(lightFrame, &position, geCOMBINEREPLACE);
    }
    // The perturbed vertices of the panel's one mesh, under the world
    // transform of its last draw.
    std::vector<MatFXBumpVertex> Perturbed()
    {
        Begin();
        EXPECT_EQ(GpClumpRender(clump), clump);
        GxD3D9ResEntryHeader *header = GxD3D9ResEntryGetHeader(geometry->repEntry);
        const GxD3D9InstanceData *mesh = GxD3D9ResEntryHeaderGetMeshes(header);
        std::vector<MatFXBumpVertex> vertices(mesh->numVertices);
        EXPECT_TRUE(CalculatePerturbedUVs(header, mesh, vertices.data()));
        Show();
        return vertices;
    }

    GeFrame *lightFrame = nullptr;
    GpLight *light = nullptr;
    GpGeometry *geometry = nullptr;
};

TEST_F(MatFXBumpTest, ShiftedCoordinatesFollowTheLight)
{
    PlaceBumpedPanel(true, 2.0f);
    MoveLight({-3.0f, 0.0f, 5.0f});
    const std::vector<MatFXBumpVertex> left = Perturbed();
    MoveLight({3.0f, 0.0f, 5.0f});
    const std::vector<MatFXBumpVertex> right = Perturbed();
    ASSERT_EQ(left.size(), 4u);
    for (size_t i = 0; i < left.size(); i++)
    {
        const GeReal shiftLeft = left[i].shifted.x - left[i].uv.x;
        const GeReal shiftRight = right[i].shifted.x - right[i].uv.x;
        // At most coefficient x texel step, opposite for opposite lights.
        EXPECT_LE(std::fabs(shiftLeft), 2.0f / 32 + 1e-6f);
        EXPECT_GT(std::fabs(shiftLeft), 0.01f);
        EXPECT_LT(shiftLeft * shiftRight, 0.0f) << i;
        EXPECT_EQ(left[i].color, 0xFFFFFFFFu);
    }
}

TEST_F(MatFXBumpTest, WithoutNormalsOnlyUIsShifted)
{
    PlaceBumpedPanel(false, 2.0f);
    MoveLight({2.0f, 2.0f, 4.0f});
    for (const MatFXBumpVertex &vertex : Perturbed())
    {
        EXPECT_EQ(vertex.normal.x, 0.0f);
        EXPECT_EQ(vertex.shifted.y, vertex.uv.y);
        EXPECT_NE(vertex.shifted.x, vertex.uv.x);
    }
}

TEST_F(MatFXBumpTest, AnEmbossedPanelLitFromAPointLightsFrame)
{
    PlaceBumpedPanel(true, 2.0f);
    MoveLight({-3.0f, 1.0f, 4.0f});
    LogClear();
    DrawFrame();
    EXPECT_EQ(LogCount("DrawIndexedPrimitive("), 2);
    EXPECT_GE(LogCount("SetFVF(0x252)"), 1);
    expectMatchesReference(Presented(), "matfx_bump_panel");
}

// On a device with pixel shaders the bump map is drawn by one; with its
// shaders refused the same tangents go to the two blended passes, and both
// give one picture.
class MatFXBumpShaderTest : public MatFXBumpTest
{
protected:
    void ConfigureDevice() override { D3D9TestSetProfile(D3D9_TEST_PROFILE_PS11); }
};

class MatFXBumpShaderRefusedTest : public MatFXBumpShaderTest
{
protected:
    void ConfigureDevice() override
    {
        MatFXBumpShaderTest::ConfigureDevice();
        D3D9TestFailCall("CreatePixelShader", D3DERR_INVALIDCALL, 0, -1);
    }
};

TEST_F(MatFXBumpShaderTest, APixelShaderEmbossesThePanel)
{
    PlaceBumpedPanel(true, 2.0f);
    MoveLight({-3.0f, 1.0f, 4.0f});
    LogClear();
    DrawFrame();
    EXPECT_EQ(LogCount("DrawIndexedPrimitive("), 1);
    EXPECT_EQ(LogCount("SetPixelShader(obj)"), 1);
    expectMatchesReference(Presented(), "matfx_bump_panel_tangents");
}

TEST_F(MatFXBumpShaderRefusedTest, BlendedPassesMatchThePixelShader)
{
    PlaceBumpedPanel(true, 2.0f);
    MoveLight({-3.0f, 1.0f, 4.0f});
    LogClear();
    DrawFrame();
    EXPECT_EQ(LogCount("DrawIndexedPrimitive("), 2);
    expectMatchesReference(Presented(), "matfx_bump_panel_tangents");
}
} // namespace
