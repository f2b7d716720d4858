// d3d9report.cpp - what the driver tells an installed debug handler about the
// machine when it opens and about the device it creates at start. Each text
// goes to the handler directly, as a MESSAGE without the source-file prefix.
#include "driver/d3d9/d3d9device.h"

#include "plcore/gecpu.h"
#include "platform/win32.h"

#include <cstdarg>
#include <cstdio>

namespace
{
// Each reported line is formatted into this many characters; snprintf and vsnprintf cut longer
// text to fit, including the terminator.
constexpr size_t REPORTBUFFERSIZE = 1024;
const GeChar *const DashLine = "------------------------------------------------------------------------------";

// Heap buffer that SendFormatted reuses for every device line, so each text is overwritten by the
// next call.
struct ReportBuffer
{
    GeChar *text;
};

void Send(const GeChar *text);
void SendFormatted(ReportBuffer *buffer, const GeChar *format, ...) __attribute__((format(printf, 2, 3)));
const GeChar *Availability(BOOL available);
} // namespace

// Formats each machine line into a stack buffer and sends it at once. The instruction-set flags
// come from the driver state rather than from a fresh query.
void D3D9ReportMachine(void)
{
    GeD3D9DriverState *drv = &_geD3D9Driver;
    GeChar text[REPORTBUFFERSIZE];
    // Starts empty, so the OS line carries an empty name if the call writes nothing.
    GeChar windowsVersion[256] = "";
    _geCPUGetWindowsVersion(windowsVersion);
    snprintf(text, sizeof(text), "\nOS Info: %s", windowsVersion);
    Send(text);
    Send(DashLine);
    MEMORYSTATUS memory = {};
    GlobalMemoryStatus(&memory);
    // Bytes are shifted down to whole megabytes, then 1 is added and the low bit is cleared, which
    // rounds up to an even count: 2047 gives 2048, and 2048 gives 2049, which clears to 2048.
    const unsigned long long megabytes = (((unsigned long long)memory.dwTotalPhys >> 20) + 1) & ~1ULL;
    snprintf(text, sizeof(text), "   RAM:    %d MB", (int)megabytes);
    Send(text);
    GeChar cpuName[geCPUNAMEBUFFERSIZE] = "";
    _geCPUGetCPUName(cpuName);
    snprintf(text, sizeof(text), "\nCPU Info: %s", cpuName);
    Send(text);
    Send(DashLine);
    snprintf(text, sizeof(text), "   MMX:    %s", Availability(drv->haveMMX));
    Send(text);
    snprintf(text, sizeof(text), "   SSE:    %s", Availability(drv->haveSSE));
    Send(text);
    snprintf(text, sizeof(text), "   SSE2:   %s", Availability(drv->haveSSE2));
    Send(text);
    snprintf(text, sizeof(text), "   3DNow!: %s\n", Availability(drv->have3DNow));
    Send(text);
}

