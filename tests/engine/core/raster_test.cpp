// Rasters through the driver's standard functions (the null driver's
// memory-backed slots): creation of every type, locks and mip levels,
// sub-rasters, the context stack, drawing, clearing and showing, and the
// refusals of bad rectangles and an empty or full stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "geraster.h"
#include "support/enginefixture.h"
#include "support/null_driver_raster.h"

namespace {

class RasterTest : public EngineTest
{
protected:
    // Installs the null driver's raster functions after the base setup; they log each call with
    // its slot and its in, out and inOut arguments and back rasters with memory.
    void SetUp() override
    {
        EngineTest::SetUp();
        NullDriverInstallRasterFunctions();
    }

    GeInt32 CountSlot(GeInt32 slot)
    {
        // Counts the logged driver calls of one slot, such as how many destroys reached the
        // driver.
        GeInt32 count = 0;
        for (GeInt32 s : NullRasterSlots())
            count += s == slot;
        return count;
    }
};

TEST_F(RasterTest, DestroyingNoRasterIsReportedAndRefused)
{
    // Clearing the log first lets the emptiness check prove the null destroy never reached the
    // driver.
    NullRasterCalls().clear();
    EXPECT_FALSE(GeRasterDestroy(nullptr));
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeRasterDestroy", "raster"));
    EXPECT_TRUE(NullRasterCalls().empty());
}

TEST_F(RasterTest, EveryTypeIsCreatedAndDestroyedThroughTheDriver)
{
    struct Case
    {
        // Each row gives the creation flags and the type and format they must split into; the
        // flags reach the driver unchanged as in.
        GeInt32 flags;
        GeInt32 type;
        GeInt32 format;
    } cases[] = {
        {geRASTERTYPENORMAL, geRASTERTYPENORMAL, geRASTERFORMAT8888},
        {geRASTERTYPEZBUFFER, geRASTERTYPEZBUFFER, geRASTERFORMAT16},
        {geRASTERTYPECAMERA | geRASTERDONTALLOCATE, geRASTERTYPECAMERA, geRASTERFORMAT8888},
        {geRASTERTYPETEXTURE | geRASTERFORMAT565 | geRASTERFORMATMIPMAP, geRASTERTYPETEXTURE,
         geRASTERFORMAT565 | geRASTERFORMATMIPMAP},
        {geRASTERTYPECAMERATEXTURE | geRASTERFORMAT888, geRASTERTYPECAMERATEXTURE,
         geRASTERFORMAT888},
    };
    for (const Case &c : cases)
    {
        NullRasterCalls().clear();
        GeRaster *raster = GeRasterCreate(16, 8, 0, c.flags);
        ASSERT_NE(raster, nullptr) << c.flags;
        ASSERT_EQ(NullRasterCalls().size(), 1u);
        EXPECT_EQ(NullRasterCalls()[0].slot, geSTANDARDRASTERCREATE);
        // The engine allocates the raster and hands it to the driver as inOut, so the logged
        // pointer is the one returned.
        EXPECT_EQ(NullRasterCalls()[0].inOut, raster);
        EXPECT_EQ(NullRasterCalls()[0].in, c.flags);
        // A top-level raster is its own parent; only sub-rasters point elsewhere.
        EXPECT_EQ(GeRasterGetParent(raster), raster);
        EXPECT_EQ(GeRasterGetType(raster), c.type);
        EXPECT_EQ(GeRasterGetFormat(raster), c.format);
        // The type sits in the low byte and the format never includes it: texture | 565 | mipmap
        // splits into the texture type and 565 | mipmap.
        EXPECT_EQ(GeRasterGetFormat(raster) & 0xFF, 0);
        EXPECT_EQ(GeRasterGetWidth(raster), 16);
        EXPECT_EQ(GeRasterGetHeight(raster), 8);
        GeInt16 x = -1, y = -1;
        GeRasterGetOffset(raster, &x, &y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        // No pixel or palette pointer is exposed after creation; pixels come from a lock.
        EXPECT_EQ(raster->cpPixels, nullptr);
        EXPECT_EQ(raster->palette, nullptr);
        EXPECT_TRUE(GeRasterDestroy(raster));
        EXPECT_EQ(NullRasterCalls().back().slot, geSTANDARDRASTERDESTROY);
        EXPECT_EQ(NullRasterLiveCount(), 0u);
    }
    // None of the five creations and destructions may raise any report.
    EXPECT_TRUE(reports.All().empty());
}

TEST_F(RasterTest, RefusedCreationReturnsNothing)
{
    // Flags of 3 give no raster; a driver whose create fails must give none either.
    EXPECT_EQ(GeRasterCreate(4, 4, 0, 3), nullptr);
    NullRasterConfig().failCreate = true;
    EXPECT_EQ(GeRasterCreate(4, 4, 0, geRASTERTYPETEXTURE), nullptr);
    // A refused creation is not followed by a destroy call to the driver.
    EXPECT_EQ(CountSlot(geSTANDARDRASTERDESTROY), 0);
}

TEST_F(RasterTest, NegativeSizesAndDepthsAreRefusedBeforeTheDriver)
{
    struct Case
    {
        // Each negative value is asserted and refused before the driver is called, with a size
        // error for width or height and a depth error for depth.
        GeInt32 width, height, depth;
        const char *assertion;
        GeInt32 error;
    } cases[] = {
        {-1, 4, 0, "width >= 0", E_GE_INVRASTERSIZE},
        {4, -8, 0, "height >= 0", E_GE_INVRASTERSIZE},
        {4, 4, -32, "depth >= 0", E_GE_INVRASTERDEPTH},
    };
    for (const Case &c : cases)
    {
        // Names the failing row in the test output.
        SCOPED_TRACE(c.assertion);
        NullRasterCalls().clear();
        reports.Clear();
        EXPECT_EQ(GeRasterCreate(c.width, c.height, c.depth, geRASTERTYPETEXTURE), nullptr);
        EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeRasterCreate", c.assertion));
        EXPECT_EQ(TakeError().errorCode, c.error);
        EXPECT_TRUE(NullRasterCalls().empty());
    }
}

TEST_F(RasterTest, LockChecksLevelsBeforeTheDriver)
{
    const GeInt32 mip = geRASTERTYPETEXTURE | geRASTERFORMAT8888 | geRASTERFORMATMIPMAP;
    struct Case
    {
        // Level 1 of a texture without mipmaps is refused; with automatic mipmaps level 1 may be
        // read but not written, and level 0 may be both; level 2 of a plain mipmapped 16 by 16
        // raster is allowed.
        GeInt32 flags;
        GeUInt8 level;
        GeInt32 mode;
        GeInt32 error; // 0: reaches the driver and succeeds
    } cases[] = {
        {geRASTERTYPETEXTURE, 0, geRASTERLOCKWRITE, 0},
        {geRASTERTYPETEXTURE, 1, geRASTERLOCKREAD, E_GE_INVRASTERMIPLEVEL},
        {mip | geRASTERFORMATAUTOMIPMAP, 1, geRASTERLOCKWRITE, E_GE_INVRASTERLOCKREQ},
        {mip | geRASTERFORMATAUTOMIPMAP, 1, geRASTERLOCKREAD, 0},
        {mip | geRASTERFORMATAUTOMIPMAP, 0, geRASTERLOCKWRITE | geRASTERLOCKREAD, 0},
        {mip, 2, geRASTERLOCKWRITE, 0},
    };
    for (const Case &c : cases)
    {
        GeRaster *raster = GeRasterCreate(16, 16, 0, c.flags);
        ASSERT_NE(raster, nullptr);
        NullRasterCalls().clear();
        GeUInt8 *pixels = GeRasterLock(raster, c.level, c.mode);
        if (c.error)
        {
            EXPECT_EQ(pixels, nullptr);
            EXPECT_TRUE(NullRasterCalls().empty());
            EXPECT_EQ(TakeError().errorCode, c.error);
            // A refused lock leaves the pixel-locked flag clear.
            EXPECT_EQ(raster->privateFlags & geRASTERPIXELLOCKED, 0);
        }
        else
        {
            ASSERT_NE(pixels, nullptr);
            ASSERT_EQ(NullRasterCalls().size(), 1u);
            // The driver gets level and mode in one word, the level shifted up 8 bits plus the
            // mode: level 2 writing sends (2 << 8) + geRASTERLOCKWRITE.
            EXPECT_EQ(NullRasterCalls()[0].in, (c.level << 8) + c.mode);
            // While locked, width and stride describe the locked level: at level 2 a 16-wide 8888
            // raster reads 4 pixels wide with a 16-byte stride.
            EXPECT_EQ(GeRasterGetWidth(raster), 16 >> c.level);
            EXPECT_EQ(GeRasterGetStride(raster), (16 >> c.level) * 4);
            GeRasterUnlock(raster);
            // Unlocking restores level 0's width and clears the locked flag.
            EXPECT_EQ(GeRasterGetWidth(raster), 16);
            EXPECT_EQ(raster->privateFlags & geRASTERPIXELLOCKED, 0);
        }
        GeRasterDestroy(raster);
    }
    EXPECT_TRUE(reports.Messages(geDEBUGMESSAGETYPEASSERT).empty());
}

TEST_F(RasterTest, MipLevelCountAsksTheDriverOnlyForMipmappedRasters)
{
    GeRaster *plain = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE);
    GeRaster *mip = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMATMIPMAP);
    NullRasterCalls().clear();
    // A raster without the mipmap format answers 1 without asking the driver.
    EXPECT_EQ(GeRasterGetNumLevels(plain), 1);
    EXPECT_TRUE(NullRasterCalls().empty());
    // An 8 by 8 mipmapped raster has levels of 8, 4, 2 and 1 pixels, so the driver answers 4.
    EXPECT_EQ(GeRasterGetNumLevels(mip), 4);
    NullRasterConfig().failMipLevels = true;
    // A failing driver query comes back as -1.
    EXPECT_EQ(GeRasterGetNumLevels(mip), -1);
    GeRasterDestroy(plain);
    GeRasterDestroy(mip);
}

