// Mesh extensions: the first byte chooses the owner (bit 0: native; the
// rest: its vertex count), the remaining bytes are the extension's data,
// read against a list of three materials. What is read is written back and
// read again (the two must agree). Memory and file streams must agree.
#include <cstdio>

#include "plcore/gechunk.h"
#include "support/fuzztarget.h"
#include "world/bameshstream.h"

static GpMaterialList materials;
static GpMeshOwner owner;
static GeInt32 dataLength;

static std::string DescribeHeader(GpMeshHeader *header)
{
    char text[64];
    snprintf(text, sizeof(text), "header %08x %u %u", header->flags, header->meshCount,
             header->totalIndices);
    std::string description = text;
    GpMesh *mesh = GpMeshHeaderGetMeshes(header);
    for (GeUInt32 m = 0; m < header->meshCount; m++)
    {
        snprintf(text, sizeof(text), " [%u m%d:", mesh[m].numIndices,
                 _gpMaterialListFindMaterialIndex(&materials, mesh[m].material));
        description += text;
        for (GeUInt32 i = 0; !owner.native && i < mesh[m].numIndices; i++)
            description += " " + std::to_string(mesh[m].indices[i]);
        description += "]";
    }
    return description;
}

static void CheckRoundTrip(GpMeshHeader *header, const std::string &description)
{
    GeStream *stream = FuzzOpenWriter();
    if (!_gpMeshWrite(header, &owner, stream, &materials))
        abort();
    FuzzBytes bytes = FuzzTakeWritten(stream);
    if ((GeInt32)bytes.size() != _gpMeshSize(header, &owner))
        abort();
    stream = FuzzOpenReader(bytes.data(), bytes.size());
    GpMeshHeader *copy = _gpMeshRead(stream, (GeInt32)bytes.size(), &owner, &materials);
    FuzzCloseStream(stream);
    if (!copy || DescribeHeader(copy) != description)
    {
        fprintf(stderr, "read:    %s\nre-read: %s\n", description.c_str(),
                copy ? DescribeHeader(copy).c_str() : "refused");
        abort();
    }
    _gpMeshDestroy(copy);
}

static std::string ReadMesh(GeStream *stream)
{
    // The owner byte is not part of the extension's data.
    GeUInt8 ownerByte;
    if (GeStreamRead(stream, &ownerByte, 1) != 1)
        return "no owner";
    GpMeshHeader *header = _gpMeshRead(stream, dataLength, &owner, &materials);
    if (!header)
        return "refused";
    std::string description = DescribeHeader(header);
    CheckRoundTrip(header, description);
    _gpMeshDestroy(header);
    return description;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    _gpMaterialListInitialize(&materials);
    for (int i = 0; i < 3; i++)
    {
        GpMaterial *material = GpMaterialCreate();
        _gpMaterialListAppendMaterial(&materials, material);
        GpMaterialDestroy(material);
    }
    owner.native = size > 0 && (data[0] & 1);
    owner.numVertices = size > 0 ? (GeUInt32)(data[0] >> 1) : 0;
    dataLength = size > 0 ? (GeInt32)(size - 1) : 0;
    FuzzReadBothStreams(data, size, ReadMesh);
    _gpMaterialListDeinitialize(&materials);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    // Strips of 3 and 4 indices over 8 vertices, as ordinary and native data.
    for (GeUInt32 native : {0u, 1u})
    {
        FuzzBytes bytes = {(uint8_t)(8 << 1 | native)};
        GeStream *stream = FuzzOpenWriter();
        const GeInt32 words[] = {1, 2, 7, 3, 2, 0, 1, 2, 4, 0, 4, 5, 6, 7};
        GeStreamWriteInt32(stream, words, native ? 4 * 3 : sizeof(words));
        if (native)
        {
            const GeInt32 records[] = {3, 2, 4, 0};
            GeStreamWriteInt32(stream, records, sizeof(records));
        }
        FuzzBytes data = FuzzTakeWritten(stream);
        bytes.insert(bytes.end(), data.begin(), data.end());
        seeds->push_back(bytes);
    }
}
