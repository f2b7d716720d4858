// null_driver_raster.cpp - the null driver's memory-backed raster slots.
#include "support/null_driver_raster.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "geimage.h"
#include "plcore/gechunk.h"
#include "geraster.h"
#include "getexture.h"

namespace {

// Backing store of one raster: one byte vector per mip level, and a palette of 4-byte entries for
// indexed formats. lockedLevel and lockedForWrite describe the last lock, for Unlock's mipmap
// decision and for transfers that check whether they touch level 0.
struct Storage
{
    std::vector<std::vector<GeUInt8>> levels;
    std::vector<GeUInt8> palette;
    GeInt32 lockedLevel = 0;
    bool lockedForWrite = false;
};

NullRasterSettings settings;
std::vector<NullRasterCall> calls;
// Entries are keyed by the raster that Create received, while every later lookup keys on
// raster->parent.
std::map<GeRaster *, Storage> storage;
void *context = nullptr;

// Each slot calls this first, so a call is logged even when the slot then fails.
void Log(GeInt32 slot, void *out, void *inOut, GeInt32 in)
{
    calls.push_back(NullRasterCall{slot, out, inOut, in});
}

// Bits per pixel. Palette flags win over the pixel format, so PAL8 | 8888 gives 8. An unknown
// pixel format gives 32, or 16 for a z-buffer.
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

// cFormat keeps the format shifted right by 8, hence the shifted mipmap test. With mipmaps there
// is one level per halving of the larger side down to 1: 64x16 gives 64, 32, 16, 8, 4, 2, 1, so 7
// levels.
GeInt32 LevelCount(const GeRaster *raster)
{
    if (!(raster->cFormat & (geRASTERFORMATMIPMAP >> 8)))
        return 1;
    GeInt32 count = 1;
    for (GeInt32 size = std::max(raster->width, raster->height); size > 1; size >>= 1)
        count++;
    return count;
}

// A side at a mip level, never below 1: a width of 16 at level 5 gives max(1, 0) = 1.
GeInt32 LevelSize(GeInt32 size, GeInt32 level)
{
    return std::max(1, size >> level);
}

BOOL Create(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDRASTERCREATE, out, inOut, in);
    GeRaster *raster = (GeRaster *)inOut;
    GeInt32 type = in & geRASTERTYPEMASK;
    // Refused types fail before any raster field is written.
    if (settings.failCreate || type == 3 || type > geRASTERTYPECAMERATEXTURE)
        return FALSE;
    raster->cType = (GeUInt8)type;
    raster->cFlags = (GeUInt8)(in & 0xF8);
    GeInt32 format = in & geRASTERFORMATMASK;
    // A format without a pixel format gets a default (16 for a z-buffer, 8888 otherwise) before
    // the depth is worked out from it.
    if (!(format & geRASTERFORMATPIXELFORMATMASK))
        format |= type == geRASTERTYPEZBUFFER ? geRASTERFORMAT16 : geRASTERFORMAT8888;
    raster->cFormat = (GeUInt8)(format >> 8);
    raster->depth = DepthOfFormat(format, type);
    raster->stride = 0;
    // Lock shrinks width and height to the locked level; these let Unlock put the level-0 size
    // back.
    raster->level0Width = raster->width;
    raster->level0Height = raster->height;
    // A raster created with this flag gets no storage entry, so locks and image transfers on it
    // fail.
    if (raster->cFlags & geRASTERDONTALLOCATE)
        return TRUE;

    // operator[] makes the entry or reuses it; the clear keeps a second Create from leaving stale
    // levels behind.
    Storage &s = storage[raster];
    s.levels.clear();
    for (GeInt32 level = 0; level < LevelCount(raster); level++)
    {
        // The depth is rounded up to whole bytes, so a 4-bit raster still stores one byte per
        // pixel. Example: 8x4 at 32 bits, level 1, gives 4 * 2 * 4 = 32 bytes.
        size_t bytes = (size_t)LevelSize(raster->width, level) *
                       (size_t)LevelSize(raster->height, level) * (size_t)((raster->depth + 7) / 8);
        s.levels.emplace_back(bytes, 0);
    }
    if (format & (geRASTERFORMATPAL8 | geRASTERFORMATPAL4))
        s.palette.assign((format & geRASTERFORMATPAL8 ? 256 : 16) * 4, 0);
    return TRUE;
}

