// The Direct3D 9 lighting steps read a world's global lights alike while a
// walk over a sector's lights is calling back, its placeholder then standing
// in the world's list of global lights.
#include <gtest/gtest.h>

#include <functional>

#include "driver/d3d9/d3d9rendstate.h"
#include "support/reportcapture.h"
#include "support/worldlights.h"
#include "world/balight.h"
#include "world/baworld.h"
#include "world/baworldplugin.h"
#include "world/baworobj.h"
#include "world/pipe/p2/d3d9/D3D9lights.h"
#include "world/pipe/p2/d3d9/D3D9pipe.h"
#include "world/pipe/p2/d3d9/d3d9vertexshadercallbacks.h"
#include "world/pipe/p2/d3d9/d3d9vertexshaderutils.h"
#include "worldd3d9fixture.h"

namespace
{
// What a lighting step made of the global lights: the ambient colour and
// the directional lights it set.
struct Lit
{
    // Ambient colour components as the step left them.
    GeReal red, green, blue;
    // Number of directional lights the step enabled, 0 or 1 here.
    GeUInt32 directional;

    bool operator==(const Lit &other) const
    {
        // Exact float equality is used because the single grey ambient light should come through
        // unchanged (0.25, 0.5 and 0.75 are exact in binary).
        return red == other.red && green == other.green && blue == other.blue &&
               directional == other.directional;
    }
};

class GlobalLightReadersTest : public WorldD3D9Test
{
protected:
    void SetUp() override
    {
        WorldD3D9Test::SetUp();
        // On a failed or skipped base setup, world stays null, so TearDown skips the scene.
        if (HasFatalFailure() || IsSkipped())
            return;
        const GeBBox bounds = {{20, 20, 20}, {-20, -20, -20}};
        world = GpWorldCreate(&bounds);
        ASSERT_NE(world, nullptr);
        geometry = GpGeometryCreate(3, 1, gpGEOMETRYLIT | gpGEOMETRYVERTEXNORMALS);
        geometry->morphTargets[0].boundingSphere = {{0, 0, 0}, 1};
        atomic = GpAtomicCreate();
        atomicFrame = GeFrameCreate();
        GpAtomicSetFrame(atomic, atomicFrame);
        GpAtomicSetGeometry(atomic, geometry, 0);
        const GeRGBAReal grey = {0.25f, 0.5f, 0.75f, 1.0f};
        // Both lights are grey, each on a frame of its own, and both are added to the world as
        // global lights. lights[0] is the ambient light and lights[1] the directional one.
        for (GeInt32 kind : {gpLIGHTAMBIENT, gpLIGHTDIRECTIONAL})
        {
            GpLight *light = GpLightCreate(kind);
            GpLightSetColor(light, &grey);
            GpLightSetFrame(light, GeFrameCreate());
            GpWorldAddLight(world, light);
            lights.push_back(light);
        }
        // Syncs dirty frames so the lights' and the atomic's matrices are current before any step
        // reads them.
        _geFrameSyncDirty();
    }

    void TearDown() override
    {
        // world is set only once SetUp got past the base fixture, so this guards every member
        // freed below.
        if (world)
        {
            for (GpLight *light : lights)
                DestroyLightAndFrame(light);
            GpAtomicDestroy(atomic);
            GeFrameDestroy(atomicFrame);
            GpGeometryDestroy(geometry);
            GpWorldDestroy(world);
        }
        WorldD3D9Test::TearDown();
    }

public:
    // The step in the world, as the current world, after an enable step
    // that left every light disabled.
    Lit Run(const std::function<Lit(GlobalLightReadersTest *)> &step)
    {
        // The previous current world is restored afterwards, so a step nested in another's
        // callback leaves the outer world in place.
        GpWorld *previous = GESRCGLOBAL(currentWorld);
        GESRCGLOBAL(currentWorld) = world;
        _geD3D9LightsEnable(TRUE, gxD3D9OBJECTATOMIC);
        _geD3D9VSSetActiveWorldMatrix(GeFrameGetLTM(atomicFrame));
        const Lit lit = step(this);
        GESRCGLOBAL(currentWorld) = previous;
        return lit;
    }

    // The ambient colour summed, and whether the directional light is
    // enabled on the device.
    Lit DeviceLit() const
    {
        BOOL enabled = FALSE;
        // While the directional light has no device index, enabled stays FALSE and the result
        // reports 0.
        const GeInt32 index = _gpD3D9LightGetIndex(lights[1]);
        if (index >= 0)
            _GeD3DDevice->GetLightEnable((DWORD)index, &enabled);
        return {_geD3D9AmbientLight.red, _geD3D9AmbientLight.green, _geD3D9AmbientLight.blue,
                enabled ? 1u : 0u};
    }

    GpWorld *world = nullptr;
    GpGeometry *geometry = nullptr;
    GpAtomic *atomic = nullptr;
    GeFrame *atomicFrame = nullptr;
    std::vector<GpLight *> lights; // the ambient light, the directional one
};

typedef std::function<Lit(GlobalLightReadersTest *)> Step;

TEST_F(GlobalLightReadersTest, AStepCalledBackFromASectorsLightWalkSeesTheLightsOnly)
{
    const struct
    {
        const char *name;
        Step step;
    } steps[] = {
        {"global enable",
         [](GlobalLightReadersTest *test) {
             // The global enable for lit atomics only takes effect on the device through the
             // enable step that follows.
             _geD3D9LightsGlobalEnable(gpLIGHTLIGHTATOMICS);
             _geD3D9LightsEnable(TRUE, gxD3D9OBJECTATOMIC);
             return test->DeviceLit();
         }},
        {"atomic lighting",
         [](GlobalLightReadersTest *test) {
             _geD3D9AtomicDefaultLightingCallback(test->atomic);
             return test->DeviceLit();
         }},
        {"vertex-shader lighting",
         [](GlobalLightReadersTest *test) {
             // Zeroed room for 64 four-float constants. The ambient colour is read from the first
             // three floats and the directional count from the shader description.
             GeReal constants[4 * 64] = {};
             GpD3D9VertexShaderDesc desc = 0;
             _gxD3D9VertexShaderDefaultLightingCallBack(test->atomic, gxD3D9OBJECTATOMIC, constants, &desc);
             return Lit{constants[0], constants[1], constants[2],
                        GpD3D9VSDescGet(desc, GpD3D9VSField::numDirectionalLights)};
         }},
    };
    const Lit expected = {0.25f, 0.5f, 0.75f, 1};
    for (const auto &s : steps)
    {
        SCOPED_TRACE(s.name);
        // Each step runs once directly and once from inside a walk over the root sector's lights.
        // Both results must match, and the walk may raise no report.
        EXPECT_EQ(Run(s.step), expected);
        struct Walk
        {
            GlobalLightReadersTest *test;
            const Step *step;
            Lit lit;
        } walk = {this, &s.step, {}};
        // The capture starts after the direct run, so only reports from the walk are checked.
        ReportCapture reports;
        GpWorldSectorForAllLights(
            (GpWorldSector *)world->rootSector,
            [](GpLight *, void *data) {
                Walk *w = (Walk *)data;
                w->lit = w->test->Run(*w->step);
                return (GpLight *)nullptr;
            },
            &walk);
        EXPECT_EQ(walk.lit, expected);
        EXPECT_TRUE(reports.All().empty());
    }
}
} // namespace
