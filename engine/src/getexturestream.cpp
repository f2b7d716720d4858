// getexturestream.cpp - the texture chunk: a struct word (filter mode, U and
// V addressing, and whether the raster's mip levels are made by hand), the
// name and mask name as string chunks, and the texture plugins' data. Reading
// finds or reads the texture by name with the mipmapping the word asks for;
// names from a stream must be plain relative names, so that data never
// reaches files outside the image path; a name refused is told to the
// name-refused callback.
#include "getexturestream.h"

#include <cstring>

#include "getextureimpl.h"
#include "plcore/gechunk.h"
#include "plcore/gepluginstream.h"
#include "plcore/gestringchunk.h"

// Names in a texture chunk are read into buffers of this size; longer ones
// are refused.
#define geTEXTURECHUNKNAMESIZE 128

static BOOL TextureNameIsPlainRelative(const GeChar *name);
static BOOL TextureReadByName(GeStream *stream, GeUInt32 word, GeTexture **texture);

GeUInt32 GeTextureStreamGetSize(const GeTexture *texture)
{
    TEXTUREASSERTS(texture);
    return geCHUNKHEADERSIZE + 4 + geCHUNKHEADERSIZE +
           (GeUInt32)_geStringStreamGetSize(texture->name) + geCHUNKHEADERSIZE +
           (GeUInt32)_geStringStreamGetSize(texture->mask) + geCHUNKHEADERSIZE +
           (GeUInt32)_gePluginRegistryGetSize(&textureTKList, texture);
}

const GeTexture *GeTextureStreamWrite(const GeTexture *texture, GeStream *stream)
{
    TEXTUREASSERTS(texture);
    GEASSERT(stream);
    GeUInt32 word = texture->filterAddressing & 0xFFFF;
    if (texture->raster && !(GeRasterGetFormat(texture->raster) & geRASTERFORMATAUTOMIPMAP))
        word |= geTEXTURECHUNKNOTAUTOMIPMAP;
    GeMemLittleEndian32(&word, sizeof(word));
    if (!GeStreamWriteChunkHeader(stream, geID_TEXTURE, GeTextureStreamGetSize(texture)) ||
        !GeStreamWriteChunkHeader(stream, geID_STRUCT, sizeof(word)) ||
        !GeStreamWrite(stream, &word, sizeof(word)) ||
        !_geStringStreamWrite(texture->name, stream) ||
        !_geStringStreamWrite(texture->mask, stream) ||
        !_gePluginRegistryWriteDataChunks(&textureTKList, stream, texture))
        return NULL;
    return texture;
}

GeTexture *GeTextureStreamRead(GeStream *stream)
{
    GeTexture *texture = NULL;
    _geTextureStreamReadChunk(stream, &texture);
    return texture;
}

BOOL _geTextureStreamReadChunk(GeStream *stream, GeTexture **texture)
{
    GEASSERT(textureModule.numInstances);
    GEASSERT(stream);
    *texture = NULL;
    GeStreamChunkScope scope(stream);
    GeUInt32 word, length;
    if (!_geTextureReadStructWord(stream, &word, &length))
        return FALSE;
    if (!(word & geTEXTUREADDRESSINGVMASK))
        word |= (word & geTEXTUREADDRESSINGUMASK) << 4;

    // The word's mipmapping holds for this one read.
    BOOL mipmapping = GETEXTUREGLOBAL(haveTexMipmaps);
    BOOL autoMipmapping = GETEXTUREGLOBAL(generateTexMipmaps);
    GeUInt32 filter = word & geTEXTUREFILTERMODEMASK;
    BOOL mipmapped = filter >= geFILTERPOINTMIPPOINT && filter <= geFILTERLINEARMIPLINEAR;
    GETEXTUREGLOBAL(haveTexMipmaps) = mipmapped;
    GETEXTUREGLOBAL(generateTexMipmaps) = mipmapped && !(word & geTEXTURECHUNKNOTAUTOMIPMAP);
    BOOL read = TextureReadByName(stream, word, texture);
    GETEXTUREGLOBAL(haveTexMipmaps) = mipmapping;
    GETEXTUREGLOBAL(generateTexMipmaps) = autoMipmapping;
    return read;
}

