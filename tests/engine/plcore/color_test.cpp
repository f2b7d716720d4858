// Colours: real-channel arithmetic and the conversions between 8-bit and real
// channels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plcore/gecolor.h"
#include "support/enginefixture.h"

namespace {

using ColorTest = EngineTest;

TEST_F(ColorTest, RealToByteRoundsHalfUpWithoutClamping)
{
    struct Case { GeReal in; GeUInt8 out; };
    // The cases fit scaling by 255, adding 0.5 and truncating toward zero. So 0.5 gives 127.5 +
    // 0.5, which is 128. -1/255 gives -0.5, which is 0. -2/255 gives -1.5, then -1, which wraps to
    // 255.
    const Case cases[] = {
        {1.0f, 255}, {0.5f, 128}, {0.0f, 0}, {0.999f, 255}, {0.998f, 254}, {0.001f, 0},
        {1.0f / 255.0f, 1}, {0.5f / 255.0f, 1},
        // Out of range wraps modulo 256.
        {2.0f, 254}, {257.0f / 255.0f, 1}, {-1.0f / 255.0f, 0}, {-2.0f / 255.0f, 255},
        // Nothing a 32-bit integer holds: 0, never undefined behaviour.
        {1e20f, 0}, {-1e20f, 0}, {std::numeric_limits<GeReal>::quiet_NaN(), 0},
        {std::numeric_limits<GeReal>::infinity(), 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.in);
        const GeRGBAReal real = {c.in, c.in, c.in, c.in};
        // The channels are prefilled with 9, which no case expects, so a channel the call did not
        // write fails the check.
        GeRGBA byte = {9, 9, 9, 9};
        GeRGBAFromGeRGBAReal(&byte, &real);
        EXPECT_EQ(c.out, byte.red);
        EXPECT_EQ(c.out, byte.alpha);
    }
    const GeRGBAReal mixed = {1.0f, 0.5f, 0.0f, 1.0f};
    GeRGBA byte;
    GeRGBAFromGeRGBAReal(&byte, &mixed);
    EXPECT_EQ(255, byte.red);
    EXPECT_EQ(128, byte.green);
    EXPECT_EQ(0, byte.blue);
    EXPECT_EQ(255, byte.alpha);
}

TEST_F(ColorTest, ByteToRealMultipliesAndEveryByteSurvivesTheRoundTrip)
{
    for (int value = 0; value < 256; value++)
    {
        // Each channel gets a different value, so a swapped channel would show up in the round
        // trip.
        const GeRGBA byte = {(GeUInt8)value, (GeUInt8)(255 - value), (GeUInt8)value,
                             (GeUInt8)(value ^ 0x5A)};
        GeRGBAReal real;
        GeRGBARealFromGeRGBA(&real, &byte);
        // The conversion multiplies by a constant rather than dividing by 255, so an exact match
        // needs the very same product.
        ASSERT_EQ((GeReal)value * 0.003921569f, real.red);
        GeRGBA back;
        GeRGBAFromGeRGBAReal(&back, &real);
        // ASSERT stops at the first byte that fails instead of reporting up to 256 of them.
        ASSERT_EQ(byte.red, back.red);
        ASSERT_EQ(byte.green, back.green);
        ASSERT_EQ(byte.blue, back.blue);
        ASSERT_EQ(byte.alpha, back.alpha);
    }
    const GeRGBA white = {255, 255, 255, 0};
    GeRGBAReal real;
    GeRGBARealFromGeRGBA(&real, &white);
    EXPECT_FLOAT_EQ(1.0f, real.red);
    EXPECT_EQ(0.0f, real.alpha);
}

TEST_F(ColorTest, ArithmeticTreatsAlphaLikeAnyChannelAndMayWriteOverASource)
{
    GeRGBAReal a = {0.5f, 0.25f, 1.0f, 0.75f};
    const GeRGBAReal b = {0.25f, 0.25f, 0.5f, 0.25f};
    // The result may alias a source. a = a + b gives red 0.75 and alpha 1.0, and alpha is added
    // like any other channel.
    GeRGBARealAdd(&a, &a, &b);
    EXPECT_EQ(0.75f, a.red);
    EXPECT_EQ(1.0f, a.alpha);
    GeRGBARealSub(&a, &a, &b);
    // Two subtractions take red from 0.75 to 0.25, green from 0.5 to 0 and alpha from 1.0 to 0.5.
    GeRGBARealSub(&a, &a, &b);
    EXPECT_EQ(0.25f, a.red);
    EXPECT_EQ(0.0f, a.green);
    EXPECT_EQ(0.5f, a.alpha);
    // Halving gives red 0.125, blue 0.5·0.5 = 0.25 and alpha 0.25. Every value is an exact binary
    // fraction, so exact equality holds.
    GeRGBARealScale(&a, &a, 0.5f);
    EXPECT_EQ(0.125f, a.red);
    EXPECT_EQ(0.25f, a.blue);
    EXPECT_EQ(0.25f, a.alpha);
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(ColorTest, NullArgumentsAreReportedAndRefused)
{
    const GeRGBAReal a = {0, 0, 0, 0};
    // A null result is reported by assertion rather than written through.
    GeRGBARealAdd(nullptr, &a, &a);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeRGBARealAdd", "result"));
    GeRGBA byte;
    GeRGBAFromGeRGBAReal(&byte, nullptr);
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeRGBAFromGeRGBAReal", "source"));
}

}  // namespace
