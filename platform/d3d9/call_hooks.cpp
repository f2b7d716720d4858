// call_hooks.cpp - the call log and failure injection of the software
// Direct3D 9 device.
#include "call_hooks.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing_d3d9.h"

namespace sw {

bool gCallHooksActive = false;

namespace {

struct ArmedFailure {
    std::string method;
    HRESULT result;
    int skip;
    int times;   // < 0: forever
};

// Module state.
bool gLogOn = false;
std::vector<std::string> gLog;
std::vector<ArmedFailure> gFailures;

void updateActive() { gCallHooksActive = gLogOn || !gFailures.empty(); }

}  // namespace

HRESULT callHookSlow(const char *method, const char *format, ...)
{
    if (gLogOn) {
        char args[512];
        va_list ap;
        va_start(ap, format);
        std::vsnprintf(args, sizeof args, format, ap);
        va_end(ap);
        gLog.push_back(std::string(method) + "(" + args + ")");
    }
    for (size_t i = 0; i < gFailures.size(); ++i) {
        ArmedFailure &f = gFailures[i];
        if (f.method != method) continue;
        if (f.skip > 0) {
            --f.skip;
            continue;
        }
        HRESULT result = f.result;
        if (f.times > 0 && --f.times == 0) {
            gFailures.erase(gFailures.begin() + (long)i);
            updateActive();
        }
        return result;
    }
    return D3D_OK;
}

void resetCallHooks()
{
    gLogOn = false;
    gLog.clear();
    gFailures.clear();
    updateActive();
}

}  // namespace sw

void D3D9TestFailCall(const char *method, HRESULT result, int skip, int times)
{
    if (!method || times == 0) return;
    sw::gFailures.push_back({method, result, skip > 0 ? skip : 0, times});
    sw::updateActive();
}

void D3D9TestLogEnable(BOOL on)
{
    sw::gLogOn = on != FALSE;
    sw::updateActive();
}

void D3D9TestLogClear(void) { sw::gLog.clear(); }

UINT D3D9TestLogCount(void) { return (UINT)sw::gLog.size(); }

const char *D3D9TestLogLine(UINT index) { return index < sw::gLog.size() ? sw::gLog[index].c_str() : nullptr; }

int D3D9TestLogFind(const char *prefix, UINT from)
{
    size_t n = std::strlen(prefix);
    for (size_t i = from; i < sw::gLog.size(); ++i)
        if (sw::gLog[i].compare(0, n, prefix) == 0) return (int)i;
    return -1;
}
