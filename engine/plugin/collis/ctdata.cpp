// ctdata.cpp - collision trees in memory and in streams: creation in one
// block, the current layout (chunk 44), the conversion of the old layout and
// the soundness check that every reader applies before a tree is kept.
#include "plugin/collis/ctdata.h"

#include <cstring>

#include "plcore/gechunk.h"
#include "plugin/collis/colldata.h"

// Memory hint passed to GeMalloc for tree blocks: geMEMHINTOBJECT combined with the tree chunk id.
#define gpCOLLTREEHINT (geMEMHINTOBJECT | geID_COLLTREE)
// The struct's header: flags, box minimum, box maximum, entries, splits.
#define COLLTREEHEADERBYTES 36
// Bytes per split record in the stream: two 8-byte nodes, left first, as WriteNode lays them out.
#define COLLTREESPLITBYTES 16
// Old layout: a split record, a leaf word, a map word.
#define PRE36001SPLITBYTES 16
// An old leaf word holds the leaf's entry count in its high half and its first entry in its low
// half; an old map word names a triangle in its low half.
#define PRE36001WORDBYTES 4
// An old node kind byte equal to this marks a child that is a split; any other value marks a leaf.
#define PRE36001SPLITKIND 2

static BOOL ReadBytes(GpCollTreeReader *reader, void *buffer, GeUInt32 bytes);
static BOOL FindChunk(GpCollTreeReader *reader, GeUInt32 type);
static void WriteNode(GeUInt8 *out, const GpCollTreeNode *node);
static void ReadNode(const GeUInt8 *in, GpCollTreeNode *node);
static GeUInt32 ReadWord(const GeUInt8 *in);
static void PutWord(GeUInt8 *out, GeUInt32 word);
static GpCollTreeReadResult ConversionFailed(GpCollTree *tree);
static GpCollTreeReadResult TreeRefused(GpCollTree *tree);
static BOOL MapIsPermutation(const GeUInt16 *map, GeUInt32 numEntries);

// Allocates the tree, its split array and its map in one block, so _gpCollTreeDestroy releases
// everything with one GeFree. The splits and map are left unfilled for the caller.
GpCollTree *_gpCollTreeCreate(GeUInt16 numEntries, GeUInt16 numSplits, const GeBBox *bbox,
                              GeUInt32 flags)
{
    size_t bytes = sizeof(GpCollTree);
    // The 15 spare bytes let the split array start on a 16-byte boundary wherever the struct ends.
    if (numSplits > 0)
        bytes += 15 + sizeof(GpCollTreeSplit) * numSplits;
    // The one spare byte lets the map start on a 2-byte boundary after the splits.
    if (flags & gpCOLLTREEFLAGMAP)
        bytes += 1 + sizeof(GeUInt16) * numEntries;
    GpCollTree *tree = (GpCollTree *)GeMalloc(bytes, gpCOLLTREEHINT);
    if (!tree)
    {
        GPCOLLISERROR(E_GE_NOMEM, (GeInt32)bytes);
        return NULL;
    }
    tree->flags = flags;
    tree->numEntries = numEntries;
    tree->numSplits = numSplits;
    tree->bbox = *bbox;
    // end walks past the struct and then past each part as it is placed in the block.
    uintptr_t end = (uintptr_t)(tree + 1);
    tree->splits = NULL;
    if (numSplits > 0)
    {
        // Rounds up to 16: a struct ending at offset 0x28 puts the splits at 0x30, within the 15
        // bytes reserved.
        end = (end + 15) & ~(uintptr_t)15;
        tree->splits = (GpCollTreeSplit *)end;
        end += sizeof(GpCollTreeSplit) * numSplits;
    }
    tree->map = NULL;
    if (flags & gpCOLLTREEFLAGMAP)
        tree->map = (GeUInt16 *)((end + 1) & ~(uintptr_t)1);
    return tree;
}

// Frees the whole block made by _gpCollTreeCreate; the splits and map go with it.
void _gpCollTreeDestroy(GpCollTree *tree)
{
    GeFree(tree);
}

