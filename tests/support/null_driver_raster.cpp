// null_driver_raster.cpp - the null driver's memory-backed raster slots.
#include "support/null_driver_raster.h"

#include <algorithm>
#include <map>

#include "geraster.h"
#include "getexture.h"

namespace {

struct Storage
{
    std::vector<std::vector<GeUInt8>> levels;
    std::vector<GeUInt8> palette;
};

NullRasterSettings settings;
std::vector<NullRasterCall> calls;
std::map<GeRaster *, Storage> storage;
void *context = nullptr;

void Log(GeInt32 slot, void *out, void *inOut, GeInt32 in)
{
    calls.push_back(NullRasterCall{slot, out, inOut, in});
}

GeInt32 DepthOfFormat(GeInt32 format, GeInt32 type)
{
    if (format & geRASTERFORMATPAL8)
        return 8;
    if (format & geRASTERFORMATPAL4)
        return 4;
    switch (format & geRASTERFORMATPIXELFORMATMASK)
    {
    case geRASTERFORMAT1555:
    case geRASTERFORMAT565:
    case geRASTERFORMAT4444:
    case geRASTERFORMAT16:
    case geRASTERFORMAT555:
        return 16;
    case geRASTERFORMATLUM8:
        return 8;
    case geRASTERFORMAT24:
        return 24;
    default:
        return type == geRASTERTYPEZBUFFER ? 16 : 32;
    }
}

GeInt32 LevelCount(const GeRaster *raster)
{
    if (!(raster->cFormat & (geRASTERFORMATMIPMAP >> 8)))
        return 1;
    GeInt32 count = 1;
    for (GeInt32 size = std::max(raster->width, raster->height); size > 1; size >>= 1)
        count++;
    return count;
}

GeInt32 LevelSize(GeInt32 size, GeInt32 level)
{
    return std::max(1, size >> level);
}

BOOL Create(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDRASTERCREATE, out, inOut, in);
    GeRaster *raster = (GeRaster *)inOut;
    GeInt32 type = in & geRASTERTYPEMASK;
    if (settings.failCreate || type == 3 || type > geRASTERTYPECAMERATEXTURE)
        return FALSE;
    raster->cType = (GeUInt8)type;
    raster->cFlags = (GeUInt8)(in & 0xF8);
    GeInt32 format = in & geRASTERFORMATMASK;
    if (!(format & geRASTERFORMATPIXELFORMATMASK))
        format |= type == geRASTERTYPEZBUFFER ? geRASTERFORMAT16 : geRASTERFORMAT8888;
    raster->cFormat = (GeUInt8)(format >> 8);
    raster->depth = DepthOfFormat(format, type);
    raster->stride = 0;
    raster->level0Width = raster->width;
    raster->level0Height = raster->height;
    if (raster->cFlags & geRASTERDONTALLOCATE)
        return TRUE;

    Storage &s = storage[raster];
    s.levels.clear();
    for (GeInt32 level = 0; level < LevelCount(raster); level++)
    {
        size_t bytes = (size_t)LevelSize(raster->width, level) *
                       (size_t)LevelSize(raster->height, level) * (size_t)(raster->depth + 7) / 8;
        s.levels.emplace_back(bytes, 0);
    }
    if (format & (geRASTERFORMATPAL8 | geRASTERFORMATPAL4))
        s.palette.assign((format & geRASTERFORMATPAL8 ? 256 : 16) * 4, 0);
    return TRUE;
}

BOOL Destroy(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDRASTERDESTROY, out, inOut, in);
    storage.erase((GeRaster *)inOut);
    return TRUE;
}

BOOL SubRaster(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDRASTERSUBRASTER, out, inOut, in);
    if (settings.failSubRaster)
        return FALSE;
    GeRaster *sub = (GeRaster *)out;
    const GeRaster *raster = (const GeRaster *)inOut;
    sub->depth = raster->depth;
    sub->cType = raster->cType;
    sub->cFormat = raster->cFormat;
    return TRUE;
}

BOOL Lock(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDRASTERLOCK, out, inOut, in);
    GeRaster *raster = (GeRaster *)inOut;
    GeInt32 level = (in >> 8) & 0xFF;
    auto it = storage.find(raster->parent);
    if (settings.failLock || it == storage.end() || level >= (GeInt32)it->second.levels.size())
        return FALSE;
    raster->level0Width = raster->width;
    raster->level0Height = raster->height;
    raster->width = LevelSize(raster->width, level);
    raster->height = LevelSize(raster->height, level);
    raster->stride = raster->width * ((raster->depth + 7) / 8);
    raster->cpPixels = it->second.levels[level].data();
    if (in & geRASTERLOCKREAD)
        raster->privateFlags |= geRASTERPIXELLOCKEDREAD;
    if (in & geRASTERLOCKWRITE)
        raster->privateFlags |= geRASTERPIXELLOCKEDWRITE;
    *(GeUInt8 **)out = raster->cpPixels;
    return TRUE;
}

