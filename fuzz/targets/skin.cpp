// Skins in a geometry's extension chunk: a geometry read from the bytes is
// written back and read again, and both must carry the same skin, field by
// field; a skin in device form is not written, so its copy has none. The
// starting inputs hold an unsplit and a split skin over the test cube, and
// the bone count of a geometry in device form.
#include <cstdio>
#include <cstring>
#include <sstream>

#include "plcore/gechunk.h"
#include "plugin/skin2/gpskin.h"
#include "support/fuzztarget.h"
#include "support/modelbuilder.h"
#include "world/bageostream.h"
#include "world/baworldplugin.h"

static GpGeometry *ReadChunk(GeStream *stream)
{
    if (!GeStreamFindChunk(stream, gpID_GEOMETRY, nullptr, nullptr))
        return nullptr;
    return GpGeometryStreamRead(stream);
}

static std::string Describe(const GpGeometry *geometry)
{
    const GpSkin *skin = GpSkinGeometryGetSkin(geometry);
    if (!skin)
        return "no skin";
    std::ostringstream text;
    if (geometry->flags & gpGEOMETRYNATIVEDATA)
    {
        text << "native " << skin->numBones;
        return text.str();
    }
    text << skin->numBones << " " << skin->numUsedBones << " " << skin->vertexMaps.maxWeights;
    for (GeUInt32 i = 0; i < skin->numUsedBones; i++)
        text << " u" << (int)skin->boneData.usedBoneList[i];
    for (GeUInt32 v = 0; v < skin->numVertices; v++)
    {
        GeUInt32 weights[4];
        memcpy(weights, &skin->vertexMaps.matrixWeights[v], sizeof(weights));
        text << " " << std::hex << skin->vertexMaps.matrixIndices[v];
        for (GeUInt32 w : weights)
            text << ":" << w;
        text << std::dec;
    }
    GeUInt32 words[16];
    for (GeUInt32 b = 0; b < skin->numBones; b++)
    {
        memcpy(words, &skin->boneData.invBoneToSkinMat[b], sizeof(words));
        text << " m" << std::hex;
        for (GeUInt32 word : words)
            text << " " << word;
        text << std::dec;
    }
    const GpSkinSplitData &split = skin->skinSplitData;
    text << " split " << split.boneLimit << " " << split.numMeshes << " " << split.numRLE;
    if (split.numMeshes)
        for (GeUInt32 i = 0; i < skin->numBones + 2 * (split.numMeshes + split.numRLE); i++)
            text << " " << (int)split.matrixRemapIndices[i];
    return text.str();
}

static std::string ReadSkin(GeStream *stream)
{
    GpGeometry *geometry = ReadChunk(stream);
    if (!geometry)
        return "refused";
    const std::string description = Describe(geometry);
    const std::string expected =
        (geometry->flags & gpGEOMETRYNATIVEDATA) ? std::string("no skin") : description;
    GeStream *writer = FuzzOpenWriter();
    if (!GpGeometryStreamWrite(geometry, writer))
        abort();
    FuzzBytes bytes = FuzzTakeWritten(writer);
    if (bytes.size() != 12 + GpGeometryStreamGetSize(geometry))
        abort();
    GpGeometryDestroy(geometry);
    GeStream *reader = FuzzOpenReader(bytes.data(), bytes.size());
    GpGeometry *copy = ReadChunk(reader);
    FuzzCloseStream(reader);
    if (!copy || Describe(copy) != expected)
    {
        fprintf(stderr, "read: %s\nre-read: %s\n", description.c_str(),
                copy ? Describe(copy).c_str() : "refused");
        abort();
    }
    GpGeometryDestroy(copy);
    return description;
}

static void PutWord(FuzzBytes *bytes, GeUInt32 value)
{
    for (int i = 0; i < 4; i++)
        bytes->push_back((GeUInt8)(value >> (8 * i)));
}

// A geometry in device form without device data, written by the engine,
// whose empty extension then gets the skin chunk a native writer would give:
// a struct chunk with platform id 9 and 3 bones.
static FuzzBytes NativeSkinnedGeometry()
{
    GpGeometry *geometry = GpGeometryCreate(4, 0, gpGEOMETRYNATIVEDATA);
    GeStream *stream = FuzzOpenWriter();
    GpGeometryStreamWrite(geometry, stream);
    FuzzBytes bytes = FuzzTakeWritten(stream);
    GpGeometryDestroy(geometry);
    const GeUInt32 stamp = _geChunkLibraryStamp(geLIBRARYCURRENTVERSION, geLIBRARYCURRENTBUILD);
    FuzzBytes skin;
    PutWord(&skin, gpSKINPLUGINID);
    PutWord(&skin, 20);
    PutWord(&skin, stamp);
    PutWord(&skin, geID_STRUCT);
    PutWord(&skin, 8);
    PutWord(&skin, stamp);
    PutWord(&skin, 9);
    PutWord(&skin, 3);
    // The extension's header closes the written bytes; it and the
    // geometry's header grow by the skin chunk.
    const size_t extensionLength = bytes.size() - 8;
    if (bytes.size() < 24 || bytes[bytes.size() - 12] != geID_EXTENSION || bytes[extensionLength] != 0)
        abort();
    for (size_t at : {(size_t)4, extensionLength})
    {
        GeUInt32 length = 0;
        for (int i = 0; i < 4; i++)
            length |= (GeUInt32)bytes[at + i] << (8 * i);
        length += (GeUInt32)skin.size();
        for (int i = 0; i < 4; i++)
            bytes[at + i] = (GeUInt8)(length >> (8 * i));
    }
    bytes.insert(bytes.end(), skin.begin(), skin.end());
    return bytes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadSkin);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    for (bool split : {false, true})
    {
        GpGeometry *cube = BuildCube();
        GpSkinMatrixWeights weights[8];
        GeUInt32 indices[8];
        for (GeUInt32 v = 0; v < 8; v++)
        {
            weights[v] = {0.5f, 0.25f, 0.15f, 0.1f};
            indices[v] = (v % 3) | ((v + 1) % 3) << 8 | ((v + 2) % 3) << 16 | 1u << 24;
        }
        GeMatrix matrices[3];
        for (GeMatrix &m : matrices)
            GeMatrixSetIdentity(&m);
        GpSkin *skin = GpSkinCreate(8, 3, weights, indices, matrices);
        if (split)
        {
            static const GeUInt8 tables[3 + 2 + 2] = {0, 1, 0xFF, 0, 1, 0, 2};
            _gpSkinSplitDataCreate(skin, 2, 3, 1, 1);
            memcpy(skin->skinSplitData.matrixRemapIndices, tables, sizeof(tables));
        }
        GpSkinGeometrySetSkin(cube, skin);
        GeStream *stream = FuzzOpenWriter();
        GpGeometryStreamWrite(cube, stream);
        seeds->push_back(FuzzTakeWritten(stream));
        GpGeometryDestroy(cube);
    }
    seeds->push_back(NativeSkinnedGeometry());
}
