// call_hooks.h - what every call into the software Direct3D 9 device passes
// first: the test hook, through which the testing library logs the calls
// and makes chosen ones fail. The product leaves it null, and the check is
// one test of a pointer.
#ifndef PLATFORM_D3D9_CALL_HOOKS_H
#define PLATFORM_D3D9_CALL_HOOKS_H

#include "platform/d3d9.h"

namespace sw {

// Takes a call (its method and its arguments as the log writes them) and
// returns the failure armed for it, or D3D_OK to go on.
typedef HRESULT (*CallHook)(const char *method, const char *arguments);
extern CallHook gCallHook;

HRESULT callHookSlow(const char *method, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The hook's answer for the call (arguments printf style), D3D_OK without it.
#define SW_CALL(method, ...) (::sw::gCallHook ? ::sw::callHookSlow(method, __VA_ARGS__) : D3D_OK)

#define SW_CALL0(method) (::sw::gCallHook ? ::sw::callHookSlow(method, "%s", "") : D3D_OK)

// How an interface argument appears in the log.
inline const char *logObject(const void *p) { return p ? "obj" : "NULL"; }

}  // namespace sw

#endif
