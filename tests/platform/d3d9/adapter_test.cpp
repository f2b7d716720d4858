// adapter_test.cpp - what the adapter answers under each capability
// profile: capabilities, desktop and display modes, format support with the
// auto-mipmap answers, depth-stencil matches and multisampling.
#include "../../../platform/d3d9/vertex_shader_hook.h"
#include "d3d9_fixture.h"

namespace d3d9test {
namespace {

class D3D9AdapterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // D3D9TestReset runs here, before the object is made, and again in TearDown after it is
        // released. Each test therefore starts from what the reset restores, whatever profile,
        // format table or caps the previous test changed.
        D3D9TestReset();
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
    }
    void TearDown() override
    {
        d3d->Release();
        D3D9TestReset();
    }
    // Asks CheckDeviceFormat for adapter 0 and the HAL, with the adapter format taken from the
    // current desktop mode. The answers therefore follow the profile's display format: under
    // DESKTOP16 the adapter format passed is R5G6B5. The return of GetAdapterDisplayMode is not
    // checked.
    HRESULT check(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)
    {
        D3DDISPLAYMODE mode;
        d3d->GetAdapterDisplayMode(0, &mode);
        return d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, usage, type, format);
    }
    IDirect3D9 *d3d = nullptr;
};

// The default HAL profile offers hardware transform and lighting, a pure device, stream offsets,
// automatic mipmaps and textures with no power-of-two or square limit. It reports no pixel
// shaders. The reference device answers with its own type, and adapter 1 is refused.
TEST_F(D3D9AdapterTest, DefaultProfileChoosesTheFixedFunctionPathsWithHardwareTransform)
{
    D3DCAPS9 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_NE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
    EXPECT_NE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE, 0u);
    EXPECT_NE(caps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET, 0u);
    EXPECT_NE(caps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP, 0u);
    EXPECT_EQ(caps.TextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY), 0u);
    // The filter-cap masks must have every bit of the mask set. Other bits may also be set.
    EXPECT_EQ(caps.CubeTextureFilterCaps & 0x30000u, 0x30000u);
    EXPECT_EQ(caps.StretchRectFilterCaps & 0x3000300u, 0x3000300u);
    // These are exact values, so any change to the texture size limit or the light count in the
    // caps fails here.
    EXPECT_EQ(caps.MaxTextureWidth, 2048u);
    EXPECT_EQ(caps.MaxActiveLights, 8u);
    EXPECT_GE(caps.MaxSimultaneousTextures, 2u);
    // The low word of a shader version holds its major and minor numbers, so zero there means no
    // pixel shader version at all.
    EXPECT_EQ(caps.PixelShaderVersion & 0xFFFF, 0u);
    // Both fog paths, table fog by eye depth and range-based vertex fog.
    const DWORD fog = D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_FOGRANGE;
    EXPECT_EQ(caps.RasterCaps & fog, fog);
    // The same D3DCAPS9 is reused, so DeviceType must be rewritten by this second call to read
    // REF.
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
}

// The caps are checked both ways: every feature the device draws must be reported, and features it
// lacks must stay cleared so callers do not pick them.
TEST_F(D3D9AdapterTest, DefaultProfileReportsWhatTheDeviceDoesAndNothingElse)
{
    D3DCAPS9 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // Drawn: table fog by depth or by eye distance, range fog, level-of-detail
    // bias, perspective-correct colours and specular, blend operations and
    // factors, the TEMP argument, projected coordinates, half-float vertices.
    const DWORD raster = D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_COLORPERSPECTIVE;
    EXPECT_EQ(caps.RasterCaps & raster, raster);
    EXPECT_EQ(caps.PrimitiveMiscCaps & (D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_TSSARGTEMP),
              (DWORD)(D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_TSSARGTEMP));
    // Both blend-factor masks are compared whole, not masked. Adding or removing any factor in the
    // caps breaks these two lines.
    EXPECT_EQ(caps.SrcBlendCaps, 0x3FFFu);
    EXPECT_EQ(caps.DestBlendCaps, 0x27FFu);
    EXPECT_NE(caps.ShadeCaps & D3DPSHADECAPS_SPECULARGOURAUDRGB, 0u);
    EXPECT_NE(caps.TextureCaps & D3DPTEXTURECAPS_PROJECTED, 0u);
    EXPECT_EQ(caps.DeclTypes & (D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4),
              (DWORD)(D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4));
    // Not done: dithering, depth bias, per-stage constants, two-sided
    // stencil, scan-line reads, gamma ramps, hardware cursors.
    EXPECT_EQ(caps.RasterCaps & (D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_DEPTHBIAS), 0u);
    EXPECT_EQ(caps.PrimitiveMiscCaps & D3DPMISCCAPS_PERSTAGECONSTANT, 0u);
    EXPECT_EQ(caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED, 0u);
    EXPECT_EQ(caps.Caps & D3DCAPS_READ_SCANLINE, 0u);
    EXPECT_EQ(caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA, 0u);
    EXPECT_EQ(caps.CursorCaps, 0u);
}

