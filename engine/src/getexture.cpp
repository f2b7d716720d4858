// getexture.cpp - the texture module: textures from a free list with their
// raster, names, filtering and addressing and reference count; the module's
// callbacks and mipmapping flags; the texture plugin registry; and the
// module's open and close (which make and destroy the default dictionary
// and install the default callbacks of texture reading, getexread.cpp and
// getexmipmap.cpp). Dictionaries are in getexdict.cpp.
#include "getextureimpl.h"

#include <cstring>

// Module state.
GeModuleInfo textureModule;
GePluginRegistry textureTKList = GEPLUGINREGISTRYINIT(sizeof(GeTexture));
static GeInt32 textureFreeListBlockSize = 128;
static GeInt32 textureFreeListPreallocBlocks = 1;

#define geTEXTUREHINT (geMEMHINTOBJECT | 0x06)

static BOOL TextureCopyName(GeChar *field, const GeChar *name);

// Reports a name of 32 characters or more, which keeps its first 31.
#define TEXTURENAMETRUNCATED(name)                                           \
    GEERROR(E_GE_STRING_TRUNCATION, (name), geTEXTUREBASENAMELENGTH,        \
            geTEXTUREBASENAMELENGTH - 1, (name)[geTEXTUREBASENAMELENGTH - 1])
static void TextureAnnihilate(GeTexture *texture);
static BOOL TextureRasterTypeAllowed(const GeRaster *raster);

// ---------------------------------------------------------------------------
// Textures

GeTexture *GeTextureCreate(GeRaster *raster)
{
    // The texture module must be open; a texture may start with no raster and get one later
    // through GeTextureSetRaster.
    GEASSERT(textureModule.numInstances);
    if (raster)
        GEASSERT(TextureRasterTypeAllowed(raster));
    GeTexture *texture =
        (GeTexture *)GeFreeListAlloc(GETEXTUREGLOBAL(textureFreeList), geTEXTUREHINT);
    if (!texture)
        return NULL;
    GEASSERT(GEFREELISTALIGNED(texture, GETEXTUREGLOBAL(textureFreeList)));

    // From here on the texture owns the raster: TextureAnnihilate destroys it when the last
    // reference goes.
    texture->raster = raster;
    texture->dict = NULL;
    // A link that points to itself marks a texture that is in no dictionary; dict stays NULL until
    // a dictionary adds it.
    texture->lInDictionary.next = &texture->lInDictionary;
    texture->lInDictionary.prev = &texture->lInDictionary;
    texture->name[0] = '\0';
    texture->mask[0] = '\0';
    // Defaults to point filtering with wrap on both U and V: (1 << 12) | (1 << 8) | 1 gives the
    // word 0x1101.
    texture->filterAddressing = (geTEXTUREADDRESSWRAP << 12) | (geTEXTUREADDRESSWRAP << 8) |
                                geFILTERPOINT;
    // The one reference belongs to the caller; GeTextureDestroy releases it.
    texture->refCount = 1;
    // Plugin constructors run after every field is set, so they see a complete texture; on failure
    // the memory goes straight back to the free list, not through TextureAnnihilate, so no raster
    // is destroyed.
    if (!_gePluginRegistryInitObject(&textureTKList, texture))
    {
        // The raster stays the caller's when the texture cannot be made.
        GeFreeListFree(GETEXTUREGLOBAL(textureFreeList), texture);
        return NULL;
    }
    return texture;
}

GeTexture *GeTextureAddRef(GeTexture *texture)
{
    TEXTUREASSERTS(texture);
    // A reference past the count's range is refused, never wrapped.
    if (texture->refCount >= geTEXTUREMAXREFCOUNT)
    {
        GEERROR(E_GE_RANGE);
        return NULL;
    }
    texture->refCount++;
    return texture;
}

BOOL GeTextureDestroy(GeTexture *texture)
{
    TEXTUREASSERTS(texture);
    // Each call drops one reference and always returns TRUE; for example, create then
    // GeTextureAddRef gives 2, the first destroy leaves 1 and frees nothing, and the second
    // reaches 0 and annihilates the texture.
    texture->refCount--;
    if (texture->refCount <= 0)
        TextureAnnihilate(texture);
    return TRUE;
}

