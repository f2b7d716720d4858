// adapter_config.cpp - capability profiles of the software Direct3D 9 device
// and the test hooks that change the adapter's answers.
#include "adapter_config.h"

#include <cstdio>
#include <cstring>

#include "vertex_shader_hook.h"

namespace sw {

namespace {

// One row of the format table: a format and the D3D9_TEST_FORMAT_* usage bits it reports. A row
// with 0, such as D3DFMT_P8, is known to the table but unusable until setFormatSupport gives it
// bits.
struct FormatSupport {
    D3DFORMAT format;
    DWORD flags;
};

// Short names for the usage bits, so that each table row fits on one line.
constexpr DWORD kTex = D3D9_TEST_FORMAT_TEXTURE;
constexpr DWORD kCube = D3D9_TEST_FORMAT_CUBE;
constexpr DWORD kRT = D3D9_TEST_FORMAT_RENDERTARGET;
constexpr DWORD kDepth = D3D9_TEST_FORMAT_DEPTHSTENCIL;
constexpr DWORD kAuto = D3D9_TEST_FORMAT_AUTOGEN;

// Every format the device can store, with the default profile's support.
const FormatSupport kDefaultFormats[] = {
    {D3DFMT_A8R8G8B8, kTex | kCube | kRT | kAuto},
    {D3DFMT_X8R8G8B8, kTex | kCube | kRT | kAuto},
    {D3DFMT_R5G6B5, kTex | kCube | kRT | kAuto},
    {D3DFMT_X1R5G5B5, kTex | kCube | kRT | kAuto},
    {D3DFMT_A1R5G5B5, kTex | kCube | kAuto},
    {D3DFMT_A4R4G4B4, kTex | kCube | kAuto},
    {D3DFMT_R8G8B8, kTex | kCube},
    {D3DFMT_X4R4G4B4, kTex | kCube},
    {D3DFMT_R3G3B2, kTex},
    {D3DFMT_A8, kTex},
    {D3DFMT_A8R3G3B2, kTex},
    {D3DFMT_A2B10G10R10, kTex},
    {D3DFMT_A8B8G8R8, kTex},
    {D3DFMT_X8B8G8R8, kTex},
    {D3DFMT_A2R10G10B10, kTex},
    {D3DFMT_A16B16G16R16, kTex},
    {D3DFMT_P8, 0},
    {D3DFMT_L8, kTex | kCube},
    {D3DFMT_A8L8, kTex | kCube},
    {D3DFMT_A4L4, kTex},
    {D3DFMT_V8U8, kTex},
    {D3DFMT_L6V5U5, kTex},
    {D3DFMT_X8L8V8U8, kTex},
    {D3DFMT_Q8W8V8U8, kTex},
    {D3DFMT_L16, kTex},
    {D3DFMT_CxV8U8, kTex},
    {D3DFMT_DXT1, kTex | kCube},
    {D3DFMT_DXT2, kTex | kCube},
    {D3DFMT_DXT3, kTex | kCube},
    {D3DFMT_DXT4, kTex | kCube},
    {D3DFMT_DXT5, kTex | kCube},
    {D3DFMT_D16_LOCKABLE, kDepth},
    {D3DFMT_D32, kDepth},
    {D3DFMT_D15S1, kDepth},
    {D3DFMT_D24S8, kDepth},
    {D3DFMT_D24X8, kDepth},
    {D3DFMT_D24X4S4, kDepth},
    {D3DFMT_D16, kDepth},
};
// The row count. gFormats has exactly this many rows, so applyDefaultProfile can copy the whole
// table over it with one memcpy.
constexpr size_t kFormatCount = sizeof kDefaultFormats / sizeof kDefaultFormats[0];

struct ModeSize {
    UINT width, height;
};
// The display modes are every size at every rate: six sizes times two rates gives 12 modes for
// each format that has modes.
const ModeSize kModeSizes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1600, 1200}};
const UINT kModeRates[] = {60, 75};

// Module state: the adapter as the current profile and the tests made it.
AdapterConfig gConfig;
// The working copy of kDefaultFormats that setFormatSupport edits and applyDefaultProfile
// restores.
FormatSupport gFormats[kFormatCount];
// This stays false until the first applyDefaultProfile. Every public accessor goes through
// ensureInitialised, so the module needs no explicit setup call.
bool gInitialised = false;