TEST_F(RasterTest, SubRastersAccumulateOffsetsAndShareTheTopLevelParent)
{
    GeRaster *top = GeRasterCreate(64, 32, 0, geRASTERTYPECAMERA);
    // Zero-sized DONTALLOCATE rasters own no storage and can become windows onto other rasters.
    GeRaster *sub = GeRasterCreate(0, 0, 0, geRASTERTYPECAMERA | geRASTERDONTALLOCATE);
    GeRaster *subsub = GeRasterCreate(0, 0, 0, geRASTERTYPECAMERA | geRASTERDONTALLOCATE);
    // Offsets add up: 10 + 5 gives x 15 and 4 + 6 gives y 10, while the width comes from the inner
    // rectangle.
    GeRect outer = {10, 4, 40, 20}, inner = {5, 6, 10, 10};
    ASSERT_EQ(GeRasterSubRaster(sub, top, &outer), sub);
    ASSERT_EQ(GeRasterSubRaster(subsub, sub, &inner), subsub);
    GeInt16 x, y;
    GeRasterGetOffset(subsub, &x, &y);
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 10);
    EXPECT_EQ(GeRasterGetWidth(subsub), 10);
    // Both levels of window report the top raster as parent, skipping the middle one.
    EXPECT_EQ(GeRasterGetParent(subsub), top);
    EXPECT_EQ(GeRasterGetParent(sub), top);

    // Storage of its own: not a window.
    GeRaster *owner = GeRasterCreate(8, 8, 0, geRASTERTYPECAMERA);
    // A raster with its own storage is refused and keeps its 8 by 8 size and itself as parent.
    EXPECT_EQ(GeRasterSubRaster(owner, top, &outer), nullptr);
    EXPECT_EQ(GeRasterGetWidth(owner), 8);
    EXPECT_EQ(GeRasterGetParent(owner), owner);

    GeRasterDestroy(owner);
    GeRasterDestroy(subsub);
    GeRasterDestroy(sub);
    GeRasterDestroy(top);
}