BOOL Unlock(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDRASTERUNLOCK, out, inOut, in);
    GeRaster *raster = (GeRaster *)inOut;
    raster->width = raster->level0Width;
    raster->height = raster->level0Height;
    raster->stride = 0;
    raster->cpPixels = nullptr;
    raster->privateFlags &= (GeUInt8)~geRASTERPIXELLOCKED;
    return TRUE;
}

BOOL LockPalette(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDRASTERLOCKPALETTE, out, inOut, in);
    GeRaster *raster = (GeRaster *)inOut;
    auto it = storage.find(raster->parent);
    if (it == storage.end() || it->second.palette.empty())
        return FALSE;
    raster->palette = it->second.palette.data();
    if (in & geRASTERLOCKREAD)
        raster->privateFlags |= geRASTERPALETTELOCKEDREAD;
    if (in & geRASTERLOCKWRITE)
        raster->privateFlags |= geRASTERPALETTELOCKEDWRITE;
    *(GeUInt8 **)out = raster->palette;
    return TRUE;
}

BOOL UnlockPalette(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDRASTERUNLOCKPALETTE, out, inOut, in);
    ((GeRaster *)inOut)->palette = nullptr;
    return TRUE;
}

BOOL MipLevels(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDRASTERGETMIPLEVELS, out, inOut, in);
    if (settings.failMipLevels)
        return FALSE;
    *(GeInt32 *)out = LevelCount((const GeRaster *)inOut);
    return TRUE;
}

BOOL SetContext(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDSETRASTERCONTEXT, out, inOut, in);
    if (settings.failContext)
        return FALSE;
    context = inOut;
    return TRUE;
}

template <GeInt32 slot, bool NullRasterSettings::*failure>
BOOL Recorded(void *out, void *inOut, GeInt32 in)
{
    Log(slot, out, inOut, in);
    return settings.*failure ? FALSE : TRUE;
}

template <GeInt32 slot>
BOOL RecordedOnly(void *out, void *inOut, GeInt32 in)
{
    Log(slot, out, inOut, in);
    return TRUE;
}

BOOL TextureSetRaster(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDTEXTURESETRASTER, out, inOut, in);
    if (settings.failTextureSetRaster)
        return FALSE;
    ((GeTexture *)out)->raster = (GeRaster *)inOut;
    return TRUE;
}

} // namespace

void NullDriverInstallRasterFunctions(void)
{
    settings = NullRasterSettings();
    calls.clear();
    storage.clear();
    context = nullptr;
    GeStandardFunc *slots = GESRCGLOBAL(standardFunctions);
    slots[geSTANDARDCAMERABEGINUPDATE] =
        Recorded<geSTANDARDCAMERABEGINUPDATE, &NullRasterSettings::failBeginUpdate>;
    slots[geSTANDARDRASTERCREATE] = Create;
    slots[geSTANDARDRASTERDESTROY] = Destroy;
    slots[geSTANDARDTEXTURESETRASTER] = TextureSetRaster;
    slots[geSTANDARDCAMERAENDUPDATE] =
        Recorded<geSTANDARDCAMERAENDUPDATE, &NullRasterSettings::failEndUpdate>;
    slots[geSTANDARDSETRASTERCONTEXT] = SetContext;
    slots[geSTANDARDRASTERSUBRASTER] = SubRaster;
    slots[geSTANDARDRASTERCLEARRECT] = RecordedOnly<geSTANDARDRASTERCLEARRECT>;
    slots[geSTANDARDRASTERCLEAR] = RecordedOnly<geSTANDARDRASTERCLEAR>;
    slots[geSTANDARDRASTERLOCK] = Lock;
    slots[geSTANDARDRASTERUNLOCK] = Unlock;
    slots[geSTANDARDRASTERRENDER] = RecordedOnly<geSTANDARDRASTERRENDER>;
    slots[geSTANDARDRASTERRENDERSCALED] = RecordedOnly<geSTANDARDRASTERRENDERSCALED>;
    slots[geSTANDARDRASTERRENDERFAST] = RecordedOnly<geSTANDARDRASTERRENDERFAST>;
    slots[geSTANDARDRASTERSHOWRASTER] =
        Recorded<geSTANDARDRASTERSHOWRASTER, &NullRasterSettings::failShow>;
    slots[geSTANDARDCAMERACLEAR] =
        Recorded<geSTANDARDCAMERACLEAR, &NullRasterSettings::failCameraClear>;
    slots[geSTANDARDRASTERLOCKPALETTE] = LockPalette;
    slots[geSTANDARDRASTERUNLOCKPALETTE] = UnlockPalette;
    slots[geSTANDARDRASTERGETMIPLEVELS] = MipLevels;
}

NullRasterSettings &NullRasterConfig(void)
{
    return settings;
}

std::vector<NullRasterCall> &NullRasterCalls(void)
{
    return calls;
}

std::vector<GeInt32> NullRasterSlots(void)
{
    std::vector<GeInt32> slots;
    for (const NullRasterCall &call : calls)
        slots.push_back(call.slot);
    return slots;
}

size_t NullRasterLiveCount(void)
{
    return storage.size();
}

void *NullRasterContext(void)
{
    return context;
}
