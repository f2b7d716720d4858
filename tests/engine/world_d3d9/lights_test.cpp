// Direct3D 9 lights: the records engine lights become (attenuation, cones),
// the light indices handed out and taken back, the enable step that touches
// only the lights that change between objects, and the device's light limit.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "world/balight.h"
#include "world/baworldplugin.h"
#include "world/pipe/p2/d3d9/D3D9lights.h"
#include "support/worldlights.h"
#include "worldd3d9fixture.h"

namespace
{
// Single-precision pi, for cone angles.
constexpr GeReal PI = 3.1415927f;

class LightsTest : public WorldD3D9Test
{
protected:
    void TearDown() override
    {
        // Destroys every light still listed, each with its frame. Destroy unlists a light first,
        // so no light is destroyed twice.
        for (GpLight *light : made)
            DestroyLightAndFrame(light);
        WorldD3D9Test::TearDown();
    }

    // A light of a kind on a frame of its own at (0, 0, 5), red 1.
    GpLight *MakeLight(GeInt32 kind, GeReal radius = 10.0f)
    {
        GpLight *light = GpLightCreate(kind);
        GpLightSetRadius(light, radius);
        const GeRGBAReal red = {1.0f, 0.0f, 0.0f, 1.0f};
        GpLightSetColor(light, &red);
        GeFrame *frame = GeFrameCreate();
        const GeV3d place = {0, 0, 5};
        GeFrameTranslate(frame, &place, geCOMBINEREPLACE);
        GpLightSetFrame(light, frame);
        made.push_back(light);
        return light;
    }

    void Destroy(GpLight *light)
    {
        // Removes the light from made first so TearDown does not destroy it again.
        made.erase(std::find(made.begin(), made.end(), light));
        DestroyLightAndFrame(light);
    }

    static D3DLIGHT9 Record(const GpLight *light)
    {
        D3DLIGHT9 record = {};
        // Reads back the record the device holds at the light's current index and expects the call
        // to succeed.
        EXPECT_EQ(_GeD3DDevice->GetLight((DWORD)_gpD3D9LightGetIndex(light), &record), D3D_OK);
        return record;
    }

    std::vector<GpLight *> made;
};

TEST_F(LightsTest, LocalLightsBecomeRecordsWithTheirAttenuationAndCones)
{
    const struct
    {
        GeInt32 kind;
        GeReal radius, cone, linear;
        BOOL set;
        D3DLIGHTTYPE type;
        GeReal attenuation1, attenuation2, theta, phi;
    } table[] = {
        {gpLIGHTPOINT, 10, 0, 0, TRUE, D3DLIGHT_POINT, 0.0f, 0.05f, 0, 0},
        {gpLIGHTPOINT, 4, 0, 2, TRUE, D3DLIGHT_POINT, 0.5f, 5.0f / 16, 0, 0},
        // A cone of pi/2 is a half-space: the inner cone stays just inside.
        {gpLIGHTSPOT, 10, PI / 2, 0, TRUE, D3DLIGHT_SPOT, 0.0f, 0.05f, PI - 0.001f, PI},
        {gpLIGHTSPOT, 10, PI / 4, 0, TRUE, D3DLIGHT_SPOT, 0.0f, 0.05f, PI / 2, PI / 2},
        {gpLIGHTSPOTSOFT, 10, PI / 4, 0, TRUE, D3DLIGHT_SPOT, 0.0f, 0.05f, 0, PI / 2},
        {gpLIGHTPOINT, 0, 0, 0, FALSE, D3DLIGHT_POINT, 0, 0, 0, 0},
        {gpLIGHTAMBIENT, 10, 0, 0, FALSE, D3DLIGHT_POINT, 0, 0, 0, 0},
    };
    // Device attenuation is the linear term over the radius and the quadratic term over the radius
    // squared. Radius 4 with linear 2 gives 2 / 4 = 0.5 and 5 / 16; radius 10 gives 5 / 100 =
    // 0.05. Phi is twice the cone, a hard spot's theta equals phi, and a soft spot's theta is 0.
    for (const auto &row : table)
    {
        GpLight *light = MakeLight(row.kind, row.radius);
        GeReal constant, linear, quadratic;
        GpD3D9LightGetAttenuationParams(light, &constant, &linear, &quadratic);
        // A light has no device index until an enable step gives it one. The defaults are constant
        // 1, linear 0 and quadratic 5.
        EXPECT_EQ(_gpD3D9LightGetIndex(light), -1);
        EXPECT_EQ(constant, 1.0f);
        EXPECT_EQ(linear, 0.0f);
        EXPECT_EQ(quadratic, 5.0f);
        GpD3D9LightSetAttenuationParams(light, 1.0f, row.linear, 5.0f);
        if (row.cone > 0)
            GpLightSetConeAngle(light, row.cone);
        // A zero-radius point light and an ambient light are not set as local lights, so the call
        // returns FALSE for them.
        EXPECT_EQ(_geD3D9LightLocalEnable(light), row.set) << "kind " << row.kind << " radius " << row.radius;
        if (row.set)
        {
            const D3DLIGHT9 record = Record(light);
            EXPECT_EQ(record.Type, row.type);
            EXPECT_FLOAT_EQ(record.Range, row.radius);
            EXPECT_FLOAT_EQ(record.Attenuation0, 1.0f);
            EXPECT_FLOAT_EQ(record.Attenuation1, row.attenuation1);
            EXPECT_FLOAT_EQ(record.Attenuation2, row.attenuation2);
            EXPECT_NEAR(record.Theta, row.theta, 1e-5f) << "kind " << row.kind << " cone " << row.cone;
            EXPECT_NEAR(record.Phi, row.phi, 1e-5f) << "kind " << row.kind << " cone " << row.cone;
            EXPECT_FLOAT_EQ(record.Diffuse.r, 1.0f);
            EXPECT_FLOAT_EQ(record.Position.z, 5.0f);
        }
        _geD3D9LightsEnable(TRUE, 1);
        Destroy(light);
    }
    _geD3D9LightsEnable(TRUE, 1);
}

TEST_F(LightsTest, TheNextObjectDisablesOnlyTheLightsItDoesNotUse)
{
    GpLight *first = MakeLight(gpLIGHTPOINT), *second = MakeLight(gpLIGHTPOINT);
    // Indices follow the order lights were gathered: first gets 0, second 1.
    _geD3D9LightLocalEnable(first);
    _geD3D9LightLocalEnable(second);
    _geD3D9LightsEnable(TRUE, 1);
    EXPECT_EQ(_gpD3D9LightGetIndex(first), 0);
    EXPECT_EQ(_gpD3D9LightGetIndex(second), 1);
    EXPECT_EQ(LogCount("LightEnable(0, 1)"), 1);
    EXPECT_EQ(LogCount("LightEnable(1, 1)"), 1);

    LogClear();
    // Only the second light is gathered for the next object, so slot 0 gets one disabling call and
    // is never re-enabled.
    _geD3D9LightLocalEnable(second);
    _geD3D9LightsEnable(TRUE, 1);
    EXPECT_EQ(LogCount("LightEnable(0, 0)"), 1);
    EXPECT_EQ(LogCount("LightEnable(0, 1)"), 0);
    BOOL enabled = TRUE;
    _GeD3DDevice->GetLightEnable(0, &enabled);
    EXPECT_FALSE(enabled);
    _GeD3DDevice->GetLightEnable(1, &enabled);
    EXPECT_TRUE(enabled);

    // An unlit object leaves the list as it was; the next lit one clears it.
    _geD3D9LightsEnable(FALSE, 1);
    DWORD lighting = TRUE;
    _GeD3DDevice->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, (DWORD)FALSE);
    // No lights are gathered for this lit step, so slot 1, still on from before, is switched off.
    _geD3D9LightsEnable(TRUE, 1);
    _GeD3DDevice->GetLightEnable(1, &enabled);
    EXPECT_FALSE(enabled);
}

