// getexdict.cpp - texture dictionaries: containers of named textures (most
// recently added first) found by case-folded name, the module's list of
// dictionaries, the current and the default dictionary, and the dictionary
// plugin registry. A dictionary holds no reference on its textures.
#include "getextureimpl.h"

#include <cstring>

// Module state.
GePluginRegistry texDictTKList = GEPLUGINREGISTRYINIT(sizeof(GeTexDictionary));
// Set by _geTexDictionaryOpenDefault and cleared by GeTexDictionaryDestroy when that dictionary
// goes, so _geTexDictionaryCloseDefault never destroys a dictionary twice.
static GeTexDictionary *defaultTexDict = NULL;
// Read only by _geTexDictionaryCreateFreeList, so a change made through
// GeTexDictionarySetFreeListCreateParams affects only free lists created after it.
static GeInt32 texDictFreeListBlockSize = 5;
static GeInt32 texDictFreeListPreallocBlocks = 1;

#define geTEXDICTHINT (geMEMHINTOBJECT | 0x16)

static BOOL TextureNameMatches(const GeChar *stored, const GeChar *name);

// The dictionary is linked into the module's list only after its plugin constructors succeed, so
// GeTexDictionaryForAllTexDictionaries and TextureDefaultFind only ever see complete dictionaries.
// The module must be open, since the free list and the list live in its globals.
GeTexDictionary *GeTexDictionaryCreate(void)
{
    GEASSERT(textureModule.numInstances);
    GeTexDictionary *dict =
        (GeTexDictionary *)GeFreeListAlloc(GETEXTUREGLOBAL(texDictFreeList), geTEXDICTHINT);
    if (!dict)
        return NULL;
    GEASSERT(GEFREELISTALIGNED(dict, GETEXTUREGLOBAL(texDictFreeList)));

    geObjectInitialize(dict, geOBJECTTYPETEXDICTIONARY, 0);
    GeLinkListInitialize(&dict->texturesInDict);
    // On a plugin constructor failure the block goes back to the free list unlinked, and the
    // caller gets NULL.
    if (!_gePluginRegistryInitObject(&texDictTKList, dict))
    {
        GeFreeListFree(GETEXTUREGLOBAL(texDictFreeList), dict);
        return NULL;
    }
    GeLinkListAddLLLink(&GETEXTUREGLOBAL(texDictList), &dict->lInInstance);
    return dict;
}

// Current and default pointers are cleared first, so GeTexDictionaryGetCurrent returns NULL rather
// than the freed block and closing the default does not destroy it again. Returns TRUE in every
// case.
BOOL GeTexDictionaryDestroy(GeTexDictionary *dict)
{
    TEXDICTASSERTS(dict);
    if (GETEXTUREGLOBAL(currentTexDict) == dict)
        GETEXTUREGLOBAL(currentTexDict) = NULL;
    if (defaultTexDict == dict)
        defaultTexDict = NULL;

    // One reference goes from each texture although adding took none.
    GeLink *end = GeLinkListGetTerminator(&dict->texturesInDict);
    GeLink *cur = GeLinkListGetFirstLLLink(&dict->texturesInDict);
    while (cur != end)
    {
        // The successor is read before the destroy, which may free the texture and so its link.
        GeLink *next = cur->next;
        GeTexture *texture = GELLLINKGETDATA(cur, GeTexture, lInDictionary);
        GeTextureDestroy(texture);
        cur = next;
    }
    // Survivors must not keep pointing into the freed dictionary.
    while (!GeLinkListEmpty(&dict->texturesInDict))
    {
        GeTexture *texture = GELLLINKGETDATA(GeLinkListGetFirstLLLink(&dict->texturesInDict),
                                             GeTexture, lInDictionary);
        // Each pass unlinks the first link, so the loop ends once the list is empty.
        GeTexDictionaryRemoveTexture(texture);
    }

    // Plugin destructors run while the block is still allocated and linked; only then is it
    // unlinked from the module list and freed.
    _gePluginRegistryDeInitObject(&texDictTKList, dict);
    GeLLLinkRemove(&dict->lInInstance);
    GeFreeListFree(GETEXTUREGLOBAL(texDictFreeList), dict);
    return TRUE;
}

