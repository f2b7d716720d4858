// call_hooks.cpp - the test hook of the software Direct3D 9 device: null in
// the product, set by the testing library while it logs calls or has
// failures armed.
#include "call_hooks.h"

#include <cstdarg>
#include <cstdio>

namespace sw {

CallHook gCallHook = nullptr;

HRESULT callHookSlow(const char *method, const char *format, ...)
{
    char arguments[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(arguments, sizeof arguments, format, ap);
    va_end(ap);
    CallHook hook = gCallHook;
    return hook ? hook(method, arguments) : D3D_OK;
}

}  // namespace sw
