// getexdictstream.cpp - the texture-dictionary chunk: a struct of the texture
// count and the device id, then each texture as a native-texture chunk (the
// driver's own form, through standard functions 25 to 27) followed by its
// plugins' data, then the dictionary plugins' data. A dictionary read back
// lists its textures in the reverse of the chunk's order. Names read are
// kept in a set, so that the duplicate warning costs no search.
#include "getexturestream.h"

#include <string>
#include <unordered_set>

#include "gedevice.h"
#include "getextureimpl.h"
#include "plcore/gechunk.h"
#include "plcore/gepluginstream.h"

static BOOL DictionaryNativeSize(const GeTexture *texture, GeUInt32 *size);
static GeInt32 DictionaryDeviceId(void);
static BOOL WriteNativeTexture(const GeTexture *texture, GeStream *stream);
static GeTexture *ReadNativeTexture(GeStream *stream);
static GeTexDictionary *DictionaryCleanUp(GeTexDictionary *dict);
static std::string FoldedName(const GeChar *name);

// The result is the dictionary chunk's length, excluding its own header: the struct chunk (header
// plus the 4-byte word), per texture a native chunk header, the native data and a plugin-data
// chunk header with its data, and last a plugin-data chunk for the dictionary. Zero means failure.
GeUInt32 GeTexDictionaryStreamGetSize(const GeTexDictionary *dict)
{
    TEXDICTASSERTS(dict);
    GeUInt64 size = geCHUNKHEADERSIZE + 4;
    // The cast only lets the list functions be called; nothing in the list changes.
    GeLinkList *list = (GeLinkList *)&dict->texturesInDict;
    GeLink *end = GeLinkListGetTerminator(list);
    for (GeLink *cur = GeLinkListGetFirstLLLink(list); cur != end; cur = cur->next)
    {
        const GeTexture *texture = GELLLINKGETDATA(cur, GeTexture, lInDictionary);
        GeUInt32 nativeSize;
        if (!DictionaryNativeSize(texture, &nativeSize))
            return 0;
        // With header size H, a texture of native size 1000 whose plugins write nothing adds 2H +
        // 1000.
        size += geCHUNKHEADERSIZE + (GeUInt64)nativeSize + geCHUNKHEADERSIZE +
                (GeUInt32)_gePluginRegistryGetSize(&textureTKList, texture);
    }
    size += geCHUNKHEADERSIZE + (GeUInt32)_gePluginRegistryGetSize(&texDictTKList, dict);
    // A chunk length is 32 bits.
    return size > 0xFFFFFFFFu ? 0 : (GeUInt32)size;
}

const GeTexDictionary *GeTexDictionaryStreamWrite(const GeTexDictionary *dict, GeStream *stream)
{
    TEXDICTASSERTS(dict);
    GEASSERT(stream);
    // Sizing first means a texture the driver cannot size fails the write before any byte goes
    // out.
    GeUInt32 size = GeTexDictionaryStreamGetSize(dict);
    if (!size)
        return NULL;
    GeUInt32 numTextures = 0;
    GeLinkList *list = (GeLinkList *)&dict->texturesInDict;
    GeLink *end = GeLinkListGetTerminator(list);
    for (GeLink *cur = GeLinkListGetFirstLLLink(list); cur != end; cur = cur->next)
        numTextures++;
    GEASSERT(numTextures < 65536);
    // The count has only the low 16 bits of the struct word.
    if (numTextures >= 65536)
        return NULL;

    // Count in bits 0-15, device id in bits 16-23: three textures on device 2 give 0x00020003.
    // Stored little-endian whatever the host order.
    GeUInt32 word = numTextures | (GeUInt32)(DictionaryDeviceId() & 0xFF) << 16;
    GeMemLittleEndian32(&word, sizeof(word));
    if (!GeStreamWriteChunkHeader(stream, geID_TEXDICTIONARY, size) ||
        !GeStreamWriteChunkHeader(stream, geID_STRUCT, sizeof(word)) ||
        !GeStreamWrite(stream, &word, sizeof(word)))
        return NULL;
    for (GeLink *cur = GeLinkListGetFirstLLLink(list); cur != end; cur = cur->next)
        if (!WriteNativeTexture(GELLLINKGETDATA(cur, GeTexture, lInDictionary), stream))
            return NULL;
    if (!_gePluginRegistryWriteDataChunks(&texDictTKList, stream, dict))
        return NULL;
    return dict;
}