void fillDefaultCaps(D3DCAPS9 &c)
{
    // Zeroing first means every cap not set below reports nothing, including the vertex shader
    // fields when no runner exists.
    std::memset(&c, 0, sizeof c);
    c.DeviceType = D3DDEVTYPE_HAL;
    c.AdapterOrdinal = 0;
    // What the device does, and nothing it does not: no scan-line reads,
    // gamma ramps or hardware cursors (the interface has no such calls).
    c.Caps = 0;
    c.Caps2 = D3DCAPS2_CANAUTOGENMIPMAP | D3DCAPS2_DYNAMICTEXTURES;
    c.Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD | D3DCAPS3_COPY_TO_VIDMEM | D3DCAPS3_COPY_TO_SYSTEMMEM;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    c.CursorCaps = 0;
    c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
                D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION |
                D3DDEVCAPS_PUREDEVICE;
    c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                          D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_TSSARGTEMP | D3DPMISCCAPS_BLENDOP;
    c.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG |
                   D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_MIPMAPLODBIAS |
                   D3DPRASTERCAPS_COLORPERSPECTIVE;
    c.ZCmpCaps = 0xFF;
    // Every factor; the two "both" factors only as a source.
    c.SrcBlendCaps = 0x7FF | D3DPBLENDCAPS_BOTHSRCALPHA | D3DPBLENDCAPS_BOTHINVSRCALPHA | D3DPBLENDCAPS_BLENDFACTOR;
    c.DestBlendCaps = 0x7FF | D3DPBLENDCAPS_BLENDFACTOR;
    c.AlphaCmpCaps = 0xFF;
    c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND |
                  D3DPSHADECAPS_FOGGOURAUD;
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_CUBEMAP |
                    D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_PROJECTED;
    c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
                          D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                          D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    c.CubeTextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                              D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                           D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
    c.LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG;
    // Textures go up to 2048 on a side with an aspect ratio up to 2048, so even a 2048x1 texture
    // is within the limits.
    c.MaxTextureWidth = 2048;
    c.MaxTextureHeight = 2048;
    c.MaxTextureRepeat = 8192;
    c.MaxTextureAspectRatio = 2048;
    c.MaxAnisotropy = 16;
    c.MaxVertexW = 1e10f;
    // The guard band spans the signed 16-bit range on both axes.
    c.GuardBandLeft = -32768.0f;
    c.GuardBandTop = -32768.0f;
    c.GuardBandRight = 32767.0f;
    c.GuardBandBottom = 32767.0f;
    c.StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCRSAT |
                    D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
    c.FVFCaps = 8 | D3DFVFCAPS_PSIZE;
    // Every operation but premodulation and bump mapping.
    c.TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                      D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD |
                      D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_SUBTRACT |
                      D3DTEXOPCAPS_ADDSMOOTH | D3DTEXOPCAPS_BLENDDIFFUSEALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHA |
                      D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHAPM |
                      D3DTEXOPCAPS_BLENDCURRENTALPHA | D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR |
                      D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA | D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR |
                      D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA | D3DTEXOPCAPS_DOTPRODUCT3 |
                      D3DTEXOPCAPS_MULTIPLYADD | D3DTEXOPCAPS_LERP;
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                             D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    c.MaxActiveLights = 8;
    c.MaxUserClipPlanes = 6;
    c.MaxPointSize = 64.0f;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    c.MaxStreams = 4;
    c.MaxStreamStride = 508;
    // Vertex shaders 2.0 when an interpreter runs them; without one the
    // engine takes its fixed-function paths. No pixel shaders.
    if (vertexShaderRunner()) {
        c.VertexShaderVersion = D3DVS_VERSION(2, 0);
        c.MaxVertexShaderConst = 256;
        c.VS20Caps.NumTemps = D3DVS20_MIN_NUMTEMPS;
        c.VS20Caps.StaticFlowControlDepth = D3DVS20_MIN_STATICFLOWCONTROLDEPTH;
    }
    // Pixel shaders stay absent whether or not a vertex shader runner exists.
    c.PixelShaderVersion = 0;
    c.PixelShader1xMaxValue = 0.0f;
    c.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_VERTEXELEMENTSCANSHARESTREAMOFFSET |
                 D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    c.MasterAdapterOrdinal = 0;
    c.AdapterOrdinalInGroup = 0;
    c.NumberOfAdaptersInGroup = 1;
    c.DeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N |
                  D3DDTCAPS_USHORT2N | D3DDTCAPS_USHORT4N | D3DDTCAPS_UDEC3 | D3DDTCAPS_DEC3N |
                  D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4;
    // Only one render target at a time, matching the single kRT row usage.
    c.NumSimultaneousRTs = 1;
    c.StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                              D3DPTFILTERCAPS_MAGFLINEAR;
}

