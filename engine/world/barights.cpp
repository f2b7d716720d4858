// barights.cpp - reading render rights and handing them to their plugin.
#include "world/barights.h"

#include "pipe/p2/gepipeline.h"
#include "plcore/gechunk.h"
#include "world/baworlderr.h"

// The rights take 8 bytes (plugin id and extra data) only when the pipeline has a nonzero plugin
// id. Otherwise the size is 0 and nothing is written.
GeInt32 _gpRightsStreamGetSize(const GxPipeline *pipeline)
{
    return pipeline && pipeline->pluginId ? 8 : 0;
}

GeStream *_gpRightsStreamWrite(GeStream *stream, const GxPipeline *pipeline)
{
    GECHECK(pipeline && pipeline->pluginId, NULL);
    GeInt32 words[2] = {(GeInt32)pipeline->pluginId, (GeInt32)pipeline->pluginExtraData};
    return GeStreamWriteInt32(stream, words, sizeof(words));
}

GeStream *_gpRightsStreamRead(GeStream *stream, GeInt32 length, GpPluginRights *rights)
{
    // A length other than 4 or 8 only produces a message. Lengths under 4 then fail, and at most 8
    // bytes are read.
    if (length != 4 && length != 8)
        GEMESSAGE("Render rights of %d bytes: 4 or 8 expected", (int)length);
    if (length < 4)
    {
        GPWORLDERROR(E_GE_RANGE);
        return NULL;
    }
    GeInt32 words[2] = {0, 0};
    // The 4-byte form leaves extraData at 0.
    GeUInt32 bytes = length >= 8 ? 8 : 4;
    if (!GeStreamReadInt32(stream, words, bytes))
        return NULL;
    rights->pluginID = (GeUInt32)words[0];
    rights->extraData = (GeUInt32)words[1];
    return stream;
}

// A plugin id of 0 means there are no rights, so nothing is invoked.
void _gpRightsInvoke(GePluginRegistry *registry, const GpPluginRights *rights, void *object)
{
    // A plugin without a rights callback leaves the object as read.
    if (rights->pluginID)
        _gePluginRegistryInvokeRights(registry, rights->pluginID, object, rights->extraData);
}
