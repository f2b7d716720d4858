// d3d9error.cpp - the Direct3D 9 driver's result check (see d3d9error.h).
#include "driver/d3d9/d3d9error.h"

namespace
{
// One Direct3D result code and the message reported for it.
struct D3D9ErrorText
{
    HRESULT code;
    const GeChar *message;
};

// Searched from the top; the first entry whose code equals the result gives the message. A code
// missing here gets the default message below.
const D3D9ErrorText ErrorTexts[] = {
    {D3DERR_CONFLICTINGRENDERSTATE, "The currently set render states cannot be used together."},
    {D3DERR_UNSUPPORTEDCOLORARG,
     "The device does not support a specified texture-blending argument for color values."},
    {D3DERR_OUTOFVIDEOMEMORY, "Direct3D does not have enough display memory to perform the operation."},
    {E_FAIL, "An undetermined error occurred inside the Direct3D subsystem."},
    {E_OUTOFMEMORY, "Direct3D could not allocate sufficient memory to complete the call."},
    {E_INVALIDARG, "An invalid parameter was passed to the returning function."},
    {D3DERR_WRONGTEXTUREFORMAT, "The pixel format of the texture surface is not valid."},
    {D3DERR_UNSUPPORTEDCOLOROPERATION,
     "The device does not support a specified texture-blending operation for color values."},
    {D3DERR_UNSUPPORTEDALPHAOPERATION,
     "The device does not support a specified texture-blending operation for the alpha channel."},
    {D3DERR_UNSUPPORTEDALPHAARG,
     "The device does not support a specified texture-blending argument for the alpha channel."},
    {D3DERR_TOOMANYOPERATIONS,
     "The application is requesting more texture-filtering operations than the device supports."},
    {D3DERR_CONFLICTINGTEXTUREFILTER, "The current texture filters cannot be used together."},
    {D3DERR_UNSUPPORTEDFACTORVALUE, "The device does not support the specified texture factor value."},
    {D3DERR_UNSUPPORTEDTEXTUREFILTER, "The device does not support the specified texture filter."},
    {D3DERR_CONFLICTINGTEXTUREPALETTE,
     "The current textures cannot be used simultaneously. This generally occurs when a multitexture device "
     "requires that all palletized textures simultaneously enabled also share the same palette."},
    {D3DERR_DRIVERINTERNALERROR, "Internal driver error."},
    {D3DERR_NOTFOUND, "The requested item was not found."},
    {D3DERR_MOREDATA, "There is more data available than the specified buffer size can hold."},
    {D3DERR_DEVICELOST, "The device is lost and cannot be restored at the current time, so rendering is not possible."},
    {D3DERR_DEVICENOTRESET, "The device cannot be reset."},
    {D3DERR_NOTAVAILABLE, "This device does not support the queried technique."},
    {D3DERR_INVALIDDEVICE, "The requested device type is not valid."},
    {D3DERR_INVALIDCALL, "The method call is invalid. For example, a method's parameter may have an invalid value."},
};
} // namespace

// A successful result passes through with no report. A failed one is looked up in the table and
// reported as an error with the caller's file, line and call text. The same result is returned
// either way, so the caller can still test it with FAILED or SUCCEEDED.
HRESULT _geD3D9CheckError(HRESULT result, const GeChar *callText, const GeChar *file, GeInt32 line)
{
    if (SUCCEEDED(result))
    {
        return result;
    }
    // Used when the code is not in the table.
    const GeChar *message = "Unknow error.";
    for (const D3D9ErrorText &entry : ErrorTexts)
    {
        if (entry.code == result)
        {
            message = entry.message;
            break;
        }
    }
    // The call text stands where the report would name a function.
    _geDebugReport(geDEBUGMESSAGETYPEERROR, file, line, callText, message);
    return result;
}