GeTexture *GeTextureSetRaster(GeTexture *texture, GeRaster *raster)
{
    TEXTUREASSERTS(texture);
    // A NULL raster only clears the pointer, without calling the standard function.
    if (!raster)
    {
        texture->raster = NULL;
        return texture;
    }
    GEASSERT(TextureRasterTypeAllowed(raster));
    // A non-NULL raster is not stored here: storing it is left to the standard function installed
    // at geSTANDARDTEXTURESETRASTER, and a FALSE result from it makes this return NULL.
    if (!GESRCGLOBAL(standardFunctions)[geSTANDARDTEXTURESETRASTER](texture, raster, 0))
        return NULL;
    return texture;
}

GeRaster *GeTextureGetRaster(const GeTexture *texture)
{
    TEXTUREASSERTS(texture);
    return texture->raster;
}

GeTexture *GeTextureSetName(GeTexture *texture, const GeChar *name)
{
    TEXTUREASSERTS(texture);
    GEASSERT(name);
    // A too-long name is still stored, cut to its first 31 characters; the error is reported but
    // the texture is returned as on success.
    if (!TextureCopyName(texture->name, name))
        TEXTURENAMETRUNCATED(name);
    return texture;
}

GeTexture *GeTextureSetMaskName(GeTexture *texture, const GeChar *maskName)
{
    TEXTUREASSERTS(texture);
    GEASSERT(maskName);
    if (!TextureCopyName(texture->mask, maskName))
        TEXTURENAMETRUNCATED(maskName);
    return texture;
}

GeChar *GeTextureGetName(GeTexture *texture)
{
    TEXTUREASSERTS(texture);
    // The pointer is into the texture itself, so it stays valid only while the texture lives, and
    // writes through it change the stored name.
    return texture->name;
}

GeChar *GeTextureGetMaskName(GeTexture *texture)
{
    TEXTUREASSERTS(texture);
    return texture->mask;
}

GeTexDictionary *GeTextureGetDictionary(const GeTexture *texture)
{
    TEXTUREASSERTS(texture);
    return texture->dict;
}

// ---------------------------------------------------------------------------
// Filtering and addressing

GeTexture *GeTextureSetFilterMode(GeTexture *texture, GeUInt32 filtering)
{
    TEXTUREASSERTS(texture);
    // Only the low 8 bits of filtering are kept and the addressing bits are preserved: on 0x1101,
    // filter 6 gives 0x1106.
    texture->filterAddressing = (texture->filterAddressing & ~geTEXTUREFILTERMODEMASK) |
                                (filtering & geTEXTUREFILTERMODEMASK);
    return texture;
}

GeUInt32 GeTextureGetFilterMode(const GeTexture *texture)
{
    TEXTUREASSERTS(texture);
    return texture->filterAddressing & geTEXTUREFILTERMODEMASK;
}

GeTexture *GeTextureSetAddressing(GeTexture *texture, GeUInt32 addressing)
{
    TEXTUREASSERTS(texture);
    // Only the low 4 bits of the mode are used, and the same mode goes into both U (bits 8-11) and
    // V (bits 12-15): clamp (3) on 0x1106 gives 0x3306.
    GeUInt32 mode = addressing & 0xF;
    texture->filterAddressing = (texture->filterAddressing & ~geTEXTUREADDRESSINGMASK) |
                                (mode << 8) | (mode << 12);
    return texture;
}

GeTexture *GeTextureSetAddressingU(GeTexture *texture, GeUInt32 addressing)
{
    TEXTUREASSERTS(texture);
    texture->filterAddressing = (texture->filterAddressing & ~geTEXTUREADDRESSINGUMASK) |
                                ((addressing & 0xF) << 8);
    return texture;
}

GeTexture *GeTextureSetAddressingV(GeTexture *texture, GeUInt32 addressing)
{
    TEXTUREASSERTS(texture);
    texture->filterAddressing = (texture->filterAddressing & ~geTEXTUREADDRESSINGVMASK) |
                                ((addressing & 0xF) << 12);
    return texture;
}