GeUInt16 *GpCollTreeGetEntryMap(const GpCollTree *tree)
{
    // GECHECK returns NULL when tree is NULL. Otherwise this returns the map, which is NULL for
    // trees created without gpCOLLTREEFLAGMAP.
    GECHECK(tree, NULL);
    return tree->map;
}

BOOL _gpCollTreeIsSound(const GpCollTree *tree, GeInt32 numTriangles)
{
    // Queries test only the tree's entries: a triangle left out, or named
    // twice in place of another, would be missed where testing every
    // triangle finds it.
    if (tree->numEntries == 0 || tree->numEntries != numTriangles ||
        (tree->map && !MapIsPermutation(tree->map, tree->numEntries)))
        return FALSE;
    // A tree without splits is one leaf over all its entries, so its count must fit a leaf;
    // TreeRootNode stores that count in a byte.
    if (tree->numSplits == 0)
        return tree->numEntries <= gpCOLLSECTOR_CONTENTS_MAXCOUNT;

    // Depth first, left first, as the walks go: each pending node with the
    // split that holds it and its depth in splits.
    struct Pending
    {
        const GpCollTreeNode *node;
        // Split that holds the node, or -1 for the root, so that split 0 is accepted there.
        GeInt32 parent;
        GeInt32 depth;
    } stack[gpCOLLTREE_MAXDEPTH + 1];
    GeInt32 count = 0;
    const GpCollTreeNode root = {0, gpCOLLTREENODESPLIT, 0, 0.0f};
    stack[count++] = {&root, -1, 0};
    // First entry the next leaf must start at. Leaves must tile 0 .. numEntries - 1 in walk order:
    // leaves of 3 and 5 entries must start at 0 and at 3.
    GeUInt32 nextEntry = 0;
    // Counts the splits reached; going past numSplits means some split was reached twice.
    GeInt32 splitsVisited = 0;
    while (count > 0)
    {
        Pending top = stack[--count];
        if (top.node->count != gpCOLLTREENODESPLIT)
        {
            // A leaf of 0 entries passes without moving nextEntry.
            if (top.node->count > gpCOLLSECTOR_CONTENTS_MAXCOUNT || top.node->index != nextEntry)
                return FALSE;
            nextEntry += top.node->count;
            continue;
        }
        // Children after their parent make cycles impossible; the visit
        // count refuses splits shared by two parents.
        GeInt32 index = top.node->index;
        // Depth is checked before the children are pushed. Each level leaves at most one right
        // child pending, which keeps the pending nodes within the stack's gpCOLLTREE_MAXDEPTH + 1
        // slots.
        if (index <= top.parent || index >= tree->numSplits ||
            top.depth >= gpCOLLTREE_MAXDEPTH || ++splitsVisited > tree->numSplits)
            return FALSE;
        const GpCollTreeSplit *split = &tree->splits[index];
        // Axis bits of 0x0C would be byte offset 12, past the three coordinates of a GeV3d.
        if ((split->leftNode.type & gpCOLLTREEAXISMASK) == gpCOLLTREEAXISMASK)
            return FALSE;
        // The right child is pushed first so the left is popped first, matching the leaf order the
        // walks return.
        stack[count++] = {&split->rightNode, index, top.depth + 1};
        stack[count++] = {&split->leftNode, index, top.depth + 1};
    }
    // Leaves must reach every entry; a tree whose leaves stop short is refused.
    return nextEntry == tree->numEntries;
}

// Three records' worth of bytes, plus 16 per split and 2 per map entry. For example, 2 splits and
// a 10-entry map give 5 * 16 + 20 = 100.
GeInt32 _gpCollTreeStreamGetSize(const GpCollTree *tree)
{
    GeInt32 size = ((GeInt32)tree->numSplits + 3) * COLLTREESPLITBYTES;
    if (tree->flags & gpCOLLTREEFLAGMAP)
        size += 2 * (GeInt32)tree->numEntries;
    return size;
}