void fillIdentifier(D3DADAPTER_IDENTIFIER9 &id)
{
    std::memset(&id, 0, sizeof id);
    // Using snprintf with the field's own size truncates and terminates any text too long for the
    // fixed array.
    std::snprintf(id.Driver, sizeof id.Driver, "%s", "swd3d9");
    std::snprintf(id.Description, sizeof id.Description, "%s", "PiloTumbo software Direct3D 9 device");
    std::snprintf(id.DeviceName, sizeof id.DeviceName, "%s", "\\\\.\\DISPLAY1");
    // DriverVersion packs four 16-bit parts, two in each 32-bit half: here 6, 14, 10 and 1, read
    // from high to low.
    id.DriverVersion.u.HighPart = (6 << 16) | 14;
    id.DriverVersion.u.LowPart = (10 << 16) | 1;
    id.VendorId = 0;
    id.DeviceId = 0;
    id.WHQLLevel = 0;
}

void ensureInitialised()
{
    // Lazy setup: the first format lookup or adapterConfig call applies the default profile.
    if (!gInitialised) applyDefaultProfile();
}

FormatSupport *findFormat(D3DFORMAT format)
{
    ensureInitialised();
    // A linear search over the table. A format that is not listed gives nullptr.
    for (FormatSupport &f : gFormats)
        if (f.format == format) return &f;
    return nullptr;
}

}  // namespace

// Resets everything a test may have changed: caps, identifier, desktop mode, multisample table,
// switches and the format table. Calling it again mid-run discards earlier setFormatSupport edits
// and any changes made through adapterConfig.
void applyDefaultProfile()
{
    fillDefaultCaps(gConfig.caps);
    fillIdentifier(gConfig.identifier);
    // This desktop mode is also one of the listed modes: for X8R8G8B8 it is index 8, size 4
    // (1280x1024) at rate 0 (60 Hz).
    gConfig.desktop = {1280, 1024, 60, D3DFMT_X8R8G8B8};
    gConfig.depthStencilMatch = true;
    std::memset(gConfig.multiSampleQuality, 0, sizeof gConfig.multiSampleQuality);
    // Only D3DMULTISAMPLE_NONE reports a quality level (one). Every other multisample type stays
    // at zero levels.
    gConfig.multiSampleQuality[D3DMULTISAMPLE_NONE] = 1;
    // 256 shifted left by 20 bytes is 256 MiB.
    gConfig.videoMemory = 256ull << 20;
    gConfig.validate = D3D9_TEST_VALIDATE_DEVICE;
    gConfig.strictReset = true;
    gConfig.scrambleDiscard = false;
    std::memcpy(gFormats, kDefaultFormats, sizeof gFormats);

    gInitialised = true;
}

AdapterConfig &adapterConfig()
{
    ensureInitialised();
    return gConfig;
}

DWORD formatSupport(D3DFORMAT format)
{
    FormatSupport *f = findFormat(format);
    // An unlisted format reports 0, exactly like a listed format that has no usage bits.
    return f ? f->flags : 0;
}

void setFormatSupport(D3DFORMAT format, DWORD flags)
{
    // Only rows already in the table can change. Flags for an unlisted format are dropped, so this
    // call can never add a format.
    if (FormatSupport *f = findFormat(format)) f->flags = flags;
}

UINT displayModeCount(D3DFORMAT format)
{
    // Only these two formats have modes. Any other format reports a count of 0, which also makes
    // displayMode refuse every index for it.
    if (format != D3DFMT_X8R8G8B8 && format != D3DFMT_R5G6B5) return 0;
    return (UINT)(sizeof kModeSizes / sizeof kModeSizes[0] * (sizeof kModeRates / sizeof kModeRates[0]));
}

bool displayMode(D3DFORMAT format, UINT index, D3DDISPLAYMODE *mode)
{
    // The index splits into a size and a rate, with the rate varying fastest. For example, index 5
    // gives size 5 / 2 = 2 (1024x768) and rate 5 % 2 = 1 (75 Hz).
    if (index >= displayModeCount(format)) return false;
    const UINT rates = sizeof kModeRates / sizeof kModeRates[0];
    mode->Width = kModeSizes[index / rates].width;
    mode->Height = kModeSizes[index / rates].height;
    mode->RefreshRate = kModeRates[index % rates];
    // The mode reports back the format that was asked for, so both mode formats list the same
    // sizes and rates.
    mode->Format = format;
    return true;
}

}  // namespace sw