GeUInt32 GeTextureGetAddressing(const GeTexture *texture)
{
    TEXTUREASSERTS(texture);
    GeUInt32 u = GeTextureGetAddressingU(texture);
    GeUInt32 v = GeTextureGetAddressingV(texture);
    // A mixed setting cannot be told as one mode, so U wrap with V clamp reads as
    // geTEXTUREADDRESSNONE (0); use the U and V getters for each axis.
    return u == v ? v : (GeUInt32)geTEXTUREADDRESSNONE;
}

GeUInt32 GeTextureGetAddressingU(const GeTexture *texture)
{
    TEXTUREASSERTS(texture);
    return (texture->filterAddressing & geTEXTUREADDRESSINGUMASK) >> 8;
}

GeUInt32 GeTextureGetAddressingV(const GeTexture *texture)
{
    TEXTUREASSERTS(texture);
    return (texture->filterAddressing & geTEXTUREADDRESSINGVMASK) >> 12;
}

// ---------------------------------------------------------------------------
// Callbacks and mipmapping flags

BOOL GeTextureSetFindCallBack(GeTextureCallBackFind callBack)
{
    GEASSERT(textureModule.numInstances);
    // NULL is refused by assertion here, as in the other find, read and mipmap setters; only the
    // name-refused setter accepts NULL.
    GEASSERT(callBack);
    GETEXTUREGLOBAL(textureFindCallBack) = callBack;
    return TRUE;
}

GeTextureCallBackFind GeTextureGetFindCallBack(void)
{
    GEASSERT(textureModule.numInstances);
    return GETEXTUREGLOBAL(textureFindCallBack);
}

BOOL GeTextureSetReadCallBack(GeTextureCallBackRead callBack)
{
    GEASSERT(textureModule.numInstances);
    GEASSERT(callBack);
    GETEXTUREGLOBAL(textureReadCallBack) = callBack;
    return TRUE;
}

GeTextureCallBackRead GeTextureGetReadCallBack(void)
{
    GEASSERT(textureModule.numInstances);
    return GETEXTUREGLOBAL(textureReadCallBack);
}

BOOL GeTextureSetMipmapGenerationCallBack(GeTextureCallBackMipmapGeneration callback)
{
    GEASSERT(textureModule.numInstances);
    GEASSERT(callback);
    GETEXTUREGLOBAL(mipmapGenerationCallBack) = callback;
    return TRUE;
}

GeTextureCallBackMipmapGeneration GeTextureGetMipmapGenerationCallBack(void)
{
    GEASSERT(textureModule.numInstances);
    return GETEXTUREGLOBAL(mipmapGenerationCallBack);
}

BOOL GeTextureSetMipmapNameCallBack(GeTextureCallBackMipmapName callback)
{
    GEASSERT(textureModule.numInstances);
    GEASSERT(callback);
    GETEXTUREGLOBAL(mipmapNameCallBack) = callback;
    return TRUE;
}

GeTextureCallBackMipmapName GeTextureGetMipmapNameCallBack(void)
{
    GEASSERT(textureModule.numInstances);
    return GETEXTUREGLOBAL(mipmapNameCallBack);
}

BOOL GeTextureSetNameRefusedCallBack(GeTextureCallBackNameRefused callBack)
{
    GEASSERT(textureModule.numInstances);
    GETEXTUREGLOBAL(nameRefusedCallBack) = callBack;
    return TRUE;
}

BOOL GeTextureSetMipmapping(BOOL enable)
{
    GEASSERT(textureModule.numInstances);
    // Sets only the flag that says textures have mipmaps; the auto-generation flag is set
    // separately, or together with this one through _geTextureSetAutoMipMapState.
    GETEXTUREGLOBAL(haveTexMipmaps) = enable;
    return TRUE;
}

BOOL GeTextureGetMipmapping(void)
{
    GEASSERT(textureModule.numInstances);
    return GETEXTUREGLOBAL(haveTexMipmaps);
}

BOOL GeTextureSetAutoMipmapping(BOOL enable)
{
    GEASSERT(textureModule.numInstances);
    GETEXTUREGLOBAL(generateTexMipmaps) = enable;
    return TRUE;
}