TEST_F(LightsTest, IndicesAreReusedAndTheLastOneGoneStartsTheSpaceAgain)
{
    GpLight *a = MakeLight(gpLIGHTPOINT), *b = MakeLight(gpLIGHTPOINT);
    _geD3D9LightLocalEnable(a);
    _geD3D9LightLocalEnable(b);
    _geD3D9LightsEnable(TRUE, 1);
    // Destroying a frees index 0, which the next light c takes instead of a new index 2.
    Destroy(a);
    GpLight *c = MakeLight(gpLIGHTPOINT);
    _geD3D9LightLocalEnable(c);
    _geD3D9LightsEnable(TRUE, 1);
    EXPECT_EQ(_gpD3D9LightGetIndex(c), 0);

    // A copy gets an index of its own when first enabled.
    GpLight *copy = MakeLight(gpLIGHTPOINT);
    const GeInt32 offset = GpLightGetPluginOffset(gpID_LIGHTMODULE);
    // The copy goes through the light module's plugin offset, and c's index is not carried over.
    _gpD3D9LightCopy(copy, c, offset, 16);
    EXPECT_EQ(_gpD3D9LightGetIndex(copy), -1);
    Destroy(copy);

    // With b and c gone no index is in use, so d starts again from 0.
    Destroy(b);
    Destroy(c);
    GpLight *d = MakeLight(gpLIGHTPOINT);
    _geD3D9LightLocalEnable(d);
    _geD3D9LightsEnable(TRUE, 1);
    EXPECT_EQ(_gpD3D9LightGetIndex(d), 0);
    EXPECT_TRUE(reports.All().empty());
}

// A device with no light limit: nine lights are set, with a warning.
class UnlimitedLightsTest : public LightsTest
{
protected:
    void ConfigureDevice() override { D3D9TestCaps()->MaxActiveLights = 0; }
};

TEST_F(UnlimitedLightsTest, NineLightsAreAllEnabledWithAWarning)
{
    for (int i = 0; i < 9; i++)
        _geD3D9LightLocalEnable(MakeLight(gpLIGHTPOINT));
    _geD3D9LightsEnable(TRUE, 1);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "_geD3D9LightsEnable",
                            "Setting more than 8 lights is going to degrade performance seriously."));
    EXPECT_EQ(reports.All().size(), 1u);
    // The ninth light, index 8, is still enabled, and the warning is the only report.
    EXPECT_EQ(LogCount("LightEnable(8, 1)"), 1);
}

TEST_F(LightsTest, TheDeviceLimitCutsTheListAfterSayingSo)
{
    for (int i = 0; i < 9; i++)
        _geD3D9LightLocalEnable(MakeLight(gpLIGHTPOINT));
    // On the default device the list stops at 8 lights: indices 0 to 7 are enabled and the ninth
    // is not.
    _geD3D9LightsEnable(TRUE, 1);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "_geD3D9LightsEnable",
                            "There are 9 lights attached to this atomic.This video card only supports 8."));
    EXPECT_EQ(LogCount("LightEnable(7, 1)"), 1);
    EXPECT_EQ(LogCount("LightEnable(8, 1)"), 0);
    reports.Clear();
    for (int i = 0; i < 9; i++)
        _geD3D9LightLocalEnable(made[i]);
    // The second argument picks the object named in the message: 1 gave the atomic message above,
    // and 0xFF gives the world-sector one.
    _geD3D9LightsEnable(TRUE, 0xFF);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "_geD3D9LightsEnable",
                            "There are 9 lights attached to this world sector.This video card only supports 8."));
}
} // namespace