GeTextureChunkInfo *_geTextureChunkInfoRead(GeStream *stream, GeTextureChunkInfo *textureChunkInfo,
                                            GeInt32 *bytesRead)
{
    GEASSERT(stream);
    GEASSERT(textureChunkInfo);
    GEASSERT(bytesRead);
    GeUInt32 word, length;
    if (!_geTextureReadStructWord(stream, &word, &length))
        return NULL;
    *bytesRead = (GeInt32)(length + geCHUNKHEADERSIZE);
    textureChunkInfo->filtering = (GeInt32)(word & geTEXTUREFILTERMODEMASK);
    textureChunkInfo->addressingU = (GeInt32)((word & geTEXTUREADDRESSINGUMASK) >> 8);
    textureChunkInfo->addressingV = (GeInt32)((word & geTEXTUREADDRESSINGVMASK) >> 12);
    return textureChunkInfo;
}

GeInt32 GeTextureRegisterPluginStream(GeUInt32 pluginID, GePluginDataChunkReadCallBack readCB,
                                      GePluginDataChunkWriteCallBack writeCB,
                                      GePluginDataChunkGetSizeCallBack getSizeCB)
{
    GEASSERT(readCB);
    GEASSERT(writeCB);
    GEASSERT(getSizeCB);
    return _gePluginRegistryAddPluginStream(&textureTKList, pluginID, readCB, writeCB, getSizeCB);
}

GeInt32 GeTextureSetStreamAlwaysCallBack(GeUInt32 pluginID,
                                         GePluginDataChunkAlwaysCallBack alwaysCB)
{
    GEASSERT(alwaysCB);
    return _gePluginRegistryAddPlgnStrmlwysCB(&textureTKList, pluginID, alwaysCB);
}

BOOL _geTextureReadStructWord(GeStream *stream, GeUInt32 *word, GeUInt32 *length)
{
    if (!GeStreamFindChunk(stream, geID_STRUCT, length, NULL))
        return FALSE;
    // A shorter struct leaves the missing bytes zero, a longer one is skipped.
    *word = 0;
    GeUInt32 wordBytes = *length < sizeof(*word) ? *length : (GeUInt32)sizeof(*word);
    if ((wordBytes && GeStreamRead(stream, word, wordBytes) != wordBytes) ||
        (*length > wordBytes && !GeStreamSkip(stream, *length - wordBytes)))
    {
        GEERROR(E_GE_READ);
        return FALSE;
    }
    GeMemNative32(word, sizeof(*word));
    return TRUE;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Reads the names and finds or reads the texture; a texture met for the first
// time takes the word's modes and its plugin data, one found again keeps its
// own. The stream is left after the texture's extension chunk. FALSE when a
// name or the extension cannot be read.
static BOOL TextureReadByName(GeStream *stream, GeUInt32 word, GeTexture **texture)
{
    GeChar name[geTEXTURECHUNKNAMESIZE], mask[geTEXTURECHUNKNAMESIZE];
    if (!_geStringStreamFindAndRead(name, sizeof(name), stream) ||
        !_geStringStreamFindAndRead(mask, sizeof(mask), stream))
        return FALSE;

    GeTexture *found = NULL;
    if (TextureNameIsPlainRelative(name) && TextureNameIsPlainRelative(mask))
        found = GeTextureRead(name, mask);
    else
    {
        GEERROR(E_GE_READTEXMASK, name, mask);
        if (GETEXTUREGLOBAL(nameRefusedCallBack))
            GETEXTUREGLOBAL(nameRefusedCallBack)(TextureNameIsPlainRelative(name) ? mask : name);
    }
    if (!found)
        return _gePluginRegistrySkipDataChunks(&textureTKList, stream) != NULL;
    BOOL made = found->refCount == 1;
    if (made)
        found->filterAddressing = word & 0xFFFF;
    if (made ? !_gePluginRegistryReadDataChunks(&textureTKList, stream, found)
             : !_gePluginRegistrySkipDataChunks(&textureTKList, stream))
    {
        // The reference this read took goes again.
        GeTextureDestroy(found);
        return FALSE;
    }
    *texture = found;
    return TRUE;
}

// A name without a drive, a root or a parent folder: no ":", no leading
// separator, no ".." component.
static BOOL TextureNameIsPlainRelative(const GeChar *name)
{
    if (strchr(name, ':') || name[0] == '/' || name[0] == '\\')
        return FALSE;
    const GeChar *component = name;
    for (;;)
    {
        size_t length = strcspn(component, "/\\");
        if (length == 2 && component[0] == '.' && component[1] == '.')
            return FALSE;
        if (!component[length])
            return TRUE;
        component += length + 1;
    }
}