TEST_F(RasterTest, RectanglesOutsideTheRasterAreRefused)
{
    GeRaster *top = GeRasterCreate(64, 32, 0, geRASTERTYPECAMERA);
    GeRaster *sub = GeRasterCreate(0, 0, 0, geRASTERTYPECAMERA | geRASTERDONTALLOCATE);
    // Rows: a negative corner, past the right edge (60 + 5 = 65 > 64), past the bottom (30 + 3 =
    // 33 > 32), a negative size, and a size of INT32_MAX whose sum with the corner exceeds the
    // 32-bit range.
    const GeRect bad[] = {{-1, 0, 4, 4}, {0, -1, 4, 4}, {60, 0, 5, 4}, {0, 30, 4, 3},
                          {2, 2, -1, 4}, {2, 2, 4, -3}, {1, 1, INT32_MAX, 1},
                          {1, 1, 1, INT32_MAX}};
    // ClearRect checks rectangles against the current context, so top is pushed first.
    GeRasterPushContext(top);
    for (GeRect rect : bad)
    {
        NullRasterCalls().clear();
        EXPECT_EQ(GeRasterSubRaster(sub, top, &rect), nullptr);
        EXPECT_EQ(TakeError().errorCode, E_GE_RASTERRECT);
        EXPECT_FALSE(GeRasterClearRect(&rect, 0));
        EXPECT_EQ(TakeError().errorCode, E_GE_RASTERRECT);
        EXPECT_TRUE(NullRasterCalls().empty());
    }
    GeRect inside = {0, 0, 64, 32};
    // The full 64 by 32 rectangle is accepted and its colour 7 reaches the driver as in.
    EXPECT_TRUE(GeRasterClearRect(&inside, 7));
    EXPECT_EQ(NullRasterCalls().back().slot, geSTANDARDRASTERCLEARRECT);
    EXPECT_EQ(NullRasterCalls().back().in, 7);
    GeRasterPopContext();
    GeRasterDestroy(sub);
    GeRasterDestroy(top);
}