// Reports the adapter, the presentation settings and most of the device caps, one line per value.
// The buffer is taken from the heap and freed at the end; if the allocation fails, nothing is
// reported.
void D3D9ReportDevice(const D3DADAPTER_IDENTIFIER9 *identifier)
{
    const GeD3D9DriverState *drv = &_geD3D9Driver;
    const D3DPRESENT_PARAMETERS *present = &drv->present;
    const D3DCAPS9 *caps = &_GeD3D9DeviceCaps;
    ReportBuffer buffer = {(GeChar *)GeMalloc(REPORTBUFFERSIZE, geMEMHINTTEMPORARY | 0x411)};
    if (buffer.text == NULL)
    {
        return;
    }
    SendFormatted(&buffer, "\nD3D9 Device Selected Info: %s", identifier->Description);
    Send(DashLine);
    SendFormatted(&buffer, "   VendorID: 0x%08X", (unsigned)identifier->VendorId);
    SendFormatted(&buffer, "   DeviceID: 0x%08X", (unsigned)identifier->DeviceId);
    // A driver version is four 16-bit parts, two in each 32-bit half; high 0x0006000E with low
    // 0x000A1234 prints 6.14.10.4660.
    const GeUInt32 high = (GeUInt32)identifier->DriverVersion.u.HighPart;
    const GeUInt32 low = identifier->DriverVersion.u.LowPart;
    SendFormatted(&buffer, "   Driver version: %u.%u.%u.%u", high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF);
    SendFormatted(&buffer, "   Windowed: %u", (unsigned)present->Windowed);
    SendFormatted(&buffer, "   Resolution: %ux%ux%u %uHz", drv->currentMode.width, drv->currentMode.height,
                  D3D9FindDepth(drv->currentMode.format), (unsigned)present->FullScreen_RefreshRateInHz);
    SendFormatted(&buffer, "   MultiSample Levels: %u", (unsigned)present->MultiSampleType);
    SendFormatted(&buffer, "   MultiSample Quality: %u", (unsigned)present->MultiSampleQuality);
    SendFormatted(&buffer, "   BackBuffer format: %u (%u bits)", (unsigned)present->BackBufferFormat,
                  drv->currentMode.depth);
    SendFormatted(&buffer, "   ZBuffer format: %u (%u bits)", (unsigned)present->AutoDepthStencilFormat,
                  drv->zDepth);
    // Each of these is a single DevCaps bit shifted down to 0 or 1: bit 16 for the first line and
    // bit 20 for the second.
    SendFormatted(&buffer, "   Hardware T&L: %u", (unsigned)((caps->DevCaps >> 16) & 1));
    SendFormatted(&buffer, "   Pure Device: %u", (unsigned)((caps->DevCaps >> 20) & 1));

// Each macro stringizes the field name as the label and prints the caps field as unsigned decimal
// (U), as a double with %f (F) or as unsigned hex (X).
#define GED3D9REPORTU(field) SendFormatted(&buffer, "   " #field ": %u", (unsigned)caps->field)
#define GED3D9REPORTF(field) SendFormatted(&buffer, "   " #field ": %f", (double)caps->field)
#define GED3D9REPORTX(field) SendFormatted(&buffer, "   " #field ": %X", (unsigned)caps->field)
    GED3D9REPORTU(DeviceType);
    GED3D9REPORTU(AdapterOrdinal);
    GED3D9REPORTX(Caps);
    GED3D9REPORTX(Caps2);
    GED3D9REPORTX(Caps3);
    GED3D9REPORTX(PresentationIntervals);
    GED3D9REPORTX(CursorCaps);
    GED3D9REPORTX(DevCaps);
    GED3D9REPORTX(PrimitiveMiscCaps);
    GED3D9REPORTX(RasterCaps);
    GED3D9REPORTX(ZCmpCaps);
    GED3D9REPORTX(SrcBlendCaps);
    GED3D9REPORTX(DestBlendCaps);
    GED3D9REPORTX(AlphaCmpCaps);
    GED3D9REPORTX(ShadeCaps);
    GED3D9REPORTX(TextureCaps);
    GED3D9REPORTX(TextureFilterCaps);
    GED3D9REPORTX(CubeTextureFilterCaps);
    GED3D9REPORTX(VolumeTextureFilterCaps);
    GED3D9REPORTX(TextureAddressCaps);
    GED3D9REPORTX(VolumeTextureAddressCaps);
    GED3D9REPORTX(LineCaps);
    GED3D9REPORTU(MaxTextureWidth);
    GED3D9REPORTU(MaxTextureHeight);
    GED3D9REPORTU(MaxVolumeExtent);
    GED3D9REPORTU(MaxTextureRepeat);
    GED3D9REPORTU(MaxTextureAspectRatio);
    GED3D9REPORTU(MaxAnisotropy);
    GED3D9REPORTF(MaxVertexW);
    GED3D9REPORTF(GuardBandLeft);
    GED3D9REPORTF(GuardBandTop);
    GED3D9REPORTF(GuardBandRight);
    GED3D9REPORTF(GuardBandBottom);
    GED3D9REPORTF(ExtentsAdjust);
    GED3D9REPORTX(StencilCaps);
    GED3D9REPORTX(FVFCaps);
    GED3D9REPORTX(TextureOpCaps);
    GED3D9REPORTU(MaxTextureBlendStages);
    GED3D9REPORTU(MaxSimultaneousTextures);
    GED3D9REPORTX(VertexProcessingCaps);
    GED3D9REPORTU(MaxActiveLights);
    GED3D9REPORTU(MaxUserClipPlanes);
    GED3D9REPORTU(MaxVertexBlendMatrices);
    GED3D9REPORTU(MaxVertexBlendMatrixIndex);
    GED3D9REPORTF(MaxPointSize);
    GED3D9REPORTU(MaxPrimitiveCount);
    GED3D9REPORTU(MaxVertexIndex);
    GED3D9REPORTU(MaxStreams);
    GED3D9REPORTU(MaxStreamStride);
    GED3D9REPORTX(VertexShaderVersion);
    GED3D9REPORTU(MaxVertexShaderConst);
    GED3D9REPORTX(PixelShaderVersion);
    GED3D9REPORTF(PixelShader1xMaxValue);
    GED3D9REPORTX(DevCaps2);
    GED3D9REPORTF(MaxNpatchTessellationLevel);
    GED3D9REPORTU(MasterAdapterOrdinal);
    GED3D9REPORTU(AdapterOrdinalInGroup);
    GED3D9REPORTU(NumberOfAdaptersInGroup);
    GED3D9REPORTX(DeclTypes);
    GED3D9REPORTU(NumSimultaneousRTs);
    GED3D9REPORTX(StretchRectFilterCaps);
    // These two fields are structures, so only their Caps member is printed.
    SendFormatted(&buffer, "   VS20Caps: %X", (unsigned)caps->VS20Caps.Caps);
    SendFormatted(&buffer, "   PS20Caps: %X", (unsigned)caps->PS20Caps.Caps);
    GED3D9REPORTX(VertexTextureFilterCaps);
    GED3D9REPORTU(MaxVShaderInstructionsExecuted);
    GED3D9REPORTU(MaxPShaderInstructionsExecuted);
    GED3D9REPORTU(MaxVertexShader30InstructionSlots);
    GED3D9REPORTU(MaxPixelShader30InstructionSlots);
#undef GED3D9REPORTU
#undef GED3D9REPORTF
#undef GED3D9REPORTX
    // A closing blank line ends the report before the buffer is freed.
    Send("\n");
    GeFree(buffer.text);
}

namespace
{
// The handler is read on every call; with none installed, the text is dropped.
void Send(const GeChar *text)
{
    GeDebugHandler handler = GESRCGLOBAL(debugHandler);
    if (handler != NULL)
    {
        handler(geDEBUGMESSAGETYPEMESSAGE, text);
    }
}

// format must match the arguments, which the printf attribute lets the compiler check. The text is
// formatted into the shared buffer and sent at once.
void SendFormatted(ReportBuffer *buffer, const GeChar *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(buffer->text, REPORTBUFFERSIZE, format, args);
    va_end(args);
    Send(buffer->text);
}

const GeChar *Availability(BOOL available)
{
    return available ? "Available" : "Not available";
}
} // namespace
