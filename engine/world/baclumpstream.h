// baclumpstream.h - the clump chunk (type 16), the form of a model file: the
// counts, the frame hierarchy as a frame list, a geometry list (type 26)
// that lets atomics share geometries, the atomic chunks (type 20), each
// light and camera after the index of its frame, and the clump's plugin
// data. An atomic chunk written on its own carries its geometry.
//
// Loading a model:
//
//   GeStream *stream = GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, "tree.dff");
//   GpClump *clump = NULL;
//   if (GeStreamFindChunk(stream, gpID_CLUMP, NULL, NULL))
//       clump = GpClumpStreamRead(stream);
//   GeStreamClose(stream, NULL);
#ifndef BACLUMPSTREAM_H
#define BACLUMPSTREAM_H

#include "plcore/gestream.h"
#include "world/baclump.h"

// The clump struct, native order after reading.
struct GpClumpChunkInfo
{
    GeInt32 numAtomics;
    GeInt32 numLights;
    GeInt32 numCameras;
};

// Reads the body of a clump chunk whose header has been read: a new clump
// with its frames, atomics, lights and cameras, or NULL with everything
// read so far destroyed.
GpClump *GpClumpStreamRead(GeStream *stream);
const GpClump *GpClumpStreamWrite(const GpClump *clump, GeStream *stream);
// The chunk's body length, or 0 when its temporary lists cannot be built.
GeUInt32 GpClumpStreamGetSize(const GpClump *clump);

// A standalone atomic chunk: its frame and geometry indices are written 0,
// its geometry follows its struct. The atomic read has no frame.
GpAtomic *GpAtomicStreamRead(GeStream *stream);
const GpAtomic *GpAtomicStreamWrite(const GpAtomic *atomic, GeStream *stream);
GeUInt32 GpAtomicStreamGetSize(const GpAtomic *atomic);

// Reads the next struct chunk (of exactly 12 bytes) into info.
GpClumpChunkInfo *_gpClumpChunkInfoRead(GeStream *stream, GpClumpChunkInfo *info,
                                        GeInt32 *bytesRead);

// Rights stream callbacks of the atomic registry (plugin id 0x1F).
GeStream *_gpReadAtomicRights(GeStream *stream, GeInt32 length, void *object, GeInt32 offset,
                              GeInt32 size);
GeStream *_gpWriteAtomicRights(GeStream *stream, GeInt32 length, const void *object,
                               GeInt32 offset, GeInt32 size);
GeInt32 _gpSizeAtomicRights(const void *object, GeInt32 offset, GeInt32 size);

#endif
