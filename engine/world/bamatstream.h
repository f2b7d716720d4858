// bamatstream.h - the material chunk (type 7): a 28-byte struct, the texture
// by name when the material is textured, and the material's plugin data,
// where its render rights (plugin id 0x1F: which plugin's pipeline draws it)
// ride.
#ifndef BAMATSTREAM_H
#define BAMATSTREAM_H

#include "plcore/gestream.h"
#include "world/bamateri.h"

// The material struct as stored, in native order after reading.
struct GpMaterialChunkInfo
{
    GeInt32 flags;    // written 0, ignored
    GeRGBA color;
    GeInt32 unused;   // written 0, ignored
    GeInt32 textured; // non-zero: a texture chunk follows
    GpSurfaceProperties surfaceProps;
};

// Reads a material chunk's contents (the stream inside the chunk): a new
// material with one reference, or NULL. A texture chunk damaged within its
// length leaves the material untextured, as one whose texture is not found
// does; the damage is kept for GpMaterialStreamTakeTextureDamage.
GpMaterial *GpMaterialStreamRead(GeStream *stream);
// The error of the first damaged texture chunk that material reads passed
// over since the last call ({0, E_GE_NOERROR} when none), and forgets it: a
// reader of a whole file takes it before and after the read to tell it.
GeError *GpMaterialStreamTakeTextureDamage(GeError *damage);
const GpMaterial *GpMaterialStreamWrite(const GpMaterial *material, GeStream *stream);
// The chunk's body length.
GeUInt32 GpMaterialStreamGetSize(const GpMaterial *material);

// Reads the next struct chunk into info; bytesRead gets its length + 12.
// A struct of 16 bytes or fewer gives surface properties 1.0, 1.0, 1.0.
GpMaterialChunkInfo *_gpMaterialChunkInfoRead(GeStream *stream, GpMaterialChunkInfo *info,
                                              GeInt32 *bytesRead);

// Rights stream callbacks of the material registry (plugin id 0x1F).
GeStream *_gpReadMaterialRights(GeStream *stream, GeInt32 length, void *object,
                                GeInt32 offset, GeInt32 size);
GeStream *_gpWriteMaterialRights(GeStream *stream, GeInt32 length, const void *object,
                                 GeInt32 offset, GeInt32 size);
GeInt32 _gpSizeMaterialRights(const void *object, GeInt32 offset, GeInt32 size);

#endif
