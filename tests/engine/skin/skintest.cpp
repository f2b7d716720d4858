// skintest.cpp - fixtures of the skin tests.
#include "skintest.h"

#include <cstring>

#include "tool/anim/gtanim.h"
#include "world/baworldplugin.h"

// Attaches the world layer, the animation toolkit, hierarchical animation and the skin plugin in
// that order. Each step is an ASSERT_TRUE, so registration stops at the first step that fails.
void SkinTest::RegisterPlugins()
{
    ASSERT_TRUE(GpWorldPluginAttach());
    ASSERT_TRUE(GtAnimInitialize());
    ASSERT_TRUE(GpHAnimPluginAttach());
    ASSERT_TRUE(GpSkinPluginAttach());
}

// Copies the float's bits with memcpy rather than through a pointer cast, so each weight lands in
// the payload bit for bit.
static GeUInt32 Bits(GeReal value)
{
    GeUInt32 bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Bone 2 gives pos (-2, 0, 0) and pad1 0x7FC00003. The same bone index always yields the same
// matrix, so BuildSkin and SkinPayload agree word for word.
GeMatrix SkinTestMatrix(GeUInt32 bone)
{
    GeMatrix m;
    m.right = {1, 0, 0};
    m.flags = 0x3;
    m.up = {0, 1, 0};
    m.pad1 = 0x7FC00001 + bone;
    m.at = {0, 0, 1};
    m.pad2 = 0x7F800001;
    m.pos = {-(GeReal)bone, 0, 0};
    m.pad3 = 0xFFFFFFFF;
    return m;
}

// Packs slot k into byte k of the word, so bones {2, 1, 0, 0} give 0x00000102. Slot 3 is cast
// before the shift by 24 so that an index of 128 or more is not shifted into the sign bit of an
// int.
static GeUInt32 IndexWord(const SkinVertex &vertex)
{
    return vertex.bones[0] | vertex.bones[1] << 8 | vertex.bones[2] << 16 |
           (GeUInt32)vertex.bones[3] << 24;
}

// Splits the vertices into parallel weight and index-word arrays and builds one SkinTestMatrix per
// bone, then passes all three arrays to GpSkinCreate.
GpSkin *BuildSkin(GeUInt32 numBones, const std::vector<SkinVertex> &vertices)
{
    std::vector<GpSkinMatrixWeights> weights;
    std::vector<GeUInt32> indices;
    for (const SkinVertex &v : vertices)
    {
        weights.push_back({v.weights[0], v.weights[1], v.weights[2], v.weights[3]});
        indices.push_back(IndexWord(v));
    }
    std::vector<GeMatrix> matrices;
    for (GeUInt32 i = 0; i < numBones; i++)
        matrices.push_back(SkinTestMatrix(i));
    return GpSkinCreate((GeUInt32)vertices.size(), numBones, weights.data(), indices.data(),
                        matrices.data());
}

// Each vertex's four weights sum to 1; for example, vertex 5 has 0.6 + 0.3 + 0.1.
std::vector<SkinVertex> CubeVertices()
{
    return {
        {{0, 1, 2, 0}, {0.2f, 0.5f, 0.3f, 0}}, {{1, 0, 0, 0}, {1.0f, 0, 0, 0}},
        {{2, 1, 0, 0}, {0.75f, 0.25f, 0, 0}},  {{0, 2, 0, 0}, {0.5f, 0.5f, 0, 0}},
        {{1, 2, 0, 0}, {0.25f, 0.75f, 0, 0}},  {{2, 0, 1, 0}, {0.6f, 0.3f, 0.1f, 0}},
        {{0, 0, 0, 0}, {1.0f, 0, 0, 0}},       {{1, 0, 0, 0}, {1.0f, 0, 0, 0}},
    };
}

Bytes SkinPayload(GeUInt32 numBones, const std::vector<GeUInt8> &usedBones, GeUInt32 maxWeights,
                  const std::vector<SkinVertex> &vertices, const Bytes &splitBytes)
{
    Bytes bytes;
    // Packs numBones into the low byte, the used-bone count into the next byte and maxWeights from
    // bit 16. For example, 3 bones, 3 used and 4 weights give 0x00040303.
    PutU32(&bytes, numBones | (GeUInt32)usedBones.size() << 8 | maxWeights << 16);
    bytes.insert(bytes.end(), usedBones.begin(), usedBones.end());
    for (const SkinVertex &v : vertices)
        PutU32(&bytes, IndexWord(v));
    for (const SkinVertex &v : vertices)
        for (GeReal w : v.weights)
            PutU32(&bytes, Bits(w));
    // Copies each bone's matrix out as sixteen raw words, so the flags and pad words appear
    // exactly as SkinTestMatrix set them.
    for (GeUInt32 i = 0; i < numBones; i++)
    {
        GeMatrix m = SkinTestMatrix(i);
        GeUInt32 words[16];
        memcpy(words, &m, sizeof(words));
        for (GeUInt32 word : words)
            PutU32(&bytes, word);
    }
    bytes.insert(bytes.end(), splitBytes.begin(), splitBytes.end());
    return bytes;
}

Bytes UnsplitBytes()
{
    Bytes bytes;
    PutZeros(&bytes, 12);
    return bytes;
}

// Expects the skin chunk to be the last thing in the geometry. It rebuilds the header the chunk
// must have and compares it with the bytes just before the payload. With 300 bytes and a payload
// of 100, the header is looked for at 300 - 100 - 12 = 188. A geometry that is too short, or a
// mismatched header, gives an empty result.
Bytes SkinChunkOf(const Bytes &geometryBytes, size_t payloadLength)
{
    Bytes header;
    PutHeader(&header, gpSKINPLUGINID, (GeUInt32)payloadLength);
    if (geometryBytes.size() < header.size() + payloadLength)
        return {};
    const size_t at = geometryBytes.size() - payloadLength - header.size();
    if (Bytes(geometryBytes.begin() + at, geometryBytes.begin() + at + header.size()) != header)
        return {};
    return Bytes(geometryBytes.begin() + at + header.size(), geometryBytes.end());
}

bool ReadSkinChunk(GpGeometry *geometry, const Bytes &payload)
{
    MemoryReader reader(payload);
    // Hands the reader the payload's exact length, along with the skin plugin's geometry offset
    // and the size of a GpSkin pointer. The result counts as accepted only when the reader returns
    // non-null.
    return nullptr != _gpSkinGeometryRead(reader.stream(), (GeInt32)payload.size(), geometry,
                               _gpSkinGlobals.geometryOffset, (GeInt32)sizeof(GpSkin *));
}
