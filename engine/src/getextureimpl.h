// getextureimpl.h - what the texture module's files share: the argument
// checks. Not for use outside the texture module.
#ifndef GETEXTUREIMPL_H
#define GETEXTUREIMPL_H

#include "getexture.h"
#include "geimage.h"
#include "plcore/gestream.h"

#define TEXTUREASSERTS(texture)                                              \
    do {                                                                     \
        GEASSERT(textureModule.numInstances);                                \
        GEASSERT(texture);                                                   \
        GEASSERT(0 < (texture->refCount));                                   \
    } while (0)

#define TEXDICTASSERTS(dict)                                                 \
    do {                                                                     \
        GEASSERT(textureModule.numInstances);                                \
        GEASSERT(dict);                                                      \
        GEASSERT((((const GeObject *)(dict))->type)==(6));                   \
    } while (0)

// Dictionary parts of the module's open and close: the dictionary free list,
// and the default dictionary (made current at open, destroyed at close if
// it still exists).
BOOL _geTexDictionaryCreateFreeList(void);
BOOL _geTexDictionaryOpenDefault(void);
void _geTexDictionaryCloseDefault(void);
// GeTexDictionaryAddTexture for callers that know whether the name is
// already in the dictionary (and so need no search): the same warning when
// it is, then the texture is added.
GeTexture *_geTexDictionaryAddTextureKnown(GeTexDictionary *dict, GeTexture *texture,
                                           BOOL duplicate);

// The default callbacks of texture reading, installed at open.
GeTexture *TextureDefaultFind(const GeChar *name);
GeTexture *TextureDefaultRead(const GeChar *name, const GeChar *maskName);
BOOL TextureDefaultMipmapName(GeChar *name, GeChar *maskName, GeUInt8 mipLevel, GeInt32 format);
GeRaster *TextureRasterDefaultBuildMipmaps(GeRaster *raster, GeImage *image);

// Texture reading makes at most this many mip levels (levels 0 to 15).
#define geTEXTUREMAXMIPLEVELS 16

// Palettising for palettised rasters: one image is replaced by one of the
// given depth (4 or 8); a set of mip levels is made to share one palette
// (written to palette, 256 entries), every level but keep being replaced.
BOOL PalettizeImage(GeImage **image, GeInt32 depth);
BOOL PalettizeMipmaps(GeRGBA *palette, const GeImage *keep, GeImage **images, GeInt32 count,
                      GeInt32 depth);

// The palette depth of a palettised raster format: 4, 8, or 0 for none.
#define TEXTUREPALETTEDEPTH(format) \
    (((format) & geRASTERFORMATPAL4) ? 4 : (((format) & geRASTERFORMATPAL8) ? 8 : 0))

// Reads a texture or dictionary struct chunk into a zeroed 32-bit word: at
// most 4 bytes, the rest of a longer struct skipped; length receives the
// struct's length. FALSE when the chunk is missing or short.
BOOL _geTextureReadStructWord(GeStream *stream, GeUInt32 *word, GeUInt32 *length);

#endif
