// getexturestream.h - the binary forms of textures and dictionaries. A
// texture chunk carries no pixels: its filtering and addressing, its name
// and mask name, and its plugins' data; reading it finds or reads the
// texture by name. A dictionary chunk carries each texture in the driver's
// native form, so that it loads without image files.
#ifndef GETEXTURESTREAM_H
#define GETEXTURESTREAM_H

#include "getexture.h"
#include "plcore/gestream.h"

// Bit 16 of a texture chunk's word: the texture's raster does not make its
// mip levels automatically.
#define geTEXTURECHUNKNOTAUTOMIPMAP 0x10000u

struct GeTextureChunkInfo
{
    GeInt32 filtering;
    GeInt32 addressingU;
    GeInt32 addressingV;
};

GeUInt32 GeTextureStreamGetSize(const GeTexture *texture);
const GeTexture *GeTextureStreamWrite(const GeTexture *texture, GeStream *stream);
// Reads a texture chunk whose header has been read: the texture with one
// reference for the caller, or NULL.
GeTexture *GeTextureStreamRead(GeStream *stream);
// Reads it as GeTextureStreamRead does, telling apart a chunk that cannot be
// read (FALSE: its struct, a name or its extension is damaged) from one whose
// names find no texture (TRUE with *texture NULL).
BOOL _geTextureStreamReadChunk(GeStream *stream, GeTexture **texture);
// Reads only the struct chunk; bytesRead receives what it consumed.
GeTextureChunkInfo *_geTextureChunkInfoRead(GeStream *stream, GeTextureChunkInfo *textureChunkInfo,
                                            GeInt32 *bytesRead);

// 0 when a texture's native size cannot be had.
GeUInt32 GeTexDictionaryStreamGetSize(const GeTexDictionary *dict);
const GeTexDictionary *GeTexDictionaryStreamWrite(const GeTexDictionary *dict, GeStream *stream);
// Reads a dictionary chunk whose header has been read: a new dictionary
// (not made current) holding the textures, or NULL.
GeTexDictionary *GeTexDictionaryStreamRead(GeStream *stream);

GeInt32 GeTextureRegisterPluginStream(GeUInt32 pluginID, GePluginDataChunkReadCallBack readCB,
                                      GePluginDataChunkWriteCallBack writeCB,
                                      GePluginDataChunkGetSizeCallBack getSizeCB);
GeInt32 GeTexDictionaryRegisterPluginStream(GeUInt32 pluginID,
                                            GePluginDataChunkReadCallBack readCB,
                                            GePluginDataChunkWriteCallBack writeCB,
                                            GePluginDataChunkGetSizeCallBack getSizeCB);
GeInt32 GeTextureSetStreamAlwaysCallBack(GeUInt32 pluginID,
                                         GePluginDataChunkAlwaysCallBack alwaysCB);
GeInt32 GeTexDictionarySetStreamAlwaysCallBack(GeUInt32 pluginID,
                                               GePluginDataChunkAlwaysCallBack alwaysCB);

#endif