TEST_F(RasterTest, ContextStackPushesPopsAndRefusesBeyondItsEnds)
{
    // With nothing pushed the call asserts on the empty stack yet still returns the base raster, a
    // DONTALLOCATE raster the driver returns to once everything is popped.
    GeRaster *base = GeRasterGetCurrentContext();
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEASSERT, "GeRasterGetCurrentContext",
                            "GERASTERGLOBAL(rasterSP) > 0"));
    EXPECT_EQ(base->cFlags, geRASTERDONTALLOCATE);

    GeRaster *a = GeRasterCreate(8, 8, 0, geRASTERTYPECAMERA);
    GeRaster *b = GeRasterCreate(8, 8, 0, geRASTERTYPECAMERA);
    EXPECT_EQ(GeRasterPushContext(a), a);
    EXPECT_EQ(GeRasterPushContext(b), b);
    // Each push also switches the driver's context, which NullRasterContext reports.
    EXPECT_EQ(NullRasterContext(), b);
    // A pop returns the raster it removes and switches the driver to the one beneath.
    EXPECT_EQ(GeRasterPopContext(), b);
    EXPECT_EQ(GeRasterGetCurrentContext(), a);
    EXPECT_EQ(NullRasterContext(), a);
    EXPECT_EQ(GeRasterPopContext(), a);
    EXPECT_EQ(NullRasterContext(), base);

    // Nine rasters fit above the base; the tenth push is refused.
    for (int i = 0; i < 9; i++)
        ASSERT_EQ(GeRasterPushContext(i % 2 ? a : b), i % 2 ? a : b);
    EXPECT_EQ(GeRasterPushContext(a), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_RASTERSTACK);
    // The ninth push (i = 8) was b, and the refused push leaves it on top.
    EXPECT_EQ(GeRasterGetCurrentContext(), b);
    for (int i = 0; i < 9; i++)
        ASSERT_NE(GeRasterPopContext(), nullptr);
    // After nine pops only the base remains, so one more pop is refused with an empty-stack error.
    EXPECT_EQ(GeRasterPopContext(), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_GE_RASTERSTACKEMPTY);

    // A refused push leaves the stack; a refused pop has already shrunk it.
    NullRasterConfig().failContext = true;
    EXPECT_EQ(GeRasterPushContext(a), nullptr);
    // The stack is empty here, so this pop fails whatever the driver does.
    EXPECT_EQ(GeRasterPopContext(), nullptr);
    NullRasterConfig().failContext = false;
    ASSERT_EQ(GeRasterPushContext(a), a);
    NullRasterConfig().failContext = true;
    EXPECT_EQ(GeRasterPopContext(), nullptr);
    NullRasterConfig().failContext = false;
    EXPECT_EQ(GeRasterPopContext(), nullptr); // nothing left
    GeRasterDestroy(a);
    GeRasterDestroy(b);
}

