// call_hooks.h - what every call into the software Direct3D 9 device passes
// first: the test call log and failure injection (testing_d3d9.h). With
// neither in use the check is one test of a flag.
#ifndef PLATFORM_D3D9_CALL_HOOKS_H
#define PLATFORM_D3D9_CALL_HOOKS_H

#include "platform/d3d9.h"

namespace sw {

extern bool gCallHooksActive;

HRESULT callHookSlow(const char *method, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Logs the call (method and arguments, printf style) when the log is on and
// returns the failure armed for this method, or D3D_OK to go on.
#define SW_CALL(method, ...) \
    (::sw::gCallHooksActive ? ::sw::callHookSlow(method, __VA_ARGS__) : D3D_OK)

#define SW_CALL0(method) (::sw::gCallHooksActive ? ::sw::callHookSlow(method, "%s", "") : D3D_OK)

// How an interface argument appears in the log.
inline const char *logObject(const void *p) { return p ? "obj" : "NULL"; }

void resetCallHooks();

}  // namespace sw

#endif
