// Texture chunks: the chunk read into a texture (found or read by name
// through a read callback that makes a texture without a raster, so that no
// file is opened), which is written back and read again: the second read
// must find the same texture. Then the struct alone through the chunk-info
// reader. Memory and file streams must agree.
#include <cstdio>

#include "getexture.h"
#include "getexturestream.h"
#include "plcore/gechunk.h"
#include "support/fuzztarget.h"

static GeTexture *MakeNamed(const GeChar *name, const GeChar *mask)
{
    GeTexture *texture = GeTextureCreate(nullptr);
    if (texture)
    {
        GeTextureSetName(texture, name);
        GeTextureSetMaskName(texture, mask ? mask : "");
    }
    return texture;
}

static GeTexture *ReadChunk(GeStream *stream)
{
    if (!GeStreamFindChunk(stream, geID_TEXTURE, nullptr, nullptr))
        return nullptr;
    return GeTextureStreamRead(stream);
}

static std::string ReadTexture(GeStream *stream)
{
    GeTexture *texture = ReadChunk(stream);
    if (!texture)
        return "refused";
    char text[120];
    snprintf(text, sizeof(text), "%x '%s' '%s'", texture->filterAddressing, texture->name,
             texture->mask);
    GeStream *writer = FuzzOpenWriter();
    if (!GeTextureStreamWrite(texture, writer))
        abort();
    FuzzBytes bytes = FuzzTakeWritten(writer);
    GeStream *reader = FuzzOpenReader(bytes.data(), bytes.size());
    GeTexture *again = ReadChunk(reader);
    FuzzCloseStream(reader);
    // Read again by the name it was written under, it is the same texture.
    if (again && again != texture)
        abort();
    if (again)
        GeTextureDestroy(again);
    // The last reference goes, and the texture leaves the dictionary.
    GeTextureDestroy(texture);
    return text;
}

static std::string ReadChunkInfo(GeStream *stream)
{
    if (!GeStreamFindChunk(stream, geID_TEXTURE, nullptr, nullptr))
        return "no chunk";
    GeTextureChunkInfo info;
    GeInt32 bytesRead = 0;
    if (!_geTextureChunkInfoRead(stream, &info, &bytesRead))
        return "refused";
    return "info " + std::to_string(bytesRead);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    GeTextureSetReadCallBack(MakeNamed);
    FuzzReadBothStreams(data, size, ReadTexture);
    FuzzReadBothStreams(data, size, ReadChunkInfo);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    const char *names[][2] = {{"wood", ""}, {"Interface/Power_One", "mask"}};
    GeUInt32 words[] = {0x1101, 0x3306};
    for (int i = 0; i < 2; i++)
    {
        GeTexture *texture = MakeNamed(names[i][0], names[i][1]);
        texture->filterAddressing = words[i];
        GeStream *stream = FuzzOpenWriter();
        GeTextureStreamWrite(texture, stream);
        seeds->push_back(FuzzTakeWritten(stream));
        GeTextureDestroy(texture);
    }
}
