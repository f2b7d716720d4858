// Texture-dictionary chunks: the chunk read into a new dictionary through the
// null driver's native textures, which is written back and read twice (the
// second copy must list the textures as the first read did); memory and file
// streams must agree.
#include <cstdio>

#include "getexture.h"
#include "getexturestream.h"
#include "plcore/gechunk.h"
#include "support/fuzztarget.h"
#include "support/null_driver_raster.h"

// Lists each texture's filter addressing in hex, with its name and mask, in the order the
// dictionary walks them. The callback hands back the texture it was given.
static std::string DescribeDictionary(GeTexDictionary *dict)
{
    std::string text;
    GeTexDictionaryForAllTextures(
        dict,
        [](GeTexture *texture, void *data) {
            // snprintf cuts entries whose names run past 100 characters, the same way for every
            // read.
            char entry[100];
            snprintf(entry, sizeof(entry), " %x '%s' '%s'", texture->filterAddressing,
                     texture->name, texture->mask);
            *(std::string *)data += entry;
            return texture;
        },
        &text);
    return text;
}

// Returns null when no texture-dictionary chunk is found in the stream. Otherwise the dictionary
// is read from where the search left the stream.
static GeTexDictionary *ReadChunk(GeStream *stream)
{
    if (!GeStreamFindChunk(stream, geID_TEXDICTIONARY, nullptr, nullptr))
        return nullptr;
    return GeTexDictionaryStreamRead(stream);
}

// The dictionary is read, written and read twice more. Only the second copy is compared with the
// first summary, because one pass reverses the texture order. A refused re-read prints both
// summaries and aborts.
static std::string ReadDictionary(GeStream *stream)
{
    GeTexDictionary *dict = ReadChunk(stream);
    if (!dict)
        return "refused";
    std::string description = DescribeDictionary(dict);
    GeStream *writer = FuzzOpenWriter();
    if (!GeTexDictionaryStreamWrite(dict, writer))
        abort();
    FuzzBytes bytes = FuzzTakeWritten(writer);
    GeStream *reader = FuzzOpenReader(bytes.data(), bytes.size());
    GeTexDictionary *copy = ReadChunk(reader);
    FuzzCloseStream(reader);
    // Read back, the textures come in the reverse order: a second round trip
    // restores the first order.
    if (!copy)
        abort();
    writer = FuzzOpenWriter();
    GeTexDictionaryStreamWrite(copy, writer);
    bytes = FuzzTakeWritten(writer);
    reader = FuzzOpenReader(bytes.data(), bytes.size());
    GeTexDictionary *again = ReadChunk(reader);
    FuzzCloseStream(reader);
    if (!again || DescribeDictionary(again) != description)
    {
        fprintf(stderr, "read:%s\nre-read:%s\n", description.c_str(),
                again ? DescribeDictionary(again).c_str() : " refused");
        abort();
    }
    // All three dictionaries are destroyed on the one path that returns.
    GeTexDictionaryDestroy(again);
    GeTexDictionaryDestroy(copy);
    GeTexDictionaryDestroy(dict);
    return description;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The null driver's raster functions are installed once per process, on the first input, after
    // the engine has started.
    static bool slotsInstalled = false;
    FuzzEngineStart();
    if (!slotsInstalled)
    {
        NullDriverInstallRasterFunctions();
        slotsInstalled = true;
    }
    FuzzReadBothStreams(data, size, ReadDictionary);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    // Seed building installs them itself, since it does not pass through LLVMFuzzerTestOneInput.
    NullDriverInstallRasterFunctions();
    // Builds an empty dictionary, then one of three textures.
    for (int count : {0, 3})
    {
        GeTexDictionary *dict = GeTexDictionaryCreate();
        for (int i = 0; i < count; i++)
        {
            // These textures have no rasters. The first is named leaf and the others bark, and
            // their filter addressing runs 0x1101 to 0x1103, so the order of the two barks still
            // shows in the summary.
            GeTexture *texture = GeTextureCreate(nullptr);
            GeTextureSetName(texture, i ? "bark" : "leaf");
            texture->filterAddressing = 0x1101 + (GeUInt32)i;
            GeTexDictionaryAddTexture(dict, texture);
        }
        GeStream *stream = FuzzOpenWriter();
        GeTexDictionaryStreamWrite(dict, stream);
        seeds->push_back(FuzzTakeWritten(stream));
        GeTexDictionaryDestroy(dict);
    }
}