// Writes the tree chunk header, the struct chunk header, the 36-byte header, the split records and
// the map, in the order _gpCollTreeStreamRead expects. Returns NULL at the first failed write.
const GpCollTree *_gpCollTreeStreamWrite(const GpCollTree *tree, GeStream *stream)
{
    const GeInt32 size = _gpCollTreeStreamGetSize(tree);
    // The struct chunk sits inside the tree chunk, so its size is the tree chunk's size less one
    // chunk header.
    if (!GeStreamWriteChunkHeader(stream, geID_COLLTREE, size) ||
        !GeStreamWriteChunkHeader(stream, geID_STRUCT, size - geCHUNKHEADERSIZE))
        return NULL;
    // Streams hold the box's minimum corner first.
    GeUInt8 header[COLLTREEHEADERBYTES];
    const GeReal reals[6] = {tree->bbox.inf.x, tree->bbox.inf.y, tree->bbox.inf.z,
                             tree->bbox.sup.x, tree->bbox.sup.y, tree->bbox.sup.z};
    // PutWord writes every word low byte first, so the stream does not depend on the host's byte
    // order.
    PutWord(header, tree->flags);
    for (int i = 0; i < 6; i++)
    {
        GeUInt32 word;
        // The real's bits are copied into a word with memcpy rather than read through an integer
        // pointer.
        memcpy(&word, &reals[i], 4);
        PutWord(header + 4 + 4 * i, word);
    }
    // The 16-bit counts are widened to full words in the header.
    PutWord(header + 28, tree->numEntries);
    PutWord(header + 32, tree->numSplits);
    if (!GeStreamWrite(stream, header, sizeof(header)))
        return NULL;
    for (GeInt32 s = 0; s < tree->numSplits; s++)
    {
        GeUInt8 record[COLLTREESPLITBYTES];
        WriteNode(record, &tree->splits[s].leftNode);
        WriteNode(record + 8, &tree->splits[s].rightNode);
        if (!GeStreamWrite(stream, record, sizeof(record)))
            return NULL;
    }
    // The map is written only when the tree has one; the reader reads it back with
    // GeStreamReadInt16 using the same count.
    if (tree->map && !GeStreamWriteInt16(stream, (const GeInt16 *)tree->map,
                                         2u * tree->numEntries))
        return NULL;
    return tree;
}

// Reads a tree written by _gpCollTreeStreamWrite. gpCOLLTREEFAILED means the stream or memory
// failed, and gpCOLLTREEDROPPED means the bytes hold no tree to keep. *tree is set only on
// gpCOLLTREEREAD.
GpCollTreeReadResult _gpCollTreeStreamRead(GpCollTreeReader *reader, GeInt32 numTriangles,
                                           GpCollTree **tree)
{
    *tree = NULL;
    // The first search is bounded by the caller's bytes. The second is bounded by the tree chunk's
    // body, because FindChunk narrows remaining to the chunk it finds.
    if (!FindChunk(reader, geID_COLLTREE) || !FindChunk(reader, geID_STRUCT))
        return gpCOLLTREEFAILED;
    GeUInt8 header[COLLTREEHEADERBYTES];
    if (!ReadBytes(reader, header, sizeof(header)))
        return gpCOLLTREEFAILED;
    // Same layout as the writer: flags, six reals, entries, splits, each a little-endian word.
    const GeUInt32 flags = ReadWord(header);
    GeReal reals[6];
    for (int i = 0; i < 6; i++)
    {
        GeUInt32 word = ReadWord(header + 4 + 4 * i);
        memcpy(&reals[i], &word, 4);
    }
    const GeUInt32 numEntries = ReadWord(header + 28);
    const GeUInt32 numSplits = ReadWord(header + 32);
    // Counts that do not fit 16 bits or the struct describe no tree.
    if (numEntries == 0 || numEntries > 0xFFFF || numSplits > 0xFFFF ||
        (GeUInt64)numSplits * COLLTREESPLITBYTES +
                ((flags & gpCOLLTREEFLAGMAP) ? 2ull * numEntries : 0) >
            reader->remaining)
        return TreeRefused(NULL);
    // The stream's maximum corner, reals 3-5, goes in the box's first member; its minimum corner,
    // reals 0-2, goes in the second.
    const GeBBox box = {{reals[3], reals[4], reals[5]}, {reals[0], reals[1], reals[2]}};
    // The casts lose nothing, as both counts were checked above to be at most 0xFFFF.
    GpCollTree *read = _gpCollTreeCreate((GeUInt16)numEntries, (GeUInt16)numSplits, &box, flags);
    if (!read)
        return gpCOLLTREEFAILED;
    // ReadNode only copies the nodes; their kinds and indices are checked later by
    // _gpCollTreeIsSound.
    for (GeUInt32 s = 0; s < numSplits; s++)
    {
        GeUInt8 record[COLLTREESPLITBYTES];
        if (!ReadBytes(reader, record, sizeof(record)))
        {
            _gpCollTreeDestroy(read);
            return gpCOLLTREEFAILED;
        }
        ReadNode(record, &read->splits[s].leftNode);
        ReadNode(record + 8, &read->splits[s].rightNode);
    }
    if (read->map)
    {
        // The size check above already covered the map, so remaining is charged directly rather
        // than through ReadBytes.
        reader->remaining -= 2 * numEntries;
        if (!GeStreamReadInt16(reader->stream, (GeInt16 *)read->map, 2 * numEntries))
        {
            _gpCollTreeDestroy(read);
            return gpCOLLTREEFAILED;
        }
    }
    // A tree that reads fully but fails the check is dropped, not failed, so the owner still
    // loads.
    if (!_gpCollTreeIsSound(read, numTriangles))
        return TreeRefused(read);
    *tree = read;
    return gpCOLLTREEREAD;
}