BOOL GeTextureGetAutoMipmapping(void)
{
    GEASSERT(textureModule.numInstances);
    return GETEXTUREGLOBAL(generateTexMipmaps);
}

BOOL _geTextureSetAutoMipMapState(BOOL enable)
{
    GEASSERT(textureModule.numInstances);
    // Both flags get the same value, while the matching getter reports only the generation flag.
    GETEXTUREGLOBAL(haveTexMipmaps) = enable;
    GETEXTUREGLOBAL(generateTexMipmaps) = enable;
    return TRUE;
}

BOOL _geTextureGetAutoMipMapState(void)
{
    GEASSERT(textureModule.numInstances);
    return GETEXTUREGLOBAL(generateTexMipmaps);
}

BOOL GeTextureGenerateMipmapName(GeChar *name, GeChar *maskName, GeUInt8 mipLevel,
                                 GeInt32 format)
{
    GEASSERT(textureModule.numInstances);
    GeTextureCallBackMipmapName callback = GETEXTUREGLOBAL(mipmapNameCallBack);
    // FALSE only when no name callback is installed; otherwise the callback's own result is
    // returned.
    if (!callback)
        return FALSE;
    return callback(name, maskName, mipLevel, format);
}

BOOL GeTextureRasterGenerateMipmaps(GeRaster *raster, GeImage *image)
{
    GEASSERT(textureModule.numInstances);
    GEASSERT(raster);
    GeTextureCallBackMipmapGeneration callback = GETEXTUREGLOBAL(mipmapGenerationCallBack);
    if (!callback)
        return FALSE;
    // The generation callback returns a raster, and NULL from it counts as failure.
    return callback(raster, image) != NULL;
}

// ---------------------------------------------------------------------------
// Plugins and module lifecycle

GeInt32 GeTextureRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                                GePluginObjectConstructor constructCB,
                                GePluginObjectDestructor destructCB,
                                GePluginObjectCopy copyCB)
{
    // Plugins must be registered while the module is closed, because the registry's object size,
    // with plugin data, fixes the free-list entry size when the module opens.
    GEASSERT(!textureModule.numInstances);
    GEASSERT(size >= 0);
    return _gePluginRegistryAddPlugin(&textureTKList, size, pluginID, constructCB, destructCB,
                                      copyCB);
}

GeInt32 GeTextureGetPluginOffset(GeUInt32 pluginID)
{
    return _gePluginRegistryGetPluginOffset(&textureTKList, pluginID);
}

BOOL GeTextureValidatePlugins(const GeTexture *texture)
{
    TEXTUREASSERTS(texture);
    return _gePluginRegistryValidateObject(&textureTKList, texture);
}

BOOL GeTextureSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPrealloc)
{
    // The values are only stored, without checks, and are read at the next _geTextureOpen; a free
    // list that already exists keeps its sizes.
    textureFreeListBlockSize = blockSize;
    textureFreeListPreallocBlocks = numBlocksToPrealloc;
    return TRUE;
}