BOOL Destroy(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDRASTERDESTROY, out, inOut, in);
    // Erasing a key that is absent does nothing, so destroying a raster without storage only logs
    // the call.
    storage.erase((GeRaster *)inOut);
    return TRUE;
}

BOOL SubRaster(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDRASTERSUBRASTER, out, inOut, in);
    if (settings.failSubRaster)
        return FALSE;
    // Only depth, type and format are copied. Pixels are reached later through raster->parent, in
    // the parent's storage.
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
    // The level comes from bits 8 to 15 of in.
    GeInt32 level = (in >> 8) & 0xFF;
    auto it = storage.find(raster->parent);
    // failLockLevel is consulted only for levels below 16, the size of that array.
    if (settings.failLock || it == storage.end() || level >= (GeInt32)it->second.levels.size() ||
        (level < 16 && settings.failLockLevel[level]))
        return FALSE;
    it->second.lockedLevel = level;
    it->second.lockedForWrite = (in & geRASTERLOCKWRITE) != 0;
    raster->level0Width = raster->width;
    raster->level0Height = raster->height;
    // Example: a 32x32 raster at 32 bits locked at level 2 becomes 8x8 with a stride of 8 * 4 = 32
    // bytes, pointing into that level's vector.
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
    // Unlock always succeeds. It restores the level-0 size, clears the pixel pointer and clears
    // the pixel-lock bits, even for a raster without storage.
    raster->width = raster->level0Width;
    raster->height = raster->level0Height;
    raster->stride = 0;
    raster->cpPixels = nullptr;
    raster->privateFlags &= (GeUInt8)~geRASTERPIXELLOCKED;
    auto it = storage.find(raster->parent);
    // Lower levels are rebuilt only after a write lock of level 0, and only when both the mipmap
    // and auto-mipmap bits are set. The write flag is cleared first, so any nested Unlock sees no
    // pending write.
    if (it != storage.end() && it->second.lockedForWrite && it->second.lockedLevel == 0 &&
        (raster->cFormat & (geRASTERFORMATAUTOMIPMAP >> 8)) &&
        (raster->cFormat & (geRASTERFORMATMIPMAP >> 8)))
    {
        it->second.lockedForWrite = false;
        GeTextureRasterGenerateMipmaps(raster, nullptr);
    }
    else if (it != storage.end())
        it->second.lockedForWrite = false;
    return TRUE;
}

BOOL LockPalette(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDRASTERLOCKPALETTE, out, inOut, in);
    GeRaster *raster = (GeRaster *)inOut;
    auto it = storage.find(raster->parent);
    // Fails for rasters without storage and for non-indexed ones, whose palette is empty.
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
    // The pointer is kept for NullRasterContext; a forced failure leaves the previous one in
    // place.
    context = inOut;
    return TRUE;
}

// One instance per slot. It logs the call and returns FALSE when the chosen settings member is
// set, so several slots share this code with their own failure switches.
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

BOOL RGBToPixel(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDRGBTOPIXEL, out, inOut, in);
    const GeRGBA *c = (const GeRGBA *)inOut;
    GeUInt32 alpha = c->alpha;
    // Packs ARGB into one word: red 0x12, green 0x34, blue 0x56, alpha 0x78 gives 0x78123456. 888
    // forces alpha to 0xFF; formats other than 888, 8888 and the default fail.
    switch (in & geRASTERFORMATPIXELFORMATMASK)
    {
    case geRASTERFORMAT888:
        alpha = 0xFF;
        break;
    case geRASTERFORMATDEFAULT:
    case geRASTERFORMAT8888:
        break;
    default:
        return FALSE;
    }
    *(GeUInt32 *)out = alpha << 24 | (GeUInt32)c->red << 16 | (GeUInt32)c->green << 8 | c->blue;
    return TRUE;
}

