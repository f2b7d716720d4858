// d3d9error.h - the Direct3D 9 driver's result check: a failed device call is
// reported on the debug channel as ERROR, with the call's text in the place of
// the function name and the Direct3D error's message.
#ifndef D3D9ERROR_H
#define D3D9ERROR_H

#include "driver/d3d9/d3d9types.h"

HRESULT _geD3D9CheckError(HRESULT result, const GeChar *callText, const GeChar *file, GeInt32 line);

// Passes a device call's result through the check with the text naming the call.
#define GED3D9CHECK(call, callText) _geD3D9CheckError((call), (callText), __FILE__, __LINE__)

#endif
