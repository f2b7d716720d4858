// gphanimstream.cpp - the frame extension in model files: the frame's node
// id and, on the frame that carries it, the hierarchy's flags, keyframe size
// and node table. Everything read is checked (length, node count, keyframe
// size, a tree of push and pop flags) before the hierarchy is made.
#include "plugin/hanim/gphanim.h"

// Bytes before the node records: version, id, node count, flags, keyframe
// size; 12 of them when there is no hierarchy.
#define gpHANIMSTREAMHEADERSIZE 20
#define gpHANIMSTREAMIDSIZE 12
#define gpHANIMSTREAMNODESIZE 12
// The largest interpolated keyframe a streamed hierarchy may reserve per node.
#define gpHANIMMAXSTREAMKEYFRAMESIZE 1024

static BOOL HierarchyStreamed(const GpHAnimHierarchy *hierarchy);

GeStream *HAnimRead(GeStream *stream, GeInt32 length, void *object, GeInt32 offset,
                    GeInt32 /*size*/)
{
    GpHAnimFrameExtension *extension = (GpHAnimFrameExtension *)((GeUInt8 *)object + offset);
    GeInt32 head[3]; // version, id, node count
    if (length < gpHANIMSTREAMIDSIZE)
    {
        GEERROR(E_GE_RANGE);
        return NULL;
    }
    if (!GeStreamReadInt32(stream, head, sizeof(head)))
        return NULL;
    if (head[0] != gpHANIMSTREAMVERSION)
    {
        GEERROR(E_GE_RANGE);
        return NULL;
    }
    extension->id = head[1];
    const GeInt32 numNodes = head[2];
    if (numNodes < 1)
        return stream;

    // The count sizes the hierarchy: it must agree with the length.
    GeInt32 settings[2]; // flags, keyframe size
    if (numNodes > gpHANIMMAXSTREAMNODES ||
        length != gpHANIMSTREAMHEADERSIZE + gpHANIMSTREAMNODESIZE * numNodes)
    {
        GEERROR(E_GE_RANGE);
        return NULL;
    }
    if (!GeStreamReadInt32(stream, settings, sizeof(settings)))
        return NULL;
    GpHAnimNodeInfo nodes[gpHANIMMAXSTREAMNODES];
    for (GeInt32 i = 0; i < numNodes; i++)
    {
        GeInt32 record[3]; // id, index, flags
        if (!GeStreamReadInt32(stream, record, sizeof(record)))
            return NULL;
        nodes[i].nodeID = record[0];
        nodes[i].nodeIndex = record[1];
        nodes[i].flags = record[2];
        nodes[i].pFrame = NULL;
    }
    // Keyframes smaller than the standard ones are raised to them. A
    // streamed hierarchy owns its node table and matrices, so it is never a
    // sub-hierarchy; its flags must make one tree; and a second hierarchy
    // for one frame would lose the first.
    const GeInt32 flags = settings[0];
    GeInt32 keyFrameSize = settings[1];
    if (keyFrameSize < gpHANIMSTDKEYFRAMESIZE)
        keyFrameSize = gpHANIMSTDKEYFRAMESIZE;
    if ((flags & gpHANIMHIERARCHYSUBHIERARCHY) || keyFrameSize > gpHANIMMAXSTREAMKEYFRAMESIZE ||
        !_gpHAnimNodeFlagsValid(nodes, numNodes) || extension->hierarchy)
    {
        GEERROR(E_GE_RANGE);
        return NULL;
    }

    GpHAnimHierarchy *hierarchy = _gpHAnimHierarchyAllocate(numNodes, flags, keyFrameSize);
    GEASSERT(hierarchy);
    if (!hierarchy)
        return NULL;
    for (GeInt32 i = 0; i < numNodes; i++)
        hierarchy->pNodeInfo[i] = nodes[i];
    hierarchy->parentFrame = (GeFrame *)object;
    extension->hierarchy = hierarchy;
    return stream;
}

GeStream *HAnimWrite(GeStream *stream, GeInt32 /*length*/, const void *object, GeInt32 offset,
                     GeInt32 /*size*/)
{
    const GpHAnimFrameExtension *extension =
        (const GpHAnimFrameExtension *)((const GeUInt8 *)object + offset);
    const GpHAnimHierarchy *hierarchy = extension->hierarchy;
    const BOOL streamed = HierarchyStreamed(hierarchy);
    const GeInt32 head[3] = {gpHANIMSTREAMVERSION, extension->id,
                             streamed ? hierarchy->numNodes : 0};
    if (!GeStreamWriteInt32(stream, head, sizeof(head)))
        return NULL;
    if (!streamed)
        return stream;
    const GeInt32 settings[2] = {hierarchy->flags, hierarchy->currentAnim->maxInterpKeyFrameSize};
    if (!GeStreamWriteInt32(stream, settings, sizeof(settings)))
        return NULL;
    for (GeInt32 i = 0; i < hierarchy->numNodes; i++)
    {
        const GpHAnimNodeInfo *node = &hierarchy->pNodeInfo[i];
        const GeInt32 record[3] = {node->nodeID, node->nodeIndex, node->flags};
        if (!GeStreamWriteInt32(stream, record, sizeof(record)))
            return NULL;
    }
    return stream;
}

GeInt32 HAnimSize(const void *object, GeInt32 offset, GeInt32 /*size*/)
{
    const GpHAnimFrameExtension *extension =
        (const GpHAnimFrameExtension *)((const GeUInt8 *)object + offset);
    if (HierarchyStreamed(extension->hierarchy))
        return gpHANIMSTREAMHEADERSIZE + gpHANIMSTREAMNODESIZE * extension->hierarchy->numNodes;
    if (extension->id == -1 && !extension->hierarchy)
        return 0;
    return gpHANIMSTREAMIDSIZE;
}

BOOL _gpHAnimNodeFlagsValid(const GpHAnimNodeInfo *nodes, GeInt32 numNodes)
{
    // depth - 1 pushes are outstanding; a pop at depth 1 closes the tree.
    GeInt32 depth = 1;
    for (GeInt32 i = 0; i < numNodes; i++)
    {
        if (depth == 0)
            return FALSE;
        const GeInt32 stackFlags = nodes[i].flags & (gpHANIMNODEPUSH | gpHANIMNODEPOP);
        if (stackFlags == gpHANIMNODEPUSH && ++depth > HANIMMATRIXSTACKHEIGHT)
            return FALSE;
        if (stackFlags == gpHANIMNODEPOP)
            depth--;
    }
    return depth == 0;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Sub-hierarchies live in their parent's data and are not written.
static BOOL HierarchyStreamed(const GpHAnimHierarchy *hierarchy)
{
    return hierarchy && !(hierarchy->flags & gpHANIMHIERARCHYSUBHIERARCHY);
}