// A stored or local id of 0 matches any device; stored 2 against local 3 is refused before
// anything is created.
GeTexDictionary *GeTexDictionaryStreamRead(GeStream *stream)
{
    GEASSERT(textureModule.numInstances);
    GEASSERT(stream);
    GeStreamChunkScope scope(stream);
    GeUInt32 word, length;
    if (!_geTextureReadStructWord(stream, &word, &length))
        return NULL;
    GeUInt32 numTextures = word & 0xFFFF;
    GeInt32 storedId = (GeInt32)((word >> 16) & 0xFF);
    GeInt32 myId = DictionaryDeviceId() & 0xFF;
    if (myId && storedId && myId != storedId)
    {
        GEMESSAGE("Texture dictionary for wrong platform");
        return NULL;
    }

    // From here every failure goes through DictionaryCleanUp, so the caller gets NULL and no
    // partial dictionary or textures are left.
    GeTexDictionary *dict = GeTexDictionaryCreate();
    if (!dict)
        return NULL;
    std::unordered_set<std::string> names;
    for (GeUInt32 i = 0; i < numTextures; i++)
    {
        GeTexture *texture = ReadNativeTexture(stream);
        if (!texture)
            return DictionaryCleanUp(dict);
        // insert reports false when the folded name is already in the set; folding as
        // TextureNameMatches does keeps the warning in line with what a name lookup would find.
        BOOL duplicate = !names.insert(FoldedName(texture->name)).second;
        _geTexDictionaryAddTextureKnown(dict, texture, duplicate);
    }
    // Dictionary plugin data follows the last texture, matching the write order.
    if (!_gePluginRegistryReadDataChunks(&texDictTKList, stream, dict))
        return DictionaryCleanUp(dict);
    return dict;
}

GeInt32 GeTexDictionaryRegisterPluginStream(GeUInt32 pluginID,
                                            GePluginDataChunkReadCallBack readCB,
                                            GePluginDataChunkWriteCallBack writeCB,
                                            GePluginDataChunkGetSizeCallBack getSizeCB)
{
    GEASSERT(readCB);
    GEASSERT(writeCB);
    GEASSERT(getSizeCB);
    return _gePluginRegistryAddPluginStream(&texDictTKList, pluginID, readCB, writeCB, getSizeCB);
}

GeInt32 GeTexDictionarySetStreamAlwaysCallBack(GeUInt32 pluginID,
                                               GePluginDataChunkAlwaysCallBack alwaysCB)
{
    GEASSERT(alwaysCB);
    return _gePluginRegistryAddPlgnStrmlwysCB(&texDictTKList, pluginID, alwaysCB);
}

// ---------------------------------------------------------------------------
// Internal helpers

static BOOL DictionaryNativeSize(const GeTexture *texture, GeUInt32 *size)
{
    *size = 0;
    // The size is zeroed first so a failing driver call leaves 0.
    return GESRCGLOBAL(standardFunctions)[geSTANDARDNATIVETEXTUREGETSIZE](size, (void *)texture,
                                                                          0);
}

// The device's id for dictionaries; 0 (any device) when it gives none.
static GeInt32 DictionaryDeviceId(void)
{
    GeInt32 id = 0;
    // Any failure of the request is treated as a device with no id.
    if (!_geDeviceSystemRequest(&GESRCGLOBAL(dOpenDevice), geDEVICESYSTEMGETID, &id, NULL, 0))
        return 0;
    return id;
}

static BOOL WriteNativeTexture(const GeTexture *texture, GeStream *stream)
{
    GeUInt32 nativeSize;
    if (!DictionaryNativeSize(texture, &nativeSize))
        return FALSE;
    // The chunk length covers the native data plus the texture's plugin-data chunk, the same
    // per-texture sum that GeTexDictionaryStreamGetSize adds after the native chunk header.
    GeUInt32 length = nativeSize + geCHUNKHEADERSIZE +
                      (GeUInt32)_gePluginRegistryGetSize(&textureTKList, texture);
    return GeStreamWriteChunkHeader(stream, geID_TEXTURENATIVE, length) &&
           GESRCGLOBAL(standardFunctions)[geSTANDARDNATIVETEXTUREWRITE](
               stream, (void *)texture, (GeInt32)length) &&
           _gePluginRegistryWriteDataChunks(&textureTKList, stream, texture);
}

// One native-texture chunk and the texture's plugin data: the new texture,
// or NULL with nothing left behind.
static GeTexture *ReadNativeTexture(GeStream *stream)
{
    GeUInt32 length;
    if (!GeStreamFindChunk(stream, geID_TEXTURENATIVE, &length, NULL))
        return NULL;
    GeStreamChunkScope scope(stream);
    GeTexture *texture = NULL;
    // A call reporting success without producing a texture is treated as failure too.
    if (!GESRCGLOBAL(standardFunctions)[geSTANDARDNATIVETEXTUREREAD](stream, &texture,
                                                                     (GeInt32)length) ||
        !texture)
        return NULL;
    if (!_gePluginRegistryReadDataChunks(&textureTKList, stream, texture))
    {
        // The texture is destroyed here so a failed plugin read leaves nothing behind.
        GeTextureDestroy(texture);
        return NULL;
    }
    return texture;
}

static GeTexture *DestroyTexture(GeTexture *texture, void * /*data*/)
{
    GeTextureDestroy(texture);
    // Returning the non-NULL pointer keeps GeTexDictionaryForAllTextures walking to the end.
    return texture;
}

// Destroys everything read so far.
static GeTexDictionary *DictionaryCleanUp(GeTexDictionary *dict)
{
    GeTexDictionaryForAllTextures(dict, DestroyTexture, NULL);
    GeTexDictionaryDestroy(dict);
    // Returns NULL so a reader can return this call's result as its failure.
    return NULL;
}

// The name as dictionaries compare names: a-z folded to A-Z.
static std::string FoldedName(const GeChar *name)
{
    // Example: "wall_a" becomes "WALL_A"; characters other than a-z stay as they are.
    std::string folded(name);
    for (char &c : folded)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return folded;
}
