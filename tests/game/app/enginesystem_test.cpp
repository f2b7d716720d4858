// enginesystem_test.cpp - the engine started by the game's engine system:
// which plugins the masks attach, which image readers the image mask
// registers, and the 800 x 600 screen whatever the display mode.
#include <gtest/gtest.h>

#include "app/cengineplugins.h"
#include "gamefixture.h"
#include "geengine.h"
#include "geimage.h"
#include "platform/testing.h"
#include "tool/bmp/gtbmp.h"
#include "tool/png/gtpng.h"
#include "world/bageomet.h"

namespace
{
const GeUInt32 kHAnimPlugin = 0x11E;
const GeUInt32 kAnimToolkit = 0x1B7;
const GeUInt32 kRandomPlugin = 0x10C;
const GeUInt32 kUserDataPlugin = 0x11F;

class EngineMaskTest : public GameEngineTest, public ::testing::WithParamInterface<GeUInt32>
{
protected:
    // Each parameter is given to the engine as its plugin mask before the engine starts.
    void ConfigureEngine(CEngineSystem &engine) override { engine.SetPluginMask(GetParam()); }
};

TEST_P(EngineMaskTest, AttachesTheWorldTheToolkitAndThePluginsOfTheMask)
{
    // An offset of zero or more means the plugin is attached. The animation toolkit must attach
    // under every mask; the others attach exactly when their mask bit is set.
    EXPECT_EQ(GeEngineGetPluginOffset(kHAnimPlugin) >= 0, (GetParam() & PLUGIN_HANIM) != 0);
    EXPECT_GE(GeEngineGetPluginOffset(kAnimToolkit), 0);
    EXPECT_EQ(GeEngineGetPluginOffset(kRandomPlugin) >= 0, (GetParam() & PLUGIN_RANDOM) != 0);
    EXPECT_EQ(GpGeometryGetPluginOffset(kUserDataPlugin) >= 0, (GetParam() & PLUGIN_USERDATA) != 0);
}

// 0x7D differs from 0x7F only in its second-lowest bit, so one bit is left out while the rest stay
// set.
INSTANTIATE_TEST_SUITE_P(Masks, EngineMaskTest, ::testing::Values(0x7Fu, 0xFFu, 0x7Du));

TEST(EnginePluginTable, TestsTheBitsInTheGameOrderWithRandomNumbersLast)
{
    const GeUInt32 order[] = {PLUGIN_MATFX, PLUGIN_PTANK, PLUGIN_COLLISION, PLUGIN_USERDATA,
                              PLUGIN_HANIM, PLUGIN_SKIN,  PLUGIN_RANDOM};
    // The count is checked first, so the loop never reads past the seven entries of order.
    ASSERT_EQ(kEnginePluginAttachCount, 7);
    for (int i = 0; i < kEnginePluginAttachCount; ++i)
    {
        EXPECT_EQ(kEnginePluginAttaches[i].maskBit, order[i]) << kEnginePluginAttaches[i].name;
    }
}

class EngineImageMaskTest : public GameEngineTest
{
protected:
    // Only the BMP reader is registered, so PNG files must fail to read.
    void ConfigureEngine(CEngineSystem &engine) override { engine.SetImageFormatMask(IMAGE_FORMAT_BMP); }
};

// Whether the engine reads each of a BMP and a PNG picture.
void ExpectReadable(bool bmp, bool png)
{
    std::string folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(WriteSquareImage(folder + "picture.bmp", GtBMPImageWrite));
    ASSERT_TRUE(WriteSquareImage(folder + "picture.png", GtPNGImageWrite));
    for (const char *name : {"picture.bmp", "picture.png"})
    {
        GeImage *image = GeImageRead((folder + name).c_str());
        // "picture." is eight characters long, so name[8] is the first letter of the extension:
        // 'b' for picture.bmp and 'p' for picture.png.
        EXPECT_EQ(image != nullptr, name[8] == 'b' ? bmp : png) << name;
        if (image)
        {
            GeImageDestroy(image);
        }
    }
    RemoveTempFolder(folder);
}

TEST_F(EngineImageMaskTest, OnlyBmpPicturesAreReadWithImageMaskOne)
{
    ExpectReadable(true, false);
}

TEST_F(GameEngineTest, StartsWithBothReadersAndADefaultFileSystemOnAnOuterSizeOf800By600)
{
    ExpectReadable(true, true);
    EXPECT_NE(engine->GetFileSystem(), nullptr);
    EXPECT_EQ(engine->GetWidth(), 800);
    EXPECT_EQ(engine->GetHeight(), 600);
    // This is the window's outer rectangle, frame included.
    RECT outer = {};
    GetWindowRect(system->GetWindow(), &outer);
    EXPECT_EQ(outer.right - outer.left, 800);
    EXPECT_EQ(outer.bottom - outer.top, 600);
    // While the engine runs, COM has been initialised exactly once.
    EXPECT_EQ(Win32TestComInitCount(), 1);
}

class EngineDisplayModeTest : public GameEngineTest
{
protected:
    void SetUp() override
    {
        D3D9TestReset();
        GameEngineTest::SetUp();
    }
    void ConfigureEngine(CEngineSystem &) override { D3D9TestSetDisplayMode(1280, 1024, 60, D3DFMT_X8R8G8B8); }
};

TEST_F(EngineDisplayModeTest, TheScreenIs800By600WhateverTheDisplayMode)
{
    EXPECT_EQ(engine->GetWidth(), 800);
    EXPECT_EQ(engine->GetHeight(), 600);
}

TEST(EngineSystem, AFailedStartTakesDownWhatItBroughtUpAndBalancesCom)
{
    ResetPlatformHooks();
    CSystem system;
    system.RegisterWindow();
    // The window from RegisterWindow is kept, because after CreateMainWindow GetWindow returns a
    // window that is closed separately.
    HWND first = system.GetWindow();
    system.CreateMainWindow();
    D3D9TestFailCall("CreateDevice", (HRESULT)0x8876086Au, 0, -1);
    CEngineSystem engine;
    // Init fails. The status returns to idle, but COM stays initialised until Destroy brings the
    // count back to zero.
    EXPECT_FALSE(engine.Init());
    EXPECT_EQ(GESRCGLOBAL(engineStatus), geENGINESTATUSIDLE);
    EXPECT_EQ(Win32TestComInitCount(), 1);
    EXPECT_TRUE(engine.Destroy());
    EXPECT_EQ(Win32TestComInitCount(), 0);
    CloseWindowAndDrain(system.GetWindow());
    CloseWindowAndDrain(first);
    // The hooks are reset again so the injected CreateDevice failure does not reach later tests.
    ResetPlatformHooks();
}
} // namespace
