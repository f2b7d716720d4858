// nativesector.h - the native-data extension (0x510) of world sectors: the
// size, write and read operations and the stream hooks the world-object
// module registers for them.
#ifndef NATIVESECTOR_H
#define NATIVESECTOR_H

#include "plcore/gestream.h"

struct GpWorldSector;

// Writes nothing for a sector whose world is not native or that holds no
// instance data.
GeStream *_gpWorldSectorNativeWrite(GeStream *stream, const GpWorldSector *sector);
GeStream *_gpWorldSectorNativeRead(GeStream *stream, GeInt32 length, GpWorldSector *sector);
// 0 for a sector whose world is not native or that holds no instance data.
GeInt32 _gpWorldSectorNativeSize(const GpWorldSector *sector);

GeStream *writeWorldSectorNative(GeStream *stream, GeInt32 length, const void *object, GeInt32 offset,
                                 GeInt32 size);
GeStream *readWorldSectorNative(GeStream *stream, GeInt32 length, void *object, GeInt32 offset, GeInt32 size);
GeInt32 sizeWorldSectorNative(const void *object, GeInt32 offset, GeInt32 size);

#endif