// The name search only decides whether to report a duplicate: the texture is added either way, and
// as it goes to the front, later name lookups find it rather than the older one.
GeTexture *GeTexDictionaryAddTexture(GeTexDictionary *dict, GeTexture *texture)
{
    TEXDICTASSERTS(dict);
    TEXTUREASSERTS(texture);
    return _geTexDictionaryAddTextureKnown(dict, texture,
                                           GeTexDictionaryFindNamedTexture(dict, texture->name) != NULL);
}

// For callers that already know whether the name is taken, such as the stream reader, which keeps
// a set of names and so avoids the list walk here. Takes no reference on the texture.
GeTexture *_geTexDictionaryAddTextureKnown(GeTexDictionary *dict, GeTexture *texture,
                                           BOOL duplicate)
{
    if (duplicate)
        _geDebugReport(geDEBUGMESSAGETYPEMESSAGE, __FILE__, __LINE__, "GeTexDictionaryAddTexture",
                       _geDebugPrintf("Texture name \"%s\" already exist in the dictionary.",
                                      texture->name));
    // A texture is in at most one dictionary: it leaves its old one first, so adding it again to
    // the same dictionary moves it to the front.
    if (texture->dict)
        GeTexDictionaryRemoveTexture(texture);
    texture->dict = dict;
    GeLinkListAddLLLink(&dict->texturesInDict, &texture->lInDictionary);
    return texture;
}

GeTexture *GeTexDictionaryRemoveTexture(GeTexture *texture)
{
    TEXTUREASSERTS(texture);
    // A texture in no dictionary is returned unchanged.
    if (texture->dict)
    {
        GeLLLinkRemove(&texture->lInDictionary);
        // Self-linked so the texture's link no longer points into the dictionary's list once it
        // has left.
        texture->lInDictionary.next = &texture->lInDictionary;
        texture->lInDictionary.prev = &texture->lInDictionary;
        texture->dict = NULL;
    }
    return texture;
}

// Linear walk from the front; the first match wins. Matching folds only a-z, so "Brick" finds
// "BRICK" but not "Brick2".
GeTexture *GeTexDictionaryFindNamedTexture(GeTexDictionary *dict, const GeChar *name)
{
    TEXDICTASSERTS(dict);
    GEASSERT(name);
    GeLink *end = GeLinkListGetTerminator(&dict->texturesInDict);
    for (GeLink *cur = GeLinkListGetFirstLLLink(&dict->texturesInDict); cur != end;
         cur = cur->next)
    {
        GeTexture *texture = GELLLINKGETDATA(cur, GeTexture, lInDictionary);
        if (TextureNameMatches(texture->name, name))
            return texture;
    }
    return NULL;
}

GeTexDictionary *GeTexDictionaryForAllTextures(GeTexDictionary *dict, GeTextureCallBack fpCallBack,
                                               void *data)
{
    TEXDICTASSERTS(dict);
    GEASSERT(fpCallBack);
    GeLink *end = GeLinkListGetTerminator(&dict->texturesInDict);
    GeLink *cur = GeLinkListGetFirstLLLink(&dict->texturesInDict);
    // The walk stops at the first callback that returns NULL; the dictionary is returned whether
    // or not it stopped early.
    while (cur != end)
    {
        // Taken first: the callback may remove or destroy its texture.
        GeLink *next = cur->next;
        if (!fpCallBack(GELLLINKGETDATA(cur, GeTexture, lInDictionary), data))
            break;
        cur = next;
    }
    return dict;
}