// An empty function with the vertex-shader runner's signature. Only whether a runner is installed
// matters to the caps in the test below.
void doNothing(const sw::Device &, const sw::VertexSetup &, const sw::VertexInput &, uint32_t, uint32_t, float *, float *)
{
}

// Vertex shaders are reported only while a runner is installed. Each runner change is followed by
// D3D9TestSetProfile and only then by GetDeviceCaps, and the expectations are checked in that
// order.
TEST_F(D3D9AdapterTest, VertexShadersAreReportedOnlyWithAnInterpreter)
{
    // The runner is set through a free function, outside the IDirect3D9 object. It is saved here
    // and put back at the end so later tests keep the runner they had. EXPECT failures do not
    // return early, so the restore still runs.
    sw::VertexShaderRunner previous = sw::vertexShaderRunner();
    D3DCAPS9 caps;
    sw::setVertexShaderRunner(nullptr);
    D3D9TestSetProfile(D3D9_TEST_PROFILE_DEFAULT);
    d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
    EXPECT_EQ(caps.VertexShaderVersion & 0xFFFF, 0u);

    sw::setVertexShaderRunner(doNothing);
    D3D9TestSetProfile(D3D9_TEST_PROFILE_DEFAULT);
    d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
    // With a runner installed, the version is exactly 2.0 with 256 vertex-shader constants, not
    // just any non-zero version.
    EXPECT_EQ(caps.VertexShaderVersion, (DWORD)D3DVS_VERSION(2, 0));
    EXPECT_EQ(caps.MaxVertexShaderConst, 256u);
    sw::setVertexShaderRunner(previous);
}

// Each profile is applied on its own rather than added to the previous one. After NO_HWTL,
// DESKTOP16 and NO_DXT, setting DEFAULT brings back both hardware transform and DXT5.
TEST_F(D3D9AdapterTest, ProfilesChangeWhatTheyName)
{
    D3DCAPS9 caps;
    D3DDISPLAYMODE mode;

    D3D9TestSetProfile(D3D9_TEST_PROFILE_NO_HWTL);
    d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
    EXPECT_EQ(caps.DevCaps & (D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE), 0u);

    D3D9TestSetProfile(D3D9_TEST_PROFILE_DESKTOP16);
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
    // In windowed mode the adapter format must match the desktop. With a 16-bit desktop, X8R8G8B8
    // is refused and R5G6B5 for both formats passes.
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE), D3D_OK);

    D3D9TestSetProfile(D3D9_TEST_PROFILE_NO_DXT);
    // All five DXT formats are refused, and each failure prints the format that failed.
    for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5})
        EXPECT_EQ(check(0, D3DRTYPE_TEXTURE, f), D3DERR_NOTAVAILABLE) << f;

    D3D9TestSetProfile(D3D9_TEST_PROFILE_DEFAULT);
    d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
    EXPECT_NE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
    EXPECT_EQ(check(0, D3DRTYPE_TEXTURE, D3DFMT_DXT5), D3D_OK);
}

TEST_F(D3D9AdapterTest, CheckDeviceFormatAnswersPerUsageAndResourceType)
{
    struct Case {
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT expected;
    };
    // Depth formats pass only as depth-stencil surfaces, not as textures. A4R4G4B4 is a texture
    // but not a render target. P8 is refused for every usage. Automatic mipmaps are accepted on
    // plain, render-target and cube textures.
    const Case cases[] = {
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_X8R8G8B8, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_L8, D3D_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_P8, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24S8, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_CUBETEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_CUBETEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, D3D_OK},
        {D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_CUBETEXTURE, D3DFMT_R5G6B5, D3D_OK},
        // A format that exists but cannot generate its mipmaps: a success
        // code, not D3D_OK.
        {D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3DOK_NOAUTOGEN},
        {D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DFMT_P8, D3DERR_NOTAVAILABLE},
    };
    // Each failing case prints its usage in hex, its type and its format, so one table line can be
    // found from the output.
    for (const Case &c : cases)
        EXPECT_EQ(check(c.usage, c.type, c.format), c.expected)
            << "usage 0x" << std::hex << c.usage << " type " << std::dec << c.type << " format " << c.format;
    // The constant's value is pinned here. Its high bit is clear, which makes it a success HRESULT
    // that SUCCEEDED accepts, unlike the D3DERR codes.
    EXPECT_EQ((uint32_t)D3DOK_NOAUTOGEN, 0x0876086Fu);
}