// Builds a current-layout tree with a map from the old layout: split records, then leaf words in
// walk order, then one map word per entry. Old leaf nodes hold leaf numbers, and the walk below
// replaces each number with that leaf's entry run.
GpCollTreeReadResult _gpCollTreeStreamReadPre36001(GpCollTreeReader *reader,
                                                   GeUInt32 numLeaves, GeInt32 numEntries,
                                                   const GeBBox *box, GeInt32 numTriangles,
                                                   GpCollTree **tree)
{
    *tree = NULL;
    // Up to 0x10000 leaves are allowed, so the numLeaves - 1 splits fit in 16 bits; entries must
    // fit 16 bits too.
    if (numLeaves < 1 || numLeaves > 0x10000 || numEntries < 1 || numEntries > 0xFFFF)
        return ConversionFailed(NULL);
    // A binary tree of n leaves has n - 1 splits: 5 leaves give 4 split records.
    const GeUInt32 numSplits = numLeaves - 1;
    GpCollTree *read = _gpCollTreeCreate((GeUInt16)numEntries, (GeUInt16)numSplits, box,
                                         gpCOLLTREEFLAGMAP);
    if (!read)
        return gpCOLLTREEFAILED;
    GeUInt8 word[PRE36001WORDBYTES];
    if (numSplits == 0)
    {
        // The single leaf covers every entry; its word says nothing more.
        if (!ReadBytes(reader, word, sizeof(word)))
        {
            _gpCollTreeDestroy(read);
            return gpCOLLTREEFAILED;
        }
    }
    for (GeUInt32 s = 0; s < numSplits; s++)
    {
        GeUInt8 record[PRE36001SPLITBYTES];
        if (!ReadBytes(reader, record, sizeof(record)))
        {
            _gpCollTreeDestroy(read);
            return gpCOLLTREEFAILED;
        }
        // The old kinds word holds the axis in byte 2, the left child's kind in byte 1 and the
        // right child's kind in byte 0.
        const GeUInt32 kinds = ReadWord(record);
        // The children word holds the left child's number in its high half and the right child's
        // in its low half. A split child gets a split number; a leaf child gets a leaf number.
        const GeUInt32 children = ReadWord(record + 4);
        const GeUInt8 axis = (GeUInt8)(kinds >> 16);
        // Only byte offsets 0, 4 and 8, the three coordinates of a GeV3d, are axes.
        if (axis != 0 && axis != 4 && axis != 8)
            return ConversionFailed(read);
        GpCollTreeSplit *split = &read->splits[s];
        // Both nodes take the axis, and the left one also gets bit 0 set.
        split->leftNode.type = (GeUInt8)(axis | 1);
        split->rightNode.type = axis;
        // A leaf's count stays 0 until the walk below reads its leaf word.
        split->leftNode.count = ((kinds >> 8) & 0xFF) == PRE36001SPLITKIND ? gpCOLLTREENODESPLIT : 0;
        split->rightNode.count = (kinds & 0xFF) == PRE36001SPLITKIND ? gpCOLLTREENODESPLIT : 0;
        split->leftNode.index = (GeUInt16)(children >> 16);
        split->rightNode.index = (GeUInt16)children;
        // Each side's value is copied as raw bits from its word.
        GeUInt32 value = ReadWord(record + 8);
        memcpy(&split->leftNode.value, &value, 4);
        value = ReadWord(record + 12);
        memcpy(&split->rightNode.value, &value, 4);
    }
    if (numSplits > 0)
    {
        // The leaf words follow in depth-first, left-first order: the k-th
        // leaf met must be leaf k. Children after their parent keep the walk
        // finite; the stack bounds its depth.
        struct Pending
        {
            GpCollTreeNode *node;
            GeInt32 parent;
        } stack[gpCOLLTREE_MAXDEPTH + 1];
        GpCollTreeNode root = {0, gpCOLLTREENODESPLIT, 0, 0.0f};
        GeInt32 count = 0;
        stack[count++] = {&root, -1};
        GeUInt32 leaves = 0;
        while (count > 0)
        {
            Pending top = stack[--count];
            if (top.node->count != gpCOLLTREENODESPLIT)
            {
                // Leaf numbers must appear as 0, 1, 2, ... in walk order, and no more than
                // numLeaves of them.
                if (top.node->index != leaves || leaves >= numLeaves)
                    return ConversionFailed(read);
                if (!ReadBytes(reader, word, sizeof(word)))
                {
                    _gpCollTreeDestroy(read);
                    return gpCOLLTREEFAILED;
                }
                const GeUInt32 leaf = ReadWord(word);
                // The high half is the entry count and may not exceed a leaf's maximum. For
                // example, 0x00050010 is a leaf of 5 entries starting at entry 16.
                if ((leaf >> 16) > gpCOLLSECTOR_CONTENTS_MAXCOUNT)
                    return ConversionFailed(read);
                top.node->count = (GeUInt8)(leaf >> 16);
                top.node->index = (GeUInt16)leaf;
                leaves++;
                continue;
            }
            const GeInt32 index = top.node->index;
            // count + 2 bounds the stack, because both children are pushed next.
            if (index <= top.parent || index >= (GeInt32)numSplits ||
                count + 2 > gpCOLLTREE_MAXDEPTH + 1)
                return ConversionFailed(read);
            stack[count++] = {&read->splits[index].rightNode, index};
            stack[count++] = {&read->splits[index].leftNode, index};
        }
        // Every old leaf must be reached once; leaf numbers left unreached mean the splits never
        // linked them.
        if (leaves != numLeaves)
            return ConversionFailed(read);
    }
    // One word per entry, whose low half names the triangle; _gpCollTreeIsSound then checks that
    // these form a permutation.
    for (GeInt32 e = 0; e < numEntries; e++)
    {
        if (!ReadBytes(reader, word, sizeof(word)))
        {
            _gpCollTreeDestroy(read);
            return gpCOLLTREEFAILED;
        }
        read->map[e] = (GeUInt16)ReadWord(word);
    }
    // The converted tree must pass the same check as a current one; failing it drops the tree with
    // the conversion message.
    if (!_gpCollTreeIsSound(read, numTriangles))
        return ConversionFailed(read);
    *tree = read;
    return gpCOLLTREEREAD;
}