BOOL GeTexDictionaryForAllTexDictionaries(GeTexDictionaryCallBack fpCallBack, void *data)
{
    GEASSERT(textureModule.numInstances);
    GEASSERT(fpCallBack);
    GeLinkList *list = &GETEXTUREGLOBAL(texDictList);
    GeLink *end = GeLinkListGetTerminator(list);
    GeLink *cur = GeLinkListGetFirstLLLink(list);
    // Stops at the first callback returning NULL, yet returns TRUE either way.
    while (cur != end)
    {
        GeLink *next = cur->next;
        if (!fpCallBack(GELLLINKGETDATA(cur, GeTexDictionary, lInInstance), data))
            break;
        cur = next;
    }
    return TRUE;
}

GeTexDictionary *GeTexDictionarySetCurrent(GeTexDictionary *dict)
{
    GEASSERT(textureModule.numInstances);
    // NULL is accepted: GeTextureRead then adds read textures to no dictionary, and
    // TextureDefaultFind searches every dictionary.
    GETEXTUREGLOBAL(currentTexDict) = dict;
    return dict;
}

GeTexDictionary *GeTexDictionaryGetCurrent(void)
{
    GEASSERT(textureModule.numInstances);
    return GETEXTUREGLOBAL(currentTexDict);
}

GeInt32 GeTexDictionaryRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                                      GePluginObjectConstructor constructCB,
                                      GePluginObjectDestructor destructCB,
                                      GePluginObjectCopy copyCB)
{
    // Registration must precede the module opening, because the free list's block size comes from
    // the registry's objectSize, which grows with each plugin's size.
    GEASSERT(!textureModule.numInstances);
    GEASSERT(size >= 0);
    return _gePluginRegistryAddPlugin(&texDictTKList, size, pluginID, constructCB, destructCB,
                                      copyCB);
}

GeInt32 GeTexDictionaryGetPluginOffset(GeUInt32 pluginID)
{
    return _gePluginRegistryGetPluginOffset(&texDictTKList, pluginID);
}

BOOL GeTexDictionaryValidatePlugins(const GeTexDictionary *dict)
{
    TEXDICTASSERTS(dict);
    return _gePluginRegistryValidateObject(&texDictTKList, dict);
}

// Not checked; the values are only used when the free list is next created.
BOOL GeTexDictionarySetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPrealloc)
{
    texDictFreeListBlockSize = blockSize;
    texDictFreeListPreallocBlocks = numBlocksToPrealloc;
    return TRUE;
}

BOOL _geTexDictionaryCreateFreeList(void)
{
    // Entries hold pointers: aligned as the record, not to 4 bytes.
    GETEXTUREGLOBAL(texDictFreeList) = GeFreeListCreateAndPreallocateSpace(
        texDictTKList.objectSize, texDictFreeListBlockSize, (GeInt32)alignof(GeTexDictionary),
        texDictFreeListPreallocBlocks, NULL, geMEMHINTENGINE | 0x408);
    return GETEXTUREGLOBAL(texDictFreeList) != NULL;
}

BOOL _geTexDictionaryOpenDefault(void)
{
    // A failure here returns FALSE with no current dictionary set.
    defaultTexDict = GeTexDictionaryCreate();
    if (!defaultTexDict)
        return FALSE;
    GeTexDictionarySetCurrent(defaultTexDict);
    return TRUE;
}

void _geTexDictionaryCloseDefault(void)
{
    if (defaultTexDict)
        GeTexDictionaryDestroy(defaultTexDict);
    defaultTexDict = NULL;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Equal character by character after folding a-z to A-Z, and of equal length.
static BOOL TextureNameMatches(const GeChar *stored, const GeChar *name)
{
    // Example: "wall" against "WALL" compares W, A, L, L, then two terminators and matches;
    // against "WALLS" it reaches '\0' against 'S' and fails.
    for (;; stored++, name++)
    {
        GeChar a = *stored, b = *name;
        if (a >= 'a' && a <= 'z')
            a = (GeChar)(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = (GeChar)(b - 'a' + 'A');
        if (a != b)
            return FALSE;
        // a equals b here, so both strings end together; a shorter name always fails one step
        // earlier.
        if (a == '\0')
            return TRUE;
    }
}
