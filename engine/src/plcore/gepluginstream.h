// gepluginstream.h - plugin data in extension chunks: an object's plugins
// save their areas as sub-chunks (type = the plugin's id) of the extension
// chunk (type 3) that the object's writer places last. A reader hands each
// sub-chunk to the plugin registered with its id and skips the others.
//
// An object type wraps these for its registry; a plugin attaches its
// callbacks through the wrappers after registering, for instance
//
//   GeInt32 GeCameraRegisterPluginStream(GeUInt32 pluginID,
//       GePluginDataChunkReadCallBack readCB, GePluginDataChunkWriteCallBack writeCB,
//       GePluginDataChunkGetSizeCallBack getSizeCB)
//   {
//       return _gePluginRegistryAddPluginStream(&cameraTKList, pluginID,
//                                               readCB, writeCB, getSizeCB);
//   }
//
// and the object's stream functions end with
//
//   size += 12 + _gePluginRegistryGetSize(&cameraTKList, camera);     // size
//   if (!_gePluginRegistryWriteDataChunks(&cameraTKList, stream, camera)) ...
//   if (!_gePluginRegistryReadDataChunks(&cameraTKList, stream, camera)) ...
//
// A read callback is given the sub-chunk's body length and must read no
// more than that; what it leaves unread is skipped.
#ifndef GEPLUGINSTREAM_H
#define GEPLUGINSTREAM_H

#include "plcore/geplugin.h"

// Each returns the plugin's offset in the object, or -1 when the id is not
// registered.
GeInt32 _gePluginRegistryAddPluginStream(GePluginRegistry *reg, GeUInt32 pluginID,
                                         GePluginDataChunkReadCallBack readCB,
                                         GePluginDataChunkWriteCallBack writeCB,
                                         GePluginDataChunkGetSizeCallBack getSizeCB);
GeInt32 _gePluginRegistryAddPlgnStrmlwysCB(GePluginRegistry *reg, GeUInt32 pluginID,
                                           GePluginDataChunkAlwaysCallBack alwaysCB);
GeInt32 _gePluginRegistryAddPlgnStrmRightsCB(GePluginRegistry *reg, GeUInt32 pluginID,
                                             GePluginDataChunkRightsCallBack rightsCB);

// The extension chunk's body size (its 12-byte header not included).
GeInt32 _gePluginRegistryGetSize(GePluginRegistry *reg, const void *object);
GePluginRegistry *_gePluginRegistryWriteDataChunks(GePluginRegistry *reg, GeStream *stream,
                                                   const void *object);
GePluginRegistry *_gePluginRegistryReadDataChunks(GePluginRegistry *reg, GeStream *stream,
                                                  void *object);
GePluginRegistry *_gePluginRegistrySkipDataChunks(GePluginRegistry *reg, GeStream *stream);
// The registry when the plugin's rights callback accepted (result above 0).
GePluginRegistry *_gePluginRegistryInvokeRights(GePluginRegistry *reg, GeUInt32 pluginID,
                                                void *object, GeUInt32 extraData);

#endif