// ---------------------------------------------------------------------------
// Internal helpers

// Reads bytes that must lie within what the reader may consume.
static BOOL ReadBytes(GpCollTreeReader *reader, void *buffer, GeUInt32 bytes)
{
    // Charging remaining before reading stops a reader from going past its chunk; the bytes stay
    // charged even if the read comes up short.
    if (bytes > reader->remaining)
    {
        GPCOLLISERROR(E_GE_RANGE);
        return FALSE;
    }
    reader->remaining -= bytes;
    // TRUE only when the stream returned every byte asked for.
    return GeStreamRead(reader->stream, buffer, bytes) == bytes;
}

// Skips other chunks up to one of the type; the reader is then limited to
// that chunk's body. FALSE when the reader's bytes hold none.
static BOOL FindChunk(GpCollTreeReader *reader, GeUInt32 type)
{
    for (;;)
    {
        GeUInt32 found, length;
        if (reader->remaining < geCHUNKHEADERSIZE)
        {
            GPCOLLISERROR(E_GE_RANGE);
            return FALSE;
        }
        // The header is charged before it is read, so a reader with fewer bytes left than a header
        // stops with a range error.
        reader->remaining -= geCHUNKHEADERSIZE;
        if (!_geStreamReadChunkHeader(reader->stream, &found, &length, NULL, NULL))
            return FALSE;
        // A chunk that claims more bytes than are left is refused rather than skipped.
        if (length > reader->remaining)
        {
            GPCOLLISERROR(E_GE_RANGE);
            return FALSE;
        }
        if (found == type)
        {
            // From here the reader sees only this chunk's body: with 500 bytes left and a 120-byte
            // chunk, remaining becomes 120.
            reader->remaining = length;
            return TRUE;
        }
        reader->remaining -= length;
        if (!GeStreamSkip(reader->stream, length))
            return FALSE;
    }
}

