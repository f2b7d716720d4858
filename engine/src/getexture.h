// getexture.h - textures and texture dictionaries. A texture is a named,
// reference-counted binding of a raster with a filter mode and U and V
// addressing; a dictionary holds textures and finds them by name. The module
// keeps the list of dictionaries, the current one (a default dictionary is
// made at open), the find, read, mipmap-generation and mipmap-name callbacks
// and the mipmapping flags that steer texture reading.
#ifndef GETEXTURE_H
#define GETEXTURE_H

#include "geengine.h"
#include "geobject.h"
#include "geraster.h"
#include "plcore/gelinklist.h"
#include "plcore/geplugin.h"

struct GeImage;
struct GeTexDictionary;

// Texture names hold at most 31 characters and their terminator.
#define geTEXTUREBASENAMELENGTH 32
// Texture reading works on names of at most 255 characters; mipmap-name
// callbacks receive name and mask buffers of this size.
#define geTEXTURENAMEBUFFERSIZE 256

enum GeTextureFilterMode : GeInt32
{
    geFILTERNONE = 0,
    geFILTERPOINT = 1,
    geFILTERLINEAR = 2,
    geFILTERPOINTMIPPOINT = 3,
    geFILTERLINEARMIPPOINT = 4,
    geFILTERPOINTMIPLINEAR = 5,
    geFILTERLINEARMIPLINEAR = 6
};

enum GeTextureAddressMode : GeInt32
{
    geTEXTUREADDRESSNONE = 0,
    geTEXTUREADDRESSWRAP = 1,
    geTEXTUREADDRESSMIRROR = 2,
    geTEXTUREADDRESSCLAMP = 3,
    geTEXTUREADDRESSBORDER = 4
};

// The filter-and-addressing word: bits 0-7 filter, 8-11 U, 12-15 V; the
// higher bits are kept by every setter.
#define geTEXTUREFILTERMODEMASK 0x000000FFu
#define geTEXTUREADDRESSINGUMASK 0x00000F00u
#define geTEXTUREADDRESSINGVMASK 0x0000F000u
#define geTEXTUREADDRESSINGMASK (geTEXTUREADDRESSINGUMASK | geTEXTUREADDRESSINGVMASK)

// The most references a texture's count holds; GeTextureAddRef refuses one
// more (E_GE_RANGE).
#define geTEXTUREMAXREFCOUNT 0x7FFFFFFF

struct GeTexture
{
    GeRaster *raster;              // owned: destroyed with the texture
    GeTexDictionary *dict;
    GeLink lInDictionary;
    GeChar name[geTEXTUREBASENAMELENGTH];
    GeChar mask[geTEXTUREBASENAMELENGTH];
    GeUInt32 filterAddressing;
    GeInt32 refCount;
};

struct GeTexDictionary
{
    GeObject object; // type 6
    GeLinkList texturesInDict; // most recently added first
    GeLink lInInstance;
};

typedef GeTexture *(*GeTextureCallBackFind)(const GeChar *name);
typedef GeTexture *(*GeTextureCallBackRead)(const GeChar *name, const GeChar *maskName);
typedef GeRaster *(*GeTextureCallBackMipmapGeneration)(GeRaster *raster, GeImage *image);
typedef BOOL (*GeTextureCallBackMipmapName)(GeChar *name, GeChar *maskName, GeUInt8 mipLevel,
                                            GeInt32 format);
// Told a name of a texture chunk that the chunk reader refuses unread: one
// with a drive, a root or a parent folder, which would reach files outside
// the image path. No find or read callback sees such a name.
typedef void (*GeTextureCallBackNameRefused)(const GeChar *name);
typedef GeTexture *(*GeTextureCallBack)(GeTexture *texture, void *data);
typedef GeTexDictionary *(*GeTexDictionaryCallBack)(GeTexDictionary *dict, void *data);

// The module's block in the engine instance.
struct GeTextureGlobals
{
    GeLinkList texDictList; // most recently created first
    GeFreeList *textureFreeList;
    GeFreeList *texDictFreeList;
    GeTexDictionary *currentTexDict;
    GeTextureCallBackRead textureReadCallBack;
    GeTextureCallBackFind textureFindCallBack;
    BOOL haveTexMipmaps;
    BOOL generateTexMipmaps;
    GeTextureCallBackMipmapGeneration mipmapGenerationCallBack;
    GeTextureCallBackMipmapName mipmapNameCallBack;
    GeTextureCallBackNameRefused nameRefusedCallBack; // NULL: none
};

extern GeModuleInfo textureModule;
extern GePluginRegistry textureTKList;
extern GePluginRegistry texDictTKList;

#define GETEXTUREGLOBAL(var) (GEMODULEGLOBALS(GeTextureGlobals, textureModule)->var)

