// modelreshape.cpp - reshaping written models and levels chunk by chunk.
#include "support/modelreshape.h"

#include "plcore/gechunk.h"
#include "world/babinwor.h"
#include "world/baworldplugin.h"

namespace {

using Bytes = std::vector<GeUInt8>;

GeUInt32 WordAt(const Bytes &bytes, size_t at)
{
    return (GeUInt32)bytes[at] | (GeUInt32)bytes[at + 1] << 8 | (GeUInt32)bytes[at + 2] << 16 |
           (GeUInt32)bytes[at + 3] << 24;
}

void PutWord(Bytes *bytes, GeUInt32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes->push_back((GeUInt8)(value >> shift));
}

void PokeWord(Bytes *bytes, size_t at, GeUInt32 value)
{
    for (int i = 0; i < 4; i++)
        (*bytes)[at + i] = (GeUInt8)(value >> (8 * i));
}

// A chunk of the type with the body, stamped as the model was.
Bytes Chunk(GeUInt32 type, GeUInt32 stamp, const Bytes &body)
{
    Bytes chunk;
    PutWord(&chunk, type);
    PutWord(&chunk, (GeUInt32)body.size());
    PutWord(&chunk, stamp);
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

// The first chunk of the type between at and end, looking into a clump, its
// geometry list, a geometry and a level's world; around gets the chunks it
// lies in.
bool FindChunk(const Bytes &bytes, size_t at, size_t end, GeUInt32 type, std::vector<size_t> *around,
               size_t *found)
{
    while (at + geCHUNKHEADERSIZE <= end)
    {
        const GeUInt32 chunkType = WordAt(bytes, at);
        const size_t size = geCHUNKHEADERSIZE + WordAt(bytes, at + 4);
        if (chunkType == type)
        {
            *found = at;
            return true;
        }
        if (chunkType == gpID_CLUMP || chunkType == gpID_GEOMETRYLIST || chunkType == gpID_GEOMETRY ||
            chunkType == gpID_WORLD)
        {
            around->push_back(at);
            if (FindChunk(bytes, at + geCHUNKHEADERSIZE, at + size, type, around, found))
                return true;
            around->pop_back();
        }
        at += size;
    }
    return false;
}

// The material list: count slots, the first a material chunk (the list's
// first), every other naming slot 0.
Bytes MaterialSlots(const Bytes &list, GeUInt32 count)
{
    const GeUInt32 stamp = WordAt(list, 8);
    Bytes entries;
    PutWord(&entries, count);
    PutWord(&entries, 0xFFFFFFFFu);
    for (GeUInt32 i = 1; i < count; i++)
        PutWord(&entries, 0);
    // The list's struct: its header, its count and its entries.
    const size_t structEnd = 2 * geCHUNKHEADERSIZE + 4 + 4 * (size_t)WordAt(list, 2 * geCHUNKHEADERSIZE);
    const size_t materialSize = geCHUNKHEADERSIZE + WordAt(list, structEnd + 4);
    Bytes body = Chunk(geID_STRUCT, stamp, entries);
    body.insert(body.end(), list.begin() + (long)structEnd, list.begin() + (long)(structEnd + materialSize));
    return Chunk(gpID_MATLIST, stamp, body);
}

Bytes RepeatedAtomic(const Bytes &atomic, GeUInt32 count)
{
    Bytes atomics;
    atomics.reserve(atomic.size() * count);
    for (GeUInt32 i = 0; i < count; i++)
        atomics.insert(atomics.end(), atomic.begin(), atomic.end());
    return atomics;
}

Bytes FrameChain(GeUInt32 stamp, GeUInt32 count)
{
    Bytes records;
    PutWord(&records, count);
    const GeUInt32 one = 0x3F800000u;
    for (GeUInt32 i = 0; i < count; i++)
    {
        for (GeUInt32 word : {one, 0u, 0u, 0u, one, 0u, 0u, 0u, one, 0u, 0u, 0u})
            PutWord(&records, word);
        PutWord(&records, i - 1); // -1 for the first
        PutWord(&records, 3);
    }
    Bytes body = Chunk(geID_STRUCT, stamp, records);
    for (GeUInt32 i = 0; i < count; i++)
    {
        const Bytes extension = Chunk(geID_EXTENSION, stamp, Bytes());
        body.insert(body.end(), extension.begin(), extension.end());
    }
    return Chunk(geID_FRAMELIST, stamp, body);
}

} // namespace

std::vector<GeUInt8> ReshapeModel(const std::vector<GeUInt8> &model, ModelShape shape, GeUInt32 count)
{
    const GeUInt32 type = shape == MODELMATERIALSLOTS   ? (GeUInt32)gpID_MATLIST
                          : shape == MODELSHAREDATOMICS ? (GeUInt32)gpID_ATOMIC
                                                        : (GeUInt32)geID_FRAMELIST;
    std::vector<size_t> around;
    size_t at = 0;
    if (!FindChunk(model, 0, model.size(), type, &around, &at))
        return Bytes();
    const size_t size = geCHUNKHEADERSIZE + WordAt(model, at + 4);
    const Bytes chunk(model.begin() + (long)at, model.begin() + (long)(at + size));
    const Bytes made = shape == MODELMATERIALSLOTS   ? MaterialSlots(chunk, count)
                       : shape == MODELSHAREDATOMICS ? RepeatedAtomic(chunk, count)
                                                     : FrameChain(WordAt(chunk, 8), count);
    Bytes bytes(model.begin(), model.begin() + (long)at);
    bytes.insert(bytes.end(), made.begin(), made.end());
    bytes.insert(bytes.end(), model.begin() + (long)(at + size), model.end());
    for (size_t parent : around)
        PokeWord(&bytes, parent + 4, WordAt(bytes, parent + 4) + (GeUInt32)made.size() - (GeUInt32)size);
    // The clump's struct, first in it, counts its atomics.
    if (shape == MODELSHAREDATOMICS)
        PokeWord(&bytes, 2 * geCHUNKHEADERSIZE, count);
    return bytes;
}