BOOL PixelToRGB(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDPIXELTORGB, out, inOut, in);
    // The inverse of RGBToPixel, for 8888 and 888 only. 888 reports alpha 0xFF whatever the top
    // byte holds.
    GeUInt32 p = *(const GeUInt32 *)inOut;
    GeInt32 format = in & geRASTERFORMATPIXELFORMATMASK;
    if (format != geRASTERFORMAT8888 && format != geRASTERFORMAT888)
        return FALSE;
    GeRGBA *c = (GeRGBA *)out;
    *c = GeRGBA{(GeUInt8)(p >> 16), (GeUInt8)(p >> 8), (GeUInt8)p,
                (GeUInt8)(format == geRASTERFORMAT888 ? 0xFF : p >> 24)};
    return TRUE;
}

// The pixels that a transfer reads or writes: the locked level, or level 0.
struct LevelView
{
    GeUInt8 *pixels;
    GeInt32 width, height, stride;
    bool levelZero;
};

// A locked raster (cpPixels set) gives the lock's level, size and stride. Otherwise level 0 is
// used, at the current size with tight rows. levelZero tells RasterSetFromImage whether it may
// replace the palette.
bool ViewOf(GeRaster *raster, LevelView *view)
{
    auto it = storage.find(raster->parent);
    if (it == storage.end())
        return false;
    if (raster->cpPixels)
        *view = LevelView{raster->cpPixels, raster->width, raster->height, raster->stride,
                          it->second.lockedLevel == 0};
    else
        *view = LevelView{it->second.levels[0].data(), raster->width, raster->height,
                          raster->width * ((raster->depth + 7) / 8), true};
    return true;
}

BOOL ImageGetFromRaster(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDIMAGEGETRASTER, out, inOut, in);
    GeImage *image = (GeImage *)out;
    GeRaster *raster = (GeRaster *)inOut;
    LevelView view;
    if (settings.failGetFromRaster || !ViewOf(raster, &view))
        return FALSE;
    // ViewOf has just found this entry, so operator[] adds nothing here.
    const std::vector<GeUInt8> &palette = storage[raster->parent].palette;
    for (GeInt32 y = 0; y < view.height; y++)
    {
        const GeUInt8 *from = view.pixels + (size_t)y * view.stride;
        GeUInt8 *to = image->cpPixels + (size_t)y * image->stride;
        // Three conversions are handled: a 32-bit copy, 8-bit indices expanded through the
        // raster's palette into a 32-bit image, and a copy of 8-bit indices. Any other pair fails,
        // with earlier rows already written.
        if (image->depth == 32 && raster->depth == 32)
            memcpy(to, from, (size_t)view.width * 4);
        else if (image->depth == 32 && raster->depth == 8 && !palette.empty())
            for (GeInt32 x = 0; x < view.width; x++)
                memcpy(to + 4 * x, &palette[4 * (size_t)from[x]], 4);
        else if (image->depth == 8 && raster->depth == 8)
            memcpy(to, from, (size_t)view.width);
        else
            return FALSE;
    }
    // The palette covers 256 entries of 4 bytes, and is copied only when the raster has one.
    if (image->depth == 8 && !palette.empty())
        memcpy(image->palette, palette.data(), 1024);
    return TRUE;
}