TEST_F(RasterTest, DrawingAndClearingNeedAContext)
{
    GeRaster *target = GeRasterCreate(32, 32, 0, geRASTERTYPECAMERA);
    GeRaster *source = GeRasterCreate(8, 8, 0, geRASTERTYPENORMAL);
    GeRect rect = {1, 2, 3, 4};
    NullRasterCalls().clear();
    // With nothing pushed, Clear reports an empty stack, the three renders and ClearRect return
    // nothing, and the driver is never called.
    EXPECT_FALSE(GeRasterClear(0x123));
    EXPECT_EQ(TakeError().errorCode, E_GE_RASTERSTACKEMPTY);
    EXPECT_EQ(GeRasterRender(source, 1, 2), nullptr);
    EXPECT_EQ(GeRasterRenderFast(source, 1, 2), nullptr);
    EXPECT_EQ(GeRasterRenderScaled(source, &rect), nullptr);
    EXPECT_FALSE(GeRasterClearRect(&rect, 0));
    EXPECT_TRUE(NullRasterCalls().empty());
    // Discards any error still pending from these refusals before the calls with a context.
    TakeError();

    GeRasterPushContext(target);
    NullRasterCalls().clear();
    EXPECT_TRUE(GeRasterClear(0x123));
    EXPECT_EQ(GeRasterRender(source, 5, 6), source);
    EXPECT_EQ(GeRasterRenderFast(source, 7, 8), source);
    EXPECT_EQ(GeRasterRenderScaled(source, &rect), source);
    // Each call reaches the driver once and in order: the colour as in, the drawn raster as out,
    // and the scaled rectangle as inOut.
    std::vector<GeInt32> expected = {geSTANDARDRASTERCLEAR, geSTANDARDRASTERRENDER,
                                     geSTANDARDRASTERRENDERFAST, geSTANDARDRASTERRENDERSCALED};
    EXPECT_EQ(NullRasterSlots(), expected);
    EXPECT_EQ(NullRasterCalls()[0].in, 0x123);
    EXPECT_EQ(NullRasterCalls()[1].out, source);
    EXPECT_EQ(NullRasterCalls()[3].inOut, &rect);
    GeRasterPopContext();
    GeRasterDestroy(source);
    GeRasterDestroy(target);
}

TEST_F(RasterTest, PushingDuringACameraUpdateIsReportedAndDone)
{
    GeRaster *raster = GeRasterCreate(8, 8, 0, geRASTERTYPECAMERA);
    int notACamera = 0;
    // A non-null curCamera puts the push between a camera's begin and end update; it is reset
    // straight after so no later call sees it.
    GESRCGLOBAL(curCamera) = (GeCamera *)&notACamera;
    // The push is only reported as a message; it still happens and the raster becomes current.
    EXPECT_EQ(GeRasterPushContext(raster), raster);
    GESRCGLOBAL(curCamera) = nullptr;
    EXPECT_TRUE(reports.Has(geDEBUGMESSAGETYPEMESSAGE, "GeRasterPushContext",
                            "GeRasterPushContext has been used between GeCameraBeginUpdate "
                            "and GeCameraEndUpdate."));
    EXPECT_EQ(GeRasterGetCurrentContext(), raster);
    GeRasterPopContext();
    GeRasterDestroy(raster);
}

TEST_F(RasterTest, PaletteLockAndUnlock)
{
    // PAL8 with 8888 makes an 8-bit indexed raster with 8888 palette entries.
    GeRaster *pal = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE | geRASTERFORMATPAL8 |
                                                geRASTERFORMAT8888);
    GeRaster *rgb = GeRasterCreate(8, 8, 0, geRASTERTYPETEXTURE);
    EXPECT_EQ(GeRasterGetDepth(pal), 8);
    GeUInt8 *entries = GeRasterLockPalette(pal, geRASTERLOCKWRITE);
    ASSERT_NE(entries, nullptr);
    // 256 entries of four bytes give 1024 bytes, so index 1023 is the palette's last byte.
    entries[1023] = 0xFF;
    EXPECT_EQ(pal->privateFlags & geRASTERPALETTELOCKED, geRASTERPALETTELOCKEDWRITE);
    GeRasterUnlockPalette(pal);
    EXPECT_EQ(pal->privateFlags & geRASTERPALETTELOCKED, 0);
    // A raster without a palette format gives no palette to lock.
    EXPECT_EQ(GeRasterLockPalette(rgb, geRASTERLOCKREAD), nullptr);
    GeRasterDestroy(rgb);
    GeRasterDestroy(pal);
}

TEST_F(RasterTest, ShowPassesTargetAndFlagsToTheDriver)
{
    GeRaster *camera = GeRasterCreate(8, 8, 0, geRASTERTYPECAMERA);
    int window = 0;
    NullRasterCalls().clear();
    // The target pointer reaches the driver as inOut and the flags as in; a driver failure turns
    // the result into nothing.
    EXPECT_EQ(GeRasterShowRaster(camera, &window, 1), camera);
    ASSERT_EQ(NullRasterCalls().size(), 1u);
    EXPECT_EQ(NullRasterCalls()[0].slot, geSTANDARDRASTERSHOWRASTER);
    EXPECT_EQ(NullRasterCalls()[0].inOut, &window);
    EXPECT_EQ(NullRasterCalls()[0].in, 1);
    NullRasterConfig().failShow = true;
    EXPECT_EQ(GeRasterShowRaster(camera, &window, 0), nullptr);
    GeRasterDestroy(camera);
}

} // namespace
