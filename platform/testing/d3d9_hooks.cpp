// d3d9_hooks.cpp - the tests' side of the software Direct3D 9 device: the
// call log and failure injection through the device's call hook, device
// loss, the adapter's answers, and read-back of presented frames.
#include <cstring>
#include <string>
#include <vector>

#include "d3d9/call_hooks.h"
#include "d3d9/device.h"
#include "d3d9/present.h"
#include "platform/testing_d3d9.h"

namespace {

// One armed failure: skip counts the matching calls still to let through, and times counts the
// failures left (negative means endless).
struct ArmedFailure {
    std::string method;
    HRESULT result;
    int skip;
    int times; // < 0: forever
};

bool logOn = false;
std::vector<std::string> callLog;
std::vector<ArmedFailure> failures;

// Declared ahead because UpdateHook takes CallHook's address before its definition.
HRESULT CallHook(const char *method, const char *arguments);

// The hook is on only while it has something to do.
void UpdateHook() { sw::gCallHook = logOn || !failures.empty() ? CallHook : nullptr; }

// Logs first, so a call that is then failed still shows in the log. Entries are checked in arming
// order, and the first matching entry with no skip left decides the result.
HRESULT CallHook(const char *method, const char *arguments)
{
    if (logOn) callLog.push_back(std::string(method) + "(" + arguments + ")");
    for (size_t i = 0; i < failures.size(); ++i) {
        ArmedFailure &f = failures[i];
        if (f.method != method) continue;
        // A skipping entry does not stop the scan. For example, with A (skip 1) and B (skip 0)
        // both on "Present", the first call decrements A's skip and B fails it. The second call is
        // failed by A.
        if (f.skip > 0) {
            --f.skip;
            continue;
        }
        // Copied before the erase below destroys f.
        HRESULT result = f.result;
        // An entry is removed when its count reaches zero, which may switch the hook off. Entries
        // with a negative count stay forever.
        if (f.times > 0 && --f.times == 0) {
            failures.erase(failures.begin() + (long)i);
            UpdateHook();
        }
        return result;
    }
    // D3D_OK lets the device carry out the call.
    return D3D_OK;
}

}  // namespace

void D3D9TestReset(void)
{
    // Also clears any profile set earlier, since the default profile is applied.
    sw::applyDefaultProfile();
    logOn = false;
    callLog.clear();
    failures.clear();
    UpdateHook();
    sw::resetPresentedFrames();
}

// --- capability profiles -------------------------------------------------------

void D3D9TestSetProfile(D3D9TestProfile profile)
{
    // Applying the default first means profiles never stack: each one differs from the default
    // only in the fields changed below.
    sw::applyDefaultProfile();
    sw::AdapterConfig &config = sw::adapterConfig();
    switch (profile) {
    case D3D9_TEST_PROFILE_DEFAULT: break;
    case D3D9_TEST_PROFILE_NO_HWTL:
        // The pure-device bit goes too, since a pure device needs hardware transform and lighting.
        config.caps.DevCaps &= ~(DWORD)(D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE);
        break;
    case D3D9_TEST_PROFILE_DESKTOP16: config.desktop.Format = D3DFMT_R5G6B5; break;
    case D3D9_TEST_PROFILE_PS11:
        config.caps.PixelShaderVersion = D3DPS_VERSION(1, 1);
        config.caps.PixelShader1xMaxValue = 1.0f;
        break;
    case D3D9_TEST_PROFILE_NO_DXT:
        // Zero flags mark each DXT format as unsupported.
        for (D3DFORMAT dxt : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5})
            sw::setFormatSupport(dxt, 0);
        break;
    }
}

D3DCAPS9 *D3D9TestCaps(void) { return &sw::adapterConfig().caps; }

D3DADAPTER_IDENTIFIER9 *D3D9TestAdapterIdentifier(void) { return &sw::adapterConfig().identifier; }

void D3D9TestSetFormatSupport(D3DFORMAT format, DWORD flags) { sw::setFormatSupport(format, flags); }

void D3D9TestSetDepthStencilMatch(BOOL match) { sw::adapterConfig().depthStencilMatch = match != FALSE; }

void D3D9TestSetMultiSample(D3DMULTISAMPLE_TYPE type, DWORD qualityLevels)
{
    // Casting to unsigned turns a negative type into a huge value, so only types 0 to 16 are
    // stored; any other type is ignored.
    if ((unsigned)type <= 16) sw::adapterConfig().multiSampleQuality[type] = qualityLevels;
}

void D3D9TestSetDisplayMode(UINT width, UINT height, UINT refreshRate, D3DFORMAT format)
{
    sw::adapterConfig().desktop = {width, height, refreshRate, format};
}

void D3D9TestSetVideoMemory(ULONGLONG bytes) { sw::adapterConfig().videoMemory = bytes; }

void D3D9TestSetValidate(D3D9TestValidate answer) { sw::adapterConfig().validate = answer; }

void D3D9TestSetStrictReset(BOOL strict) { sw::adapterConfig().strictReset = strict != FALSE; }

void D3D9TestSetScrambleDiscard(BOOL scramble) { sw::adapterConfig().scrambleDiscard = scramble != FALSE; }

// --- failures ------------------------------------------------------------------

void D3D9TestFailCall(const char *method, HRESULT result, int skip, int times)
{
    // A NULL name or a zero count arms nothing, and a negative skip is treated as 0.
    if (!method || times == 0) return;
    // Appended, so earlier armings of the same name are checked first by CallHook.
    failures.push_back({method, result, skip > 0 ? skip : 0, times});
    UpdateHook();
}

void D3D9TestLoseDevice(IDirect3DDevice9 *device)
{
    // device must be a sw::Device, because of the static_cast. NULL is ignored.
    if (device) static_cast<sw::Device *>(device)->loss = sw::DeviceLoss::Lost;
}

void D3D9TestRestoreDevice(IDirect3DDevice9 *device)
{
    sw::Device *d = static_cast<sw::Device *>(device);
    // Only a lost device moves to NotReset. A device that is not lost, or already NotReset, is
    // unchanged.
    if (d && d->loss == sw::DeviceLoss::Lost) d->loss = sw::DeviceLoss::NotReset;
}

// --- call log --------------------------------------------------------------------

void D3D9TestLogEnable(BOOL on)
{
    logOn = on != FALSE;
    // The hook stays installed while failures are armed, even with the log off.
    UpdateHook();
}

// Leaves logging on or off as it was.
void D3D9TestLogClear(void) { callLog.clear(); }

UINT D3D9TestLogCount(void) { return (UINT)callLog.size(); }

const char *D3D9TestLogLine(UINT index) { return index < callLog.size() ? callLog[index].c_str() : nullptr; }

int D3D9TestLogFind(const char *prefix, UINT from)
{
    // prefix must not be NULL. An empty prefix matches the first line at or after from.
    size_t n = std::strlen(prefix);
    for (size_t i = from; i < callLog.size(); ++i)
        if (callLog[i].compare(0, n, prefix) == 0) return (int)i;
    return -1;
}

// --- presented frames --------------------------------------------------------------

UINT D3D9TestPresentCount(void) { return sw::presentCount(); }

BOOL D3D9TestGetLastFrame(HWND window, UINT *width, UINT *height, DWORD *pixels, UINT maxPixels)
{
    return sw::readLastFrame(window, width, height, pixels, maxPixels) ? TRUE : FALSE;
}