BOOL RasterSetFromImage(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDRASTERSETIMAGE, out, inOut, in);
    GeRaster *raster = (GeRaster *)out;
    const GeImage *image = (const GeImage *)inOut;
    if (settings.failSetFromImage)
        return FALSE;
    // As a device does, level 0 is locked for the upload unless the caller
    // holds a lock; the unlock may build automatic mip levels.
    bool lockHere = !(raster->privateFlags & geRASTERPIXELLOCKEDWRITE);
    if (lockHere && !GeRasterLock(raster, 0, geRASTERLOCKWRITE | geRASTERLOCKNOFETCH))
        return FALSE;
    LevelView view;
    if (!ViewOf(raster, &view))
    {
        if (lockHere)
            GeRasterUnlock(raster);
        return FALSE;
    }
    GeImage *resampled = nullptr;
    // The image is resampled to the view's size. Example: a 64x64 image into a 64x64 raster the
    // caller locked at level 1 becomes 32x32.
    if (image->width != view.width || image->height != view.height)
    {
        if (!(resampled = GeImageCreateResample(image, view.width, view.height)))
            return FALSE;
        image = resampled;
    }
    std::vector<GeUInt8> &palette = storage[raster->parent].palette;
    BOOL ok = TRUE;
    for (GeInt32 y = 0; y < view.height && ok; y++)
    {
        const GeUInt8 *from = image->cpPixels + (size_t)y * image->stride;
        GeUInt8 *to = view.pixels + (size_t)y * view.stride;
        if (raster->depth == 32 && image->depth == 32)
            memcpy(to, from, (size_t)view.width * 4);
        else if (raster->depth == 32)
            for (GeInt32 x = 0; x < view.width; x++)
                memcpy(to + 4 * x, &image->palette[from[x] & ((1 << image->depth) - 1)], 4);
        else if (raster->depth == 8 && image->depth <= 8 && !palette.empty())
            memcpy(to, from, (size_t)view.width);
        else
            ok = FALSE;
    }
    // The palette is replaced only after every row succeeded, and only through level 0. It takes
    // one GeRGBA per index the image depth allows: 256 for 8 bits, 16 for 4 bits.
    if (ok && raster->depth == 8 && view.levelZero)
        memcpy(palette.data(), image->palette, sizeof(GeRGBA) << image->depth);
    if (resampled)
        GeImageDestroy(resampled);
    // The unlock comes last because, after a level-0 write, it may build the mip levels from the
    // pixels just written.
    if (lockHere)
        GeRasterUnlock(raster);
    return ok;
}

BOOL ImageFindRasterFormat(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDIMAGEFINDRASTERFORMAT, out, inOut, in);
    GeRaster *raster = (GeRaster *)out;
    const GeImage *image = (const GeImage *)inOut;
    if (settings.failFindFormat)
        return FALSE;
    GeInt32 format = settings.imageFormat;
    // A format of 0 in the settings picks 8888 for a 32-bit image and PAL8 | 8888 otherwise.
    if (!format)
        format = image->depth == 32 ? geRASTERFORMAT8888 : (geRASTERFORMATPAL8 | geRASTERFORMAT8888);
    // Only the mipmap bits of the request are passed on, and none when refuseMipmaps is set.
    if (!settings.refuseMipmaps)
        format |= in & (geRASTERFORMATMIPMAP | geRASTERFORMATAUTOMIPMAP);
    raster->width = settings.fitWidth ? settings.fitWidth : image->width;
    raster->height = settings.fitHeight ? settings.fitHeight : image->height;
    raster->cType = (GeUInt8)(in & geRASTERTYPEMASK);
    // cFormat is stored shifted right by 8, as Create does, so DepthOfFormat is given the full
    // format.
    raster->cFormat = (GeUInt8)(format >> 8);
    raster->depth = DepthOfFormat(format, raster->cType);
    return TRUE;
}

// The native form: {id, word, name[32], mask[32]} in a struct chunk.
const GeUInt32 nativeId = 0x4C4C554E;
// Two 4-byte words followed by the name and the mask; NativeSize adds the chunk header to this.
const GeUInt32 nativeBodySize = 8 + 2 * geTEXTUREBASENAMELENGTH;

BOOL NativeSize(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDNATIVETEXTUREGETSIZE, out, inOut, in);
    if (settings.failNativeSize)
        return FALSE;
    *(GeUInt32 *)out = geCHUNKHEADERSIZE + nativeBodySize;
    return TRUE;
}

BOOL NativeWrite(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDNATIVETEXTUREWRITE, out, inOut, in);
    GeStream *stream = (GeStream *)out;
    const GeTexture *texture = (const GeTexture *)inOut;
    // The id and the low 16 bits of filterAddressing, in little-endian order for the stream.
    GeUInt32 head[2] = {nativeId, texture->filterAddressing & 0xFFFF};
    GeMemLittleEndian32(head, sizeof(head));
    // A forced failure is checked before the chunk header, so nothing is written. Otherwise the &&
    // chain stops at the first write that fails.
    return !settings.failNativeWrite && GeStreamWriteChunkHeader(stream, geID_STRUCT, nativeBodySize) &&
           GeStreamWrite(stream, head, sizeof(head)) &&
           GeStreamWrite(stream, texture->name, geTEXTUREBASENAMELENGTH) &&
           GeStreamWrite(stream, texture->mask, geTEXTUREBASENAMELENGTH);
}

