// The Direct3D 9 device: the standard-function table, the system requests, the
// device created at start (back-buffer and depth formats, behaviour flags,
// capability fixes) and the device report.
#include "support/d3d9fixture.h"

#include "driver/d3d9/d3d9frame.h"
#include "driver/d3d9/d3d9raster.h"

#include "plcore/gematrix.h"
#include "plcore/gevector.h"
#include "plcore/gex87.h"

#include <cstdlib>
#include <cstring>
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace
{
class DeviceTest : public D3D9EngineTest
{
};

TEST_F(DeviceTest, StandardFunctionsStandInTheirSlots)
{
    // Slots 0 and 22 both hold D3D9NullStandard, and calling it with null arguments returns FALSE;
    // the other checked slots map driver entry points to fixed indices.
    const GeStandardFunc *slots = GESRCGLOBAL(standardFunctions);
    EXPECT_EQ(slots[0], D3D9NullStandard);
    EXPECT_EQ(slots[1], _geD3D9CameraBeginUpdate);
    EXPECT_EQ(slots[4], _geD3D9RasterCreate);
    EXPECT_EQ(slots[5], _geD3D9RasterDestroy);
    EXPECT_EQ(slots[10], _geD3D9CameraEndUpdate);
    EXPECT_EQ(slots[20], _geD3D9RasterShowRaster);
    EXPECT_EQ(slots[21], _geD3D9CameraClear);
    EXPECT_EQ(slots[22], D3D9NullStandard);
    EXPECT_FALSE(slots[22](NULL, NULL, TRUE));
}

// The table has six entries but the count passed is 5, so the filled slots stop before index 5.
// This shows that the count, not the table's real size, bounds what D3D9DeviceSystemStandards
// writes.
TEST_F(DeviceTest, AShortTableReceivesOnlyTheSlotsThatFit)
{
    GeStandardFunc table[6];
    // Every slot is cleared first so that a slot left untouched can be told apart from one that
    // was filled.
    for (GeStandardFunc &slot : table)
    {
        slot = NULL;
    }
    ASSERT_TRUE(D3D9DeviceSystemStandards(table, NULL, 5));
    EXPECT_EQ(table[1], _geD3D9CameraBeginUpdate);
    EXPECT_EQ(table[4], _geD3D9RasterCreate);
    EXPECT_EQ(table[5], (GeStandardFunc)NULL);
}

// The fixture has already started a device, so these requests are answered from both the adapter
// and the live device. Unknown request numbers such as 9 and 23 return FALSE. A subsystem change
// is refused while started, and so is a negative subsystem index.
TEST_F(DeviceTest, RequestsAnswerFromTheAdapterAndTheDevice)
{
    GeUInt16 deviceId = 0;
    EXPECT_TRUE(D3D9System(geDEVICESYSTEMGETID, &deviceId, NULL, 0));
    EXPECT_EQ(deviceId, 2);
    EXPECT_EQ(GeEngineGetNumSubSystems(), 1);
    EXPECT_EQ(GeEngineGetCurrentSubSystem(), 0);
    EXPECT_GT(GeEngineGetTextureMemorySize(), 0);
    EXPECT_FALSE(D3D9System(9, NULL, NULL, 0));
    EXPECT_FALSE(D3D9System(23, NULL, NULL, 0));
    EXPECT_FALSE(D3D9System(geDEVICESYSTEMSETSUBSYSTEM, NULL, NULL, 0))
        << "the adapter cannot change under a started device";
    EXPECT_FALSE(D3D9System(geDEVICESYSTEMGETSUBSYSTEMINFO, NULL, NULL, -1));
}

TEST_F(DeviceTest, TheSubSystemNameIsCutToItsField)
{
    // The adapter description is filled to its full length with 'x' so that it is longer than the
    // subsystem name field can hold.
    D3DADAPTER_IDENTIFIER9 *identifier = D3D9TestAdapterIdentifier();
    std::memset(identifier->Description, 'x', sizeof(identifier->Description) - 1);
    identifier->Description[sizeof(identifier->Description) - 1] = '\0';
    // The guard array sits straight after the info record. Both are filled with 0x5A, so any write
    // past the name field would change a guard byte.
    struct
    {
        GeSubSystemInfo info;
        char guard[16];
    } record;
    std::memset(&record, 0x5A, sizeof(record));
    ASSERT_NE(GeEngineGetSubSystemInfo(&record.info, 0), (GeSubSystemInfo *)NULL);
    // The copied name is truncated to one less than the field size, which leaves room for the
    // terminator.
    EXPECT_EQ(std::strlen(record.info.name), sizeof(record.info.name) - 1);
    for (char byte : record.guard)
    {
        EXPECT_EQ(byte, 0x5A);
    }
    EXPECT_EQ(GeEngineGetSubSystemInfo(&record.info, 1), (GeSubSystemInfo *)NULL) << "no second adapter";
}

TEST_F(DeviceTest, NoDeviceNoTextureMemory)
{
    // After the stop there is no device. The size request then fails, and the -1 sentinel shows
    // that nothing was written to the output.
    ASSERT_TRUE(GeEngineStop());
    GeInt32 bytes = -1;
    EXPECT_FALSE(D3D9System(geDEVICESYSTEMGETTEXMEMSIZE, &bytes, NULL, 0));
    EXPECT_EQ(bytes, -1);
}

TEST_F(DeviceTest, TheDeviceReportListsTheCapabilities)
{
    ASSERT_TRUE(GeEngineStop());
    // Clearing the reports before a fresh start leaves only the messages written during this
    // start.
    reports.Clear();
    ASSERT_TRUE(GeEngineStart());
    const std::vector<std::string> texts = reports.Messages(geDEBUGMESSAGETYPEMESSAGE);
    // Matches a message by prefix, because the reported lines carry values after their labels.
    auto has = [&](const std::string &prefix) {
        for (const std::string &text : texts)
        {
            if (text.compare(0, prefix.size(), prefix) == 0)
            {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(has("\nD3D9 Device Selected Info: "));
    // A rule line of 78 dashes follows the heading.
    EXPECT_TRUE(has(std::string(78, '-')));
    EXPECT_TRUE(has("   Windowed: 1"));
    EXPECT_TRUE(has("   BackBuffer format: 21 (32 bits)"));
    EXPECT_TRUE(has("   ZBuffer format: 75 (32 bits)"));
    EXPECT_TRUE(has("   MaxNpatchTessellationLevel: "));
    EXPECT_TRUE(has("   VS20Caps: "));
    // Reserved capability fields are left out of the report.
    EXPECT_FALSE(has("   Reserved5"));
}

TEST_F(DeviceTest, TheMachineReportAtOpen)
{
    std::vector<std::string> texts;
    // Only plain messages with no function name are kept, so the machine report lines stay in
    // their written order.
    for (const CapturedReport &report : startReports)
    {
        if (report.type == geDEBUGMESSAGETYPEMESSAGE && report.function.empty())
        {
            texts.push_back(report.message);
        }
    }
    // Returns the index of the first kept message that starts with the prefix, or -1 if none does.
    auto find = [&](const std::string &prefix) -> int {
        for (size_t n = 0; n < texts.size(); n++)
        {
            if (texts[n].compare(0, prefix.size(), prefix) == 0)
            {
                return (int)n;
            }
        }
        return -1;
    };
    const int os = find("\nOS Info: ");
    const int ram = find("   RAM:    ");
    const int cpu = find("\nCPU Info: ");
    const int mmx = find("   MMX:    ");
    const int threeDNow = find("   3DNow!: ");
    ASSERT_GE(os, 0);
    // Expected layout: heading, then dashes at os+1, then RAM at os+2. The CPU heading comes right
    // after RAM, MMX two lines below it, and 3DNow! three lines below MMX.
    EXPECT_EQ(texts[os + 1], std::string(78, '-'));
    ASSERT_EQ(ram, os + 2);
    // Offset 11 is the length of the "   RAM:    " prefix, so atoi reads the number that follows
    // it.
    const int megabytes = atoi(texts[ram].c_str() + 11);
    EXPECT_GT(megabytes, 0);
    EXPECT_EQ(megabytes % 2, 0) << "the megabyte count is made even";
    EXPECT_EQ(cpu, ram + 1);
    EXPECT_EQ(mmx, cpu + 2);
    EXPECT_EQ(threeDNow, mmx + 3);
    EXPECT_EQ(texts[threeDNow].back(), '\n');
    EXPECT_TRUE(texts[mmx] == "   MMX:    Available" || texts[mmx] == "   MMX:    Not available");
}

// Start on a desktop of each profile.
struct StartCase
{
    // Each case pairs a desktop profile with the back-buffer format, z depth and vertex-processing
    // flag expected from the start.
    D3D9TestProfile profile;
    D3DFORMAT backBuffer;
    GeUInt32 zDepth;
    DWORD vertexProcessing;
};

class DeviceStartTest : public D3D9EngineTest, public ::testing::WithParamInterface<StartCase>
{
protected:
    // Chooses this case's desktop profile; the test body reads the device that was started with
    // it.
    void ConfigureDevice() override { D3D9TestSetProfile(GetParam().profile); }
};

TEST_P(DeviceStartTest, ChoosesFormatsAndVertexProcessingFromTheDevice)
{
    const StartCase &c = GetParam();
    const D3DPRESENT_PARAMETERS &present = _geD3D9Driver.present;
    EXPECT_TRUE(present.Windowed);
    EXPECT_EQ(present.BackBufferFormat, c.backBuffer);
    EXPECT_EQ(_geD3D9Driver.zDepth, c.zDepth);
    // A 32-bit z depth must get the D24S8 format with stencil. A 16-bit depth accepts either D15S1
    // or D16.
    if (c.zDepth == 32)
    {
        EXPECT_EQ(present.AutoDepthStencilFormat, D3DFMT_D24S8);
        EXPECT_TRUE(_geD3D9Driver.stencilPresent);
    }
    else
    {
        EXPECT_TRUE(present.AutoDepthStencilFormat == D3DFMT_D15S1 || present.AutoDepthStencilFormat == D3DFMT_D16);
    }
    D3DDEVICE_CREATION_PARAMETERS creation = {};
    ASSERT_EQ(_GeD3DDevice->GetCreationParameters(&creation), D3D_OK);
    // Both vertex-processing bits are masked out, so exactly one of them must be set, and it must
    // be the expected one.
    EXPECT_EQ(creation.BehaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING),
              c.vertexProcessing);
    RECT client = {};
    GetClientRect(window, &client);
    // The mode width must equal the width of the window's client area.
    EXPECT_EQ(_geD3D9Driver.currentMode.width, (GeUInt32)client.right) << "the mode follows the window";
}

// The default and 16-bit desktops both get hardware vertex processing. The profile without
// hardware transform and lighting falls back to software, and it keeps the 32-bit formats.
INSTANTIATE_TEST_SUITE_P(
    Profiles, DeviceStartTest,
    ::testing::Values(StartCase{D3D9_TEST_PROFILE_DEFAULT, D3DFMT_A8R8G8B8, 32, D3DCREATE_HARDWARE_VERTEXPROCESSING},
                      StartCase{D3D9_TEST_PROFILE_DESKTOP16, D3DFMT_R5G6B5, 16, D3DCREATE_HARDWARE_VERTEXPROCESSING},
                      StartCase{D3D9_TEST_PROFILE_NO_HWTL, D3DFMT_A8R8G8B8, 32, D3DCREATE_SOFTWARE_VERTEXPROCESSING}));

class KnownAdapterTest : public D3D9EngineTest
{
protected:
    void ConfigureDevice() override
    {
        // The adapter identity is set to these vendor and device ids, and the two texture limits
        // are made unequal.
        D3D9TestAdapterIdentifier()->VendorId = 0x1002;
        D3D9TestAdapterIdentifier()->DeviceId = 0x5157;
        D3D9TestCaps()->MaxTextureWidth = 2048;
        D3D9TestCaps()->MaxTextureHeight = 4096;
    }
};

TEST_F(KnownAdapterTest, LosesTheStreamOffsetCapabilityAndReportsTheLargerTextureSide)
{
    // The test caps still carry the stream-offset bit, while the engine's copy has lost it. The
    // maximum texture size takes the larger side: 4096 rather than 2048.
    EXPECT_NE(D3D9TestCaps()->DevCaps2 & D3DDEVCAPS2_STREAMOFFSET, 0u);
    EXPECT_EQ(_GeD3D9DeviceCaps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET, 0u);
    EXPECT_EQ(GeEngineGetMaxTextureSize(), 4096);
}

TEST_F(DeviceTest, FinishingTheStartInstallsTheProcessorsRoutines)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    // The processor flags and MXCSR are saved so that each case can overwrite them and the test
    // can put them back at the end.
    const BOOL saved[3] = {drv->haveSSE, drv->haveSSE2, drv->have3DNow};
#if defined(__SSE__) || defined(__x86_64__)
    const unsigned int savedCsr = _mm_getcsr();
#endif
    const struct
    {
        const char *name;
        BOOL sse, sse2, amd3DNow;
        GeV3dTransformFn point;
        GeV3dTransformArrayFn vectors;
    } cases[] = {
        {"SSE2 without 3DNow!", TRUE, TRUE, FALSE, _geIntelSSEP4V3dTransformPoint, _geIntelSSEP4V3dTransformVectors},
        {"SSE2 with 3DNow!", TRUE, TRUE, TRUE, _geIntelSSEV3dTransformPoint, _geIntelSSEV3dTransformVectors},
        {"SSE only", TRUE, FALSE, FALSE, _geIntelSSEV3dTransformPoint, _geIntelSSEV3dTransformVectors},
        {"no SSE", FALSE, FALSE, FALSE, _geX87V3dTransformPoint, _geX87V3dTransformVectors},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Back to the word saved at start, so the next finish saves it again.
        _geX87RestoreControlWord();
#if defined(__SSE__) || defined(__x86_64__)
        // Bit 0x8000 is the SSE flush-to-zero bit of MXCSR. Clearing it before each finish means
        // its value afterwards shows what that finish set.
        _mm_setcsr(savedCsr & ~0x8000u);
#endif
        drv->haveSSE = c.sse;
        drv->haveSSE2 = c.sse2;
        drv->have3DNow = c.amd3DNow;
        ASSERT_TRUE(D3D9DeviceSystemFinalizeStart());
        EXPECT_EQ(GEVECTORGLOBAL(multPoint), c.point);
        EXPECT_EQ(GEVECTORGLOBAL(multVectors), c.vectors);
        // In all four cases the matrix multiply stays the x87 routine; only the vector routines
        // change.
        EXPECT_EQ(GEMATRIXGLOBAL(multiplyMatrix), _geX87MatrixMultiply);
#if defined(__SSE__) || defined(__x86_64__)
        // Flush-to-zero is on exactly when SSE is reported: true for the three SSE cases and false
        // for "no SSE".
        EXPECT_EQ((_mm_getcsr() & 0x8000u) != 0, c.sse != FALSE) << "flush to zero with SSE only";
#endif
    }
    // The flags are restored and the start is finished once more, so the routines match the real
    // processor again before MXCSR is restored.
    _geX87RestoreControlWord();
    drv->haveSSE = saved[0];
    drv->haveSSE2 = saved[1];
    drv->have3DNow = saved[2];
    ASSERT_TRUE(D3D9DeviceSystemFinalizeStart());
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(savedCsr);
#endif
}

class NoHardwareAdapterTest : public D3D9EngineTest
{
protected:
    // The GetDeviceCaps call fails with D3DERR_NOTAVAILABLE, which forces the reference-device
    // path during open.
    void ConfigureDevice() override { D3D9TestFailCall("GetDeviceCaps", D3DERR_NOTAVAILABLE, 0, 1); }
};

TEST_F(NoHardwareAdapterTest, OpensOnTheReferenceDevice)
{
    EXPECT_TRUE(StartReported(geDEBUGMESSAGETYPEERROR, "D3D9DeviceSystemOpen",
                              "Hardware acceleration not supported in this adapter.Using reference rasterizer."));
    // The fallback keeps adapter 0 and creates the device as D3DDEVTYPE_REF.
    EXPECT_EQ(_geD3D9Driver.deviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(_geD3D9Driver.adapter, 0u);
    D3DDEVICE_CREATION_PARAMETERS creation = {};
    ASSERT_EQ(_GeD3DDevice->GetCreationParameters(&creation), D3D_OK);
    EXPECT_EQ(creation.DeviceType, D3DDEVTYPE_REF);
}

class DeviceOptionsTest : public D3D9EngineTest
{
protected:
    void ConfigureDevice() override
    {
        // Both options are set before the device is created.
        GeD3D9EngineSetMultiThreadSafe(TRUE);
        GeD3D9EngineSetSoftwareVertexProcessing(TRUE);
    }
    void TearDown() override
    {
        // The base teardown runs first, and then the options are reset so that later tests start
        // with the defaults.
        D3D9EngineTest::TearDown();
        GeD3D9EngineSetMultiThreadSafe(FALSE);
        GeD3D9EngineSetSoftwareVertexProcessing(FALSE);
    }
};

TEST_F(DeviceOptionsTest, OptionsShapeTheDeviceAndAreAnnounced)
{
    D3DDEVICE_CREATION_PARAMETERS creation = {};
    ASSERT_EQ(_GeD3DDevice->GetCreationParameters(&creation), D3D_OK);
    // The behaviour flags hold exactly these two bits, so hardware vertex processing is not
    // requested.
    EXPECT_EQ(creation.BehaviorFlags, (DWORD)(D3DCREATE_MULTITHREADED | D3DCREATE_SOFTWARE_VERTEXPROCESSING));
    // With software vertex processing, the engine's caps copy clears the hardware
    // transform-and-lighting bit and reports no declaration types.
    EXPECT_EQ(_GeD3D9DeviceCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
    EXPECT_EQ(_GeD3D9DeviceCaps.DeclTypes, 0u);
    EXPECT_TRUE(StartReported(geDEBUGMESSAGETYPEMESSAGE, "D3D9DeviceSystemStart",
                              "\n   Direct3D Device created as multithread safe.\n   This makes Direct3D take its "
                              "global critical section more frequently, which may degrade performance.\n"));
    EXPECT_TRUE(StartReported(geDEBUGMESSAGETYPEMESSAGE, "D3D9DeviceSystemStart",
                              "\n   Direct3D Device created to use software vertex processing.\n   This permits to "
                              "debug vertex shades but may degrade performance seriously.\n"));
}

// Only the 32-bit and 16-bit display formats get a depth; A4R4G4B4 and P8 map to 0.
TEST(DeviceFormatDepth, CountsThe32And16BitDisplayFormats)
{
    const struct
    {
        D3DFORMAT format;
        GeUInt32 depth;
    } cases[] = {{D3DFMT_A8R8G8B8, 32}, {D3DFMT_X8R8G8B8, 32}, {D3DFMT_A2R10G10B10, 32}, {D3DFMT_R5G6B5, 16},
                 {D3DFMT_X1R5G5B5, 16}, {D3DFMT_A1R5G5B5, 16}, {D3DFMT_A4R4G4B4, 0},     {D3DFMT_P8, 0}};
    for (const auto &c : cases)
    {
        // Streaming the format into the failure message names the case that failed.
        EXPECT_EQ(D3D9FindDepth(c.format), c.depth) << c.format;
    }
}
} // namespace