GeTexture *GeTextureCreate(GeRaster *raster);
GeTexture *GeTextureAddRef(GeTexture *texture);
BOOL GeTextureDestroy(GeTexture *texture);
GeTexture *GeTextureSetRaster(GeTexture *texture, GeRaster *raster);
GeRaster *GeTextureGetRaster(const GeTexture *texture);
GeTexture *GeTextureSetName(GeTexture *texture, const GeChar *name);
GeTexture *GeTextureSetMaskName(GeTexture *texture, const GeChar *maskName);
GeChar *GeTextureGetName(GeTexture *texture);
GeChar *GeTextureGetMaskName(GeTexture *texture);
GeTexDictionary *GeTextureGetDictionary(const GeTexture *texture);

GeTexture *GeTextureSetFilterMode(GeTexture *texture, GeUInt32 filtering);
GeUInt32 GeTextureGetFilterMode(const GeTexture *texture);
GeTexture *GeTextureSetAddressing(GeTexture *texture, GeUInt32 addressing);
GeTexture *GeTextureSetAddressingU(GeTexture *texture, GeUInt32 addressing);
GeTexture *GeTextureSetAddressingV(GeTexture *texture, GeUInt32 addressing);
GeUInt32 GeTextureGetAddressing(const GeTexture *texture);
GeUInt32 GeTextureGetAddressingU(const GeTexture *texture);
GeUInt32 GeTextureGetAddressingV(const GeTexture *texture);

GeTexDictionary *GeTexDictionaryCreate(void);
BOOL GeTexDictionaryDestroy(GeTexDictionary *dict);
GeTexture *GeTexDictionaryAddTexture(GeTexDictionary *dict, GeTexture *texture);
GeTexture *GeTexDictionaryRemoveTexture(GeTexture *texture);
GeTexture *GeTexDictionaryFindNamedTexture(GeTexDictionary *dict, const GeChar *name);
GeTexDictionary *GeTexDictionaryForAllTextures(GeTexDictionary *dict, GeTextureCallBack fpCallBack,
                                               void *data);
BOOL GeTexDictionaryForAllTexDictionaries(GeTexDictionaryCallBack fpCallBack, void *data);
GeTexDictionary *GeTexDictionarySetCurrent(GeTexDictionary *dict);
GeTexDictionary *GeTexDictionaryGetCurrent(void);

BOOL GeTextureSetFindCallBack(GeTextureCallBackFind callBack);
GeTextureCallBackFind GeTextureGetFindCallBack(void);
BOOL GeTextureSetReadCallBack(GeTextureCallBackRead callBack);
GeTextureCallBackRead GeTextureGetReadCallBack(void);
BOOL GeTextureSetMipmapGenerationCallBack(GeTextureCallBackMipmapGeneration callback);
GeTextureCallBackMipmapGeneration GeTextureGetMipmapGenerationCallBack(void);
BOOL GeTextureSetMipmapNameCallBack(GeTextureCallBackMipmapName callback);
GeTextureCallBackMipmapName GeTextureGetMipmapNameCallBack(void);
// NULL tells no one; none at open.
BOOL GeTextureSetNameRefusedCallBack(GeTextureCallBackNameRefused callBack);
BOOL GeTextureSetMipmapping(BOOL enable);
BOOL GeTextureGetMipmapping(void);
BOOL GeTextureSetAutoMipmapping(BOOL enable);
BOOL GeTextureGetAutoMipmapping(void);
BOOL _geTextureSetAutoMipMapState(BOOL enable);
BOOL _geTextureGetAutoMipMapState(void);
BOOL GeTextureGenerateMipmapName(GeChar *name, GeChar *maskName, GeUInt8 mipLevel,
                                 GeInt32 format);
BOOL GeTextureRasterGenerateMipmaps(GeRaster *raster, GeImage *image);

// Finds the named texture (one more reference) or reads it from image files
// through the read callback and adds it to the current dictionary.
GeTexture *GeTextureRead(const GeChar *name, const GeChar *maskName);

GeInt32 GeTextureRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                                GePluginObjectConstructor constructCB,
                                GePluginObjectDestructor destructCB,
                                GePluginObjectCopy copyCB);
GeInt32 GeTexDictionaryRegisterPlugin(GeInt32 size, GeUInt32 pluginID,
                                      GePluginObjectConstructor constructCB,
                                      GePluginObjectDestructor destructCB,
                                      GePluginObjectCopy copyCB);
GeInt32 GeTextureGetPluginOffset(GeUInt32 pluginID);
GeInt32 GeTexDictionaryGetPluginOffset(GeUInt32 pluginID);
BOOL GeTextureValidatePlugins(const GeTexture *texture);
BOOL GeTexDictionaryValidatePlugins(const GeTexDictionary *dict);
BOOL GeTextureSetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPrealloc);
BOOL GeTexDictionarySetFreeListCreateParams(GeInt32 blockSize, GeInt32 numBlocksToPrealloc);

void *_geTextureOpen(void *instance, GeInt32 offset, GeInt32 size);
void *_geTextureClose(void *instance, GeInt32 offset, GeInt32 size);

#endif