BOOL NativeRead(void *out, void *inOut, GeInt32 in)
{
    Log(geSTANDARDNATIVETEXTUREREAD, out, inOut, in);
    GeStream *stream = (GeStream *)out;
    GeUInt32 length;
    GeUInt8 body[nativeBodySize];
    // The struct chunk must be exactly nativeBodySize long, and all of it must be read.
    if (settings.failNativeRead || !GeStreamFindChunk(stream, geID_STRUCT, &length, nullptr) ||
        length != nativeBodySize || GeStreamRead(stream, body, nativeBodySize) != nativeBodySize)
        return FALSE;
    GeUInt32 head[2];
    memcpy(head, body, sizeof(head));
    GeMemNative32(head, sizeof(head));
    GeChar name[geTEXTUREBASENAMELENGTH], mask[geTEXTUREBASENAMELENGTH];
    memcpy(name, body + 8, sizeof(name));
    memcpy(mask, body + 8 + sizeof(name), sizeof(mask));
    // The last byte is forced to zero, so both names end inside their buffers even when the chunk
    // fills every byte.
    name[sizeof(name) - 1] = mask[sizeof(mask) - 1] = '\0';
    // A wrong id fails before any texture is created.
    if (head[0] != nativeId)
        return FALSE;
    GeTexture *texture = GeTextureCreate(nullptr);
    if (!texture)
        return FALSE;
    texture->filterAddressing = head[1] & 0xFFFF;
    GeTextureSetName(texture, name);
    GeTextureSetMaskName(texture, mask);
    *(GeTexture **)inOut = texture;
    return TRUE;
}

} // namespace

void NullDriverInstallRasterFunctions(void)
{
    // Settings, call log, storage and context start fresh on each install; storage of earlier
    // rasters is dropped without any Destroy calls.
    settings = NullRasterSettings();
    calls.clear();
    storage.clear();
    context = nullptr;
    // Only the slots listed below are replaced in the engine's table; every other slot keeps what
    // it held.
    GeStandardFunc *slots = GESRCGLOBAL(standardFunctions);
    slots[geSTANDARDCAMERABEGINUPDATE] =
        Recorded<geSTANDARDCAMERABEGINUPDATE, &NullRasterSettings::failBeginUpdate>;
    slots[geSTANDARDRGBTOPIXEL] = RGBToPixel;
    slots[geSTANDARDPIXELTORGB] = PixelToRGB;
    slots[geSTANDARDIMAGEGETRASTER] = ImageGetFromRaster;
    slots[geSTANDARDRASTERSETIMAGE] = RasterSetFromImage;
    slots[geSTANDARDIMAGEFINDRASTERFORMAT] = ImageFindRasterFormat;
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
    slots[geSTANDARDNATIVETEXTUREGETSIZE] = NativeSize;
    slots[geSTANDARDNATIVETEXTUREREAD] = NativeRead;
    slots[geSTANDARDNATIVETEXTUREWRITE] = NativeWrite;
}

NullRasterSettings &NullRasterConfig(void)
{
    return settings;
}

std::vector<NullRasterCall> &NullRasterCalls(void)
{
    return calls;
}

// Example: a create, a lock and an unlock give three entries, in that order.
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

std::vector<GeUInt8> &NullRasterLevel(GeRaster *raster, GeInt32 level)
{
    // Keyed by raster->parent, like the slots. The level must exist in the raster's storage.
    return storage[raster->parent].levels[(size_t)level];
}

std::vector<GeUInt8> &NullRasterPalette(GeRaster *raster)
{
    return storage[raster->parent].palette;
}

void *NullRasterContext(void)
{
    return context;
}