// Whether the map names each of 0 .. numEntries - 1 once.
static BOOL MapIsPermutation(const GeUInt16 *map, GeUInt32 numEntries)
{
    // One bit per triangle a 16-bit map can name.
    GeUInt32 seen[0x10000 / 32];
    // Only the words this count can use are cleared: 40 entries clear (40 + 31) / 32 = 2 words.
    memset(seen, 0, sizeof(GeUInt32) * ((numEntries + 31) / 32));
    for (GeUInt32 e = 0; e < numEntries; e++)
    {
        const GeUInt32 triangle = map[e];
        const GeUInt32 bit = 1u << (triangle % 32);
        // The range test comes first, so seen is only indexed below numEntries, inside the cleared
        // words.
        if (triangle >= numEntries || (seen[triangle / 32] & bit))
            return FALSE;
        seen[triangle / 32] |= bit;
    }
    return TRUE;
}

// A node takes 8 bytes: type, count, the index's low byte then its high byte, then the value's
// bits as a word.
static void WriteNode(GeUInt8 *out, const GpCollTreeNode *node)
{
    out[0] = node->type;
    out[1] = node->count;
    out[2] = (GeUInt8)node->index;
    out[3] = (GeUInt8)(node->index >> 8);
    GeUInt32 value;
    memcpy(&value, &node->value, 4);
    PutWord(out + 4, value);
}

// Reverse of WriteNode, byte for byte.
static void ReadNode(const GeUInt8 *in, GpCollTreeNode *node)
{
    node->type = in[0];
    node->count = in[1];
    node->index = (GeUInt16)(in[2] | in[3] << 8);
    GeUInt32 value = ReadWord(in + 4);
    memcpy(&node->value, &value, 4);
}

// Little-endian: byte 0 is the lowest.
static GeUInt32 ReadWord(const GeUInt8 *in)
{
    return (GeUInt32)in[0] | (GeUInt32)in[1] << 8 | (GeUInt32)in[2] << 16 |
           (GeUInt32)in[3] << 24;
}

// Low byte first, the reverse of ReadWord.
static void PutWord(GeUInt8 *out, GeUInt32 word)
{
    for (int i = 0; i < 4; i++)
        out[i] = (GeUInt8)(word >> (8 * i));
}

// A tree that the walks could not follow: the owner goes without one.
static GpCollTreeReadResult TreeRefused(GpCollTree *tree)
{
    // NULL when the refusal comes before any tree was made.
    if (tree)
        _gpCollTreeDestroy(tree);
    GPCOLLISERROR(E_GP_COLLIS_STREAM_FAILURE);
    return gpCOLLTREEDROPPED;
}

// Old data that cannot become a sound tree: the owner goes without one.
static GpCollTreeReadResult ConversionFailed(GpCollTree *tree)
{
    if (tree)
        _gpCollTreeDestroy(tree);
    // Unlike TreeRefused, this also posts a message saying the old data must be rebuilt.
    GEMESSAGE("Unable to convert pre 3.6001 collision data. Requires re-building via API or "
              "re-exporting.");
    GPCOLLISERROR(E_GP_COLLIS_STREAM_FAILURE);
    return gpCOLLTREEDROPPED;
}