void *_geTextureOpen(void *instance, GeInt32 offset, GeInt32 /*size*/)
{
    // The offset must be set first, because each GETEXTUREGLOBAL access reaches the module's block
    // through it.
    textureModule.globalsOffset = offset;

    // Entries hold pointers: aligned as the record, not to 4 bytes.
    GETEXTUREGLOBAL(textureFreeList) = GeFreeListCreateAndPreallocateSpace(
        textureTKList.objectSize, textureFreeListBlockSize, (GeInt32)alignof(GeTexture),
        textureFreeListPreallocBlocks, NULL, geMEMHINTENGINE | 0x06);
    if (!GETEXTUREGLOBAL(textureFreeList))
        return NULL;
    // If the dictionary free list fails, the texture list is destroyed and its pointer cleared, so
    // a later _geTextureClose skips the teardown.
    if (!_geTexDictionaryCreateFreeList())
    {
        GeFreeListDestroy(GETEXTUREGLOBAL(textureFreeList));
        GETEXTUREGLOBAL(textureFreeList) = NULL;
        return NULL;
    }

    GeLinkListInitialize(&GETEXTUREGLOBAL(texDictList));
    GETEXTUREGLOBAL(currentTexDict) = NULL;
    // The module counts as open before the default dictionary is made, and the count is undone if
    // that step fails.
    textureModule.numInstances++;

    if (!_geTexDictionaryOpenDefault())
    {
        textureModule.numInstances--;
        GeFreeListDestroy(GETEXTUREGLOBAL(texDictFreeList));
        GeFreeListDestroy(GETEXTUREGLOBAL(textureFreeList));
        GETEXTUREGLOBAL(texDictFreeList) = NULL;
        GETEXTUREGLOBAL(textureFreeList) = NULL;
        return NULL;
    }

    // The mipmapping flags and default callbacks are set only after the default dictionary opens,
    // so a failed open returns before any of them is touched.
    GETEXTUREGLOBAL(haveTexMipmaps) = FALSE;
    GETEXTUREGLOBAL(generateTexMipmaps) = FALSE;
    GETEXTUREGLOBAL(textureFindCallBack) = TextureDefaultFind;
    GETEXTUREGLOBAL(textureReadCallBack) = TextureDefaultRead;
    GETEXTUREGLOBAL(mipmapGenerationCallBack) = TextureRasterDefaultBuildMipmaps;
    GETEXTUREGLOBAL(mipmapNameCallBack) = TextureDefaultMipmapName;
    GETEXTUREGLOBAL(nameRefusedCallBack) = NULL;
    return instance;
}

void *_geTextureClose(void *instance, GeInt32 /*offset*/, GeInt32 /*size*/)
{
    // Teardown runs only when both free lists exist, while the instance count drops in every case.
    if (GETEXTUREGLOBAL(textureFreeList) && GETEXTUREGLOBAL(texDictFreeList))
    {
        // The default dictionary is closed first; any other dictionary still on the list at this
        // point trips the assertion.
        _geTexDictionaryCloseDefault();
        BOOL texDictsExistOnShutdown = !GeLinkListEmpty(&GETEXTUREGLOBAL(texDictList));
        GEASSERT(FALSE == texDictsExistOnShutdown);
        GeFreeListDestroy(GETEXTUREGLOBAL(textureFreeList));
        GeFreeListDestroy(GETEXTUREGLOBAL(texDictFreeList));
        GETEXTUREGLOBAL(textureFreeList) = NULL;
        GETEXTUREGLOBAL(texDictFreeList) = NULL;
    }
    textureModule.numInstances--;
    return instance;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Copies a name into a 32-character field; FALSE when it was too long and
// only its first 31 characters were kept.
static BOOL TextureCopyName(GeChar *field, const GeChar *name)
{
    // For example, a 40-character name is cut to 31 characters, field[31] gets the terminator and
    // the result is FALSE; a 31-character name fits whole and gives TRUE.
    size_t length = strlen(name);
    BOOL fits = length < geTEXTUREBASENAMELENGTH;
    if (!fits)
        length = geTEXTUREBASENAMELENGTH - 1;
    memcpy(field, name, length);
    field[length] = '\0';
    return fits;
}

static void TextureAnnihilate(GeTexture *texture)
{
    // The destructors may look at the texture: it counts as alive meanwhile.
    texture->refCount = 1;
    // Plugin destructors run first, then the texture leaves its dictionary, then the owned raster
    // is destroyed.
    _gePluginRegistryDeInitObject(&textureTKList, texture);
    if (texture->dict)
        GeTexDictionaryRemoveTexture(texture);
    if (texture->raster)
    {
        GeRasterDestroy(texture->raster);
        texture->raster = NULL;
    }
    // The count returns to 0 before the memory goes back to the free list.
    texture->refCount = 0;
    GeFreeListFree(GETEXTUREGLOBAL(textureFreeList), texture);
}

static BOOL TextureRasterTypeAllowed(const GeRaster *raster)
{
    // Only the type bits of cType are compared; texture, camera-texture and camera rasters are
    // accepted, and any other type fails the callers' assertions.
    GeInt32 type = raster->cType & geRASTERTYPEMASK;
    return type == geRASTERTYPETEXTURE || type == geRASTERTYPECAMERATEXTURE ||
           type == geRASTERTYPECAMERA;
}
