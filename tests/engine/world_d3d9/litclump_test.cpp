// A clump with its own ambient, directional and point lights, read back from
// its model file into a world, is lit by the Direct3D 9 lights and matches
// its picture; the next frame creates and locks nothing.
#include <gtest/gtest.h>

#include "support/streamtest.h"
#include "world/baclumpstream.h"
#include "world/balight.h"
#include "world/baworld.h"
#include "world/baworldplugin.h"
#include "world/baworobj.h"
#include "driver/d3d9/d3d9rendstate.h"
#include "world/pipe/p2/d3d9/D3D9lights.h"
#include "worldd3d9fixture.h"

namespace
{
class LitClumpTest : public WorldD3D9Test
{
protected:
    void SetUp() override
    {
        WorldD3D9Test::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        const GeBBox bounds = {{20, 20, 30}, {-20, -20, -10}};
        world = GpWorldCreate(&bounds);
        ASSERT_NE(world, nullptr);
        GpWorldAddCamera(world, camera);
    }

    void TearDown() override
    {
        if (world)
        {
            GpWorldRemoveCamera(world, camera);
            GpWorldDestroy(world);
        }
        WorldD3D9Test::TearDown();
    }

    // The lit, tinted box clump with an ambient light, a directional light
    // from the upper left and an orange point light in front of its right
    // atomic, every light on a frame under the clump's root.
    GpClump *BuildLitClump(void)
    {
        GpClump *clump = BuildBoxClump(gpGEOMETRYLIT | gpGEOMETRYMATERIALTINT | gpWORLDTEXTURED |
                                       gpGEOMETRYVERTEXNORMALS | 0x10000);
        GeFrame *root = GpClumpGetFrame(clump);
        const GeV3d xAxis = {1, 0, 0}, yAxis = {0, 1, 0};
        const struct
        {
            GeInt32 kind;
            GeRGBAReal colour;
            GeV3d place;
            GeReal turnX, turnY, radius;
        } lights[] = {
            {gpLIGHTAMBIENT, {0.2f, 0.2f, 0.25f, 1.0f}, {0, 0, 0}, 0, 0, 0},
            {gpLIGHTDIRECTIONAL, {0.7f, 0.7f, 0.6f, 1.0f}, {0, 0, 0}, 40, 30, 0},
            {gpLIGHTPOINT, {1.0f, 0.5f, 0.1f, 1.0f}, {1.2f, 0.4f, -1.6f}, 0, 0, 3.0f},
        };
        for (const auto &l : lights)
        {
            GpLight *light = GpLightCreate(l.kind);
            GpLightSetColor(light, &l.colour);
            GpLightSetRadius(light, l.radius);
            GeFrame *frame = GeFrameCreate();
            GeFrameRotate(frame, &xAxis, l.turnX, geCOMBINEREPLACE);
            GeFrameRotate(frame, &yAxis, l.turnY, geCOMBINEPOSTCONCAT);
            GeFrameTranslate(frame, &l.place, geCOMBINEPOSTCONCAT);
            GeFrameAddChild(root, frame);
            GpLightSetFrame(light, frame);
            GpClumpAddLight(clump, light);
        }
        return clump;
    }

    GpWorld *world = nullptr;
};

TEST_F(LitClumpTest, AClumpLitByItsLightsMatchesItsPictureAndTheNextFrameOnlyDraws)
{
    GpClump *built = BuildLitClump();
    GeStream *writer = OpenWriter();
    ASSERT_NE(GpClumpStreamWrite(built, writer), nullptr);
    const Bytes file = TakeWritten(writer);
    GpClumpDestroy(built);

    MemoryReader reader(file);
    ASSERT_TRUE(GeStreamFindChunk(reader.stream(), gpID_CLUMP, NULL, NULL));
    GpClump *clump = GpClumpStreamRead(reader.stream());
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(GpClumpGetNumLights(clump), 3);
    GpWorldAddClump(world, clump);

    LogClear();
    DrawFrame(clump);
    expectMatchesReference(Presented(), "world_lit_clump");
    // The directional light (index 0) and the point light (index 1) are set.
    EXPECT_EQ(LogCount("SetLight(0, 3)"), 1);
    EXPECT_EQ(LogCount("SetLight(1, 1)"), 1);
    EXPECT_EQ(LogCount("LightEnable(1, 1)"), 1);
    DWORD lighting = FALSE;
    _GeD3DDevice->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, (DWORD)TRUE);

    LogClear();
    DrawFrame(clump);
    for (const char *call : {"CreateVertexBuffer", "CreateIndexBuffer", "CreateVertexDeclaration",
                             "VertexBuffer::Lock", "IndexBuffer::Lock"})
        EXPECT_EQ(LogCount(call), 0) << call;
    EXPECT_GT(LogCount("DrawIndexedPrimitive"), 0);
    expectMatchesReference(Presented(), "world_lit_clump");

    GpWorldRemoveClump(world, clump);
    GpClumpDestroy(clump);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(LitClumpTest, GlobalLightsAreSummedAsAmbientOrSetAsDirectional)
{
    GpGeometry *box = BuildBox(gpGEOMETRYLIT | gpWORLDTEXTURED | gpGEOMETRYVERTEXNORMALS | 0x10000);
    GpAtomic *atomic = GpAtomicCreate();
    GpAtomicSetGeometry(atomic, box, 0);
    GpGeometryDestroy(box);
    GeFrame *place = GeFrameCreate();
    GpAtomicSetFrame(atomic, place);
    GpLight *ambient = GpLightCreate(gpLIGHTAMBIENT);
    const GeRGBAReal grey = {0.25f, 0.5f, 0.75f, 1.0f};
    GpLightSetColor(ambient, &grey);
    GpLightSetFrame(ambient, GeFrameCreate());
    GpWorldAddLight(world, ambient);
    Begin();

    // An ambient light alone: its colour is summed and D3DRS_AMBIENT is left
    // to the material set-up.
    GeD3D9SetRenderState(D3DRS_AMBIENT, 0x12345678u);
    _geD3D9AtomicDefaultLightingCallback(atomic);
    EXPECT_FLOAT_EQ(_geD3D9AmbientLight.red, 0.25f);
    EXPECT_FLOAT_EQ(_geD3D9AmbientLight.blue, 0.75f);
    DWORD state = 0;
    GeD3D9GetRenderState(D3DRS_AMBIENT, &state);
    EXPECT_EQ(state, 0x12345678u);
    GeD3D9GetRenderState(D3DRS_LIGHTING, &state);
    EXPECT_EQ(state, (DWORD)TRUE);

    // Without a light that lights atomics nothing is summed and the ambient
    // state is cleared.
    GpLightSetFlags(ambient, gpLIGHTLIGHTWORLD);
    _geD3D9AtomicDefaultLightingCallback(atomic);
    EXPECT_FLOAT_EQ(_geD3D9AmbientLight.red, 0.0f);
    GeD3D9GetRenderState(D3DRS_AMBIENT, &state);
    EXPECT_EQ(state, 0u);
    GeD3D9GetRenderState(D3DRS_LIGHTING, &state);
    EXPECT_EQ(state, (DWORD)FALSE);
    Show();

    GpWorldRemoveLight(world, ambient);
    GeFrame *lightFrame = GpLightGetFrame(ambient);
    GpLightSetFrame(ambient, NULL);
    GeFrameDestroy(lightFrame);
    GpLightDestroy(ambient);
    GpAtomicSetFrame(atomic, NULL);
    GeFrameDestroy(place);
    GpAtomicDestroy(atomic);
}
} // namespace
