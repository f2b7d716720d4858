// barights.h - render rights: the extension data (plugin id 0x1F) that says
// which plugin's pipeline draws an object, {plugin id, extra data} as two
// little-endian words, the extra data absent in a 4-byte form. Each object
// type that carries rights keeps one record that its rights read callback
// fills while the object's extension chunk is read; the object's reader
// clears it before and invokes the recorded plugin's rights callback after.
#ifndef BARIGHTS_H
#define BARIGHTS_H

#include "plcore/gepluginstream.h"
#include "plcore/gestream.h"

struct GxPipeline;

struct GpPluginRights
{
    GeUInt32 pluginID;
    GeUInt32 extraData;
};

// The sub-chunk's length for an object drawn by the pipeline: 8 when it is
// the object's own pipeline and a plugin owns it, else 0 (nothing written).
GeInt32 _gpRightsStreamGetSize(const GxPipeline *pipeline);
// Writes the pipeline's plugin id and plugin data word.
GeStream *_gpRightsStreamWrite(GeStream *stream, const GxPipeline *pipeline);

// Reads a rights sub-chunk of length bytes into rights: 4 bytes give extra
// data 0, 8 both words; a longer sub-chunk is reported (the rest is skipped
// by the extension reader), a shorter one is refused with E_GE_RANGE.
GeStream *_gpRightsStreamRead(GeStream *stream, GeInt32 length, GpPluginRights *rights);

// Calls the rights callback of the recorded plugin, if any, with the object.
void _gpRightsInvoke(GePluginRegistry *registry, const GpPluginRights *rights, void *object);

#endif