// Setting A8R8G8B8 to texture-only support withdraws its cube support. An automatic-mipmap request
// on it then gives D3DOK_NOAUTOGEN, not failure, because the format is still a texture. P8,
// refused by default, becomes a usable texture.
TEST_F(D3D9AdapterTest, TheFormatTableDecidesEveryAnswer)
{
    D3D9TestSetFormatSupport(D3DFMT_A8R8G8B8, D3D9_TEST_FORMAT_TEXTURE);
    EXPECT_EQ(check(0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8), D3D_OK);
    EXPECT_EQ(check(0, D3DRTYPE_CUBETEXTURE, D3DFMT_A8R8G8B8), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(check(D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8), D3DOK_NOAUTOGEN);
    D3D9TestSetFormatSupport(D3DFMT_P8, D3D9_TEST_FORMAT_TEXTURE);
    EXPECT_EQ(check(0, D3DRTYPE_TEXTURE, D3DFMT_P8), D3D_OK);

    // D3D9TestCaps hands out the live caps that the format checks read. Clearing CANAUTOGENMIPMAP
    // turns an automatic-mipmap request on R5G6B5 into D3DOK_NOAUTOGEN. The edit lasts until the
    // reset in TearDown.
    D3DCAPS9 *caps = D3D9TestCaps();
    caps->Caps2 &= ~(DWORD)D3DCAPS2_CANAUTOGENMIPMAP;
    EXPECT_EQ(check(D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5), D3DOK_NOAUTOGEN);
}

// For each desktop format there is at least one mode. Every enumerated mode carries the format
// asked for, 800 x 600 is among them, and index == count is out of range. A2R10G10B10 lists no
// modes.
TEST_F(D3D9AdapterTest, DisplayModesListSizesAndRatesPerFormat)
{
    for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8}) {
        UINT count = d3d->GetAdapterModeCount(0, f);
        ASSERT_GT(count, 0u);
        bool has800 = false;
        for (UINT i = 0; i < count; ++i) {
            D3DDISPLAYMODE m;
            ASSERT_EQ(d3d->EnumAdapterModes(0, f, i, &m), D3D_OK);
            EXPECT_EQ(m.Format, f);
            has800 |= m.Width == 800 && m.Height == 600;
        }
        EXPECT_TRUE(has800);
        D3DDISPLAYMODE m;
        EXPECT_EQ(d3d->EnumAdapterModes(0, f, count, &m), D3DERR_INVALIDCALL);
    }
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_A2R10G10B10), 0u);
}

// By default D24S8 matches an X8R8G8B8/A8R8G8B8 pair and a colour format does not.
// D3D9TestSetDepthStencilMatch(FALSE) makes even D24S8 fail.
TEST_F(D3D9AdapterTest, DepthStencilMatchAndMultisamplingFollowTheirSettings)
{
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_D24S8), D3D_OK);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8),
              D3DERR_NOTAVAILABLE);
    D3D9TestSetDepthStencilMatch(FALSE);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_D24S8),
              D3DERR_NOTAVAILABLE);

    // The quality count starts at 99 to show the call overwrites it. Without multisampling, one
    // quality level is reported.
    DWORD quality = 99;
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE, &quality),
              D3D_OK);
    EXPECT_EQ(quality, 1u);
    // A null quality pointer is accepted, and 4-sample multisampling is unavailable by default.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_4_SAMPLES,
                                              NULL),
              D3DERR_NOTAVAILABLE);
    // D3D9TestSetMultiSample makes the named type available with the given number of quality
    // levels, and the count written back is that number.
    D3D9TestSetMultiSample(D3DMULTISAMPLE_NONMASKABLE, 3);
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONMASKABLE,
                                              &quality),
              D3D_OK);
    EXPECT_EQ(quality, 3u);
}

// The default identifier has a non-empty description. D3D9TestAdapterIdentifier gives writable
// access to the identifier, and later GetAdapterIdentifier calls report the edited vendor and
// device IDs.
TEST_F(D3D9AdapterTest, TheIdentifierCanBeChangedForTheDriversSpecialCases)
{
    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_GT(std::strlen(id.Description), 0u);
    D3D9TestAdapterIdentifier()->VendorId = 0x1002;
    D3D9TestAdapterIdentifier()->DeviceId = 0x5157;
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_EQ(id.VendorId, 0x1002u);
    EXPECT_EQ(id.DeviceId, 0x5157u);
}

}  // namespace
}  // namespace d3d9test
