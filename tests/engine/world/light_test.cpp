// light_test.cpp - lights: defaults, colours, cone angles, and the light
// chunk read from hand-built bytes and written back.
#include <gtest/gtest.h>

#include <cmath>

#include "handmodels.h"
#include "worldtest.h"
#include "world/balight.h"
#include "world/baworldplugin.h"

namespace {

class LightTest : public WorldTest
{
protected:
    // Finds the light chunk header, then reads its body. A successful read must leave no bytes
    // behind.
    GpLight *Read(const Bytes &bytes)
    {
        MemoryReader reader(bytes);
        if (!GeStreamFindChunk(reader.stream(), gpID_LIGHT, nullptr, nullptr))
            return nullptr;
        GpLight *light = GpLightStreamRead(reader.stream());
        if (light)
        {
            EXPECT_EQ(reader.Remaining(), 0u);
        }
        return light;
    }
};

TEST_F(LightTest, ANewLightIsWhiteWithAHalfTurnCone)
{
    // A new light has radius 0, white colour, flags 3, private flag 1 and a cone of half pi.
    GpLight *light = GpLightCreate(gpLIGHTPOINT);
    EXPECT_EQ(GpLightGetType(light), gpLIGHTPOINT);
    EXPECT_EQ(GpLightGetRadius(light), 0.0f);
    const GeRGBAReal *color = GpLightGetColor(light);
    EXPECT_EQ(color->red, 1.0f);
    EXPECT_EQ(color->alpha, 1.0f);
    EXPECT_EQ(GpLightGetFlags(light), 0x03u);
    EXPECT_EQ(geObjectGetPrivateFlags(light), 1);
    EXPECT_FLOAT_EQ(GpLightGetConeAngle(light), 1.5707964f);
    EXPECT_EQ(GpLightGetFrame(light), nullptr);
    GpLightDestroy(light);
}

TEST_F(LightTest, GreyColoursSetThePrivateFlag)
{
    const struct
    {
        GeRGBAReal color;
        int flag;
    } table[] = {{{1.0f, 0.5f, 0.5f, 1.0f}, 0}, {{0.3f, 0.3f, 0.3f, 0.2f}, 1}, {{0.3f, 0.3f, 0.4f, 1.0f}, 0}};
    GpLight *light = GpLightCreate(gpLIGHTDIRECTIONAL);
    for (const auto &row : table)
    {
        GpLightSetColor(light, &row.color);
        EXPECT_EQ(geObjectGetPrivateFlags(light), row.flag);
        EXPECT_EQ(GpLightGetColor(light)->alpha, row.color.alpha);
    }
    GpLightDestroy(light);
}

TEST_F(LightTest, ConeAnglesFromZeroToAQuarterTurn)
{
    GpLight *light = GpLightCreate(gpLIGHTSPOT);
    const struct
    {
        GeReal angle;
        bool accepted;
    } table[] = {{0.0f, true}, {1.5707964f, true}, {0.5f, true}, {-0.01f, false}, {1.6f, false}};
    for (const auto &row : table)
    {
        reports.Clear();
        GeReal before = GpLightGetConeAngle(light);
        EXPECT_EQ(GpLightSetConeAngle(light, row.angle) != nullptr, row.accepted) << row.angle;
        if (row.accepted)
            EXPECT_NEAR(GpLightGetConeAngle(light), row.angle, 1e-6f);
        else
        {
            EXPECT_EQ(GpLightGetConeAngle(light), before);
            EXPECT_EQ(reports.Messages(geDEBUGMESSAGETYPEERROR),
                      std::vector<std::string>{"Light cone angle invalid (on this platform)."});
        }
    }
    GpLightDestroy(light);
}

TEST_F(LightTest, TheChunkStoresKindAndFlagsInItsLastWord)
{
    GpLight *light = GpLightCreate(gpLIGHTSPOT);
    GpLightSetFlags(light, gpLIGHTLIGHTWORLD);
    GpLightSetRadius(light, 10.0f);
    light->minusCosAngle = -0.5f; // a cone of a sixth of a turn, exactly
    const GeRGBAReal color = {1.0f, 0.5f, 0.0f, 0.25f};
    GpLightSetColor(light, &color);
    // The 48 bytes are a 12-byte struct header, 24 bytes of struct and a 12-byte empty extension.
    EXPECT_EQ(GpLightStreamGetSize(light), 48u);
    GeStream *stream = OpenWriter();
    ASSERT_EQ(GpLightStreamWrite(light, stream), light);
    Bytes bytes = TakeWritten(stream);
    // Spot is kind 129 in the high half. The world-light flag is 0x02, since the light was set to
    // gpLIGHTLIGHTWORLD alone.
    EXPECT_EQ(bytes, HandLight(129, 0x02));

    GpLight *copy = Read(bytes);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GpLightGetType(copy), gpLIGHTSPOT);
    EXPECT_EQ(GpLightGetFlags(copy), 0x02u);
    EXPECT_EQ(GpLightGetColor(copy)->green, 0.5f);
    EXPECT_EQ(GpLightGetColor(copy)->alpha, 1.0f); // alpha is not stored
    // (1, 0.5, 0) is not grey, so the copy's private flag is 0.
    EXPECT_EQ(geObjectGetPrivateFlags(copy), 0);
    EXPECT_EQ(copy->minusCosAngle, -0.5f);
    GpLightDestroy(copy);
    GpLightDestroy(light);
}

TEST_F(LightTest, ShortStructsAreRefusedAndLongOnesSkipped)
{
    Bytes bytes = HandLight(128, 1);
    Bytes longer = bytes;
    // The outer length grows from 48 to 52 and the struct's from 24 to 28. Four bytes are inserted
    // where the struct ended, at 12 + 12 + 24.
    PokeU32(&longer, 4, 48 + 4);
    PokeU32(&longer, 16, 28);
    longer.insert(longer.begin() + 48, {9, 9, 9, 9});
    GpLight *light = Read(longer);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(GpLightGetRadius(light), 10.0f);
    GpLightDestroy(light);

    Bytes shorter = bytes;
    // A struct of 20 bytes is shorter than the 24 the light needs.
    PokeU32(&shorter, 16, 20);
    EXPECT_EQ(Read(shorter), nullptr);
    EXPECT_EQ(TakeErrorPair(), CommonError(E_GE_RANGE));

    // Every prefix must fail with an error set and raise no assert.
    for (size_t size = 0; size < bytes.size(); size++)
    {
        EXPECT_EQ(Read(Bytes(bytes.begin(), bytes.begin() + (long)size)), nullptr) << size;
        EXPECT_NE(TakeError().errorCode, E_GE_NOERROR) << size;
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

} // namespace
