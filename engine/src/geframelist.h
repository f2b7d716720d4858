// geframelist.h - frame lists: the frames of one hierarchy in a fixed order
// (the root, then each frame's later siblings with their subtrees before its
// own children), so that other chunks can name a frame by its index; and
// their binary form, the frame-list chunk, which rebuilds the hierarchy.
// Also the stream callbacks of frame plugins, whose data rides in each
// frame's extension chunk.
#ifndef GEFRAMELIST_H
#define GEFRAMELIST_H

#include "geframe.h"
#include "plcore/gestream.h"

// The most frames a list read from a file may hold: far above any real
// model's hierarchy (a skinned one drives at most 256 bones), and read in
// milliseconds, where a chain of 950,000 frames took seconds and 265 MB.
#define geFRAMELISTMAXFRAMES 16384

struct GeFrameList
{
    GeFrame **frames;
    GeInt32 numFrames;
};

// One frame record of the chunk: the modelling matrix's four rows, the list
// index of the parent (-1 for none) and the matrix flags as they were.
struct geStreamFrame
{
    GeV3d right;
    GeV3d up;
    GeV3d at;
    GeV3d pos;
    GeInt32 parentIndex;
    GeUInt32 data; // matrix flags; not used by the reader
};

GeFrameList *_geFrameListInitialize(GeFrameList *frameList, GeFrame *frame);
BOOL _geFrameListFindFrame(const GeFrameList *frameList, const GeFrame *frame,
                           GeInt32 *npIndex);
GeFrameList *_geFrameListDeinitialize(GeFrameList *frameList);
GeUInt32 _geFrameListStreamGetSize(const GeFrameList *frameList);
const GeFrameList *_geFrameListStreamWrite(const GeFrameList *frameList, GeStream *stream);
// Reads a frame-list chunk whose header has been read; the caller owns the
// frames and deinitialises the list. A list of more than 16,384 frames is
// refused (E_GE_RANGE) before any frame is made.
GeFrameList *_geFrameListStreamRead(GeStream *stream, GeFrameList *frameList);
// With 1 (the default) read frames are attached with update and read roots
// are marked; with 0 nothing is marked.
GeInt32 GeFrameListSetAutoUpdate(GeInt32 flag);

GeInt32 GeFrameRegisterPluginStream(GeUInt32 pluginID, GePluginDataChunkReadCallBack readCB,
                                    GePluginDataChunkWriteCallBack writeCB,
                                    GePluginDataChunkGetSizeCallBack getSizeCB);
GeInt32 GeFrameSetStreamAlwaysCallBack(GeUInt32 pluginID,
                                       GePluginDataChunkAlwaysCallBack alwaysCB);

#endif
