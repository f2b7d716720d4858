// Material lists: a list chunk read into a list, which is written back and
// read again (the two must agree: the same colours and the same sharing of
// materials between slots). Memory and file streams must agree.
#include <cstdio>

#include "plcore/gechunk.h"
#include "support/fuzztarget.h"
#include "world/bamatlst.h"
#include "world/baworldplugin.h"

static std::string DescribeList(const GpMaterialList *list)
{
    std::string description = "list " + std::to_string(list->numMaterials);
    char text[48];
    for (GeInt32 i = 0; i < list->numMaterials; i++)
    {
        GeInt32 first = 0;
        // Finds the first slot that holds the same material pointer. It always stops by slot i, so
        // shared materials print the index of their first use.
        while (list->materials[first] != list->materials[i])
            first++;
        const GeRGBA *c = GpMaterialGetColor(list->materials[i]);
        // For the seed list a, b, a, a, the first indices printed are 0, 1, 0, 0, and the red
        // material prints ff0000ff.
        snprintf(text, sizeof(text), " [%d %02x%02x%02x%02x]", first, c->red, c->green, c->blue,
                 c->alpha);
        description += text;
    }
    return description;
}

static void CheckRoundTrip(const GpMaterialList *list, const std::string &description)
{
    GeStream *stream = FuzzOpenWriter();
    if (!_gpMaterialListStreamWrite(list, stream))
        abort();
    FuzzBytes bytes = FuzzTakeWritten(stream);
    stream = FuzzOpenReader(bytes.data(), bytes.size());
    GpMaterialList copy;
    // The copy is initialised before the read so it starts out empty.
    _gpMaterialListInitialize(&copy);
    // If the chunk is not found, the short-circuit skips the read and the copy stays empty.
    bool read = GeStreamFindChunk(stream, gpID_MATLIST, nullptr, nullptr) &&
                _gpMaterialListStreamRead(stream, &copy);
    FuzzCloseStream(stream);
    if (!read || DescribeList(&copy) != description)
    {
        fprintf(stderr, "read:    %s\nre-read: %s\n", description.c_str(),
                read ? DescribeList(&copy).c_str() : "refused");
        abort();
    }
    // The copy is released here, whether or not the comparison needed it.
    _gpMaterialListDeinitialize(&copy);
}

static std::string ReadList(GeStream *stream)
{
    if (!GeStreamFindChunk(stream, gpID_MATLIST, nullptr, nullptr))
        return "no chunk";
    // Left uninitialised here: the check below relies on the read itself emptying the list when it
    // fails.
    GpMaterialList list;
    if (!_gpMaterialListStreamRead(stream, &list))
    {
        if (list.numMaterials != 0 || list.materials)
            abort(); // a failed read leaves the list empty
        return "refused";
    }
    std::string description = DescribeList(&list);
    CheckRoundTrip(&list, description);
    _gpMaterialListDeinitialize(&list);
    return description;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadList);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    GpMaterial *a = GpMaterialCreate();
    GpMaterial *b = GpMaterialCreate();
    const GeRGBA red = {255, 0, 0, 255};
    GpMaterialSetColor(a, &red);
    GpMaterialList list;
    _gpMaterialListInitialize(&list);
    GeStream *stream = FuzzOpenWriter();
    // The first seed is the empty list.
    _gpMaterialListStreamWrite(&list, stream);
    seeds->push_back(FuzzTakeWritten(stream));
    // Material a fills three of the four slots, so the seed exercises sharing between slots.
    for (GpMaterial *m : {a, b, a, a})
        _gpMaterialListAppendMaterial(&list, m);
    stream = FuzzOpenWriter();
    _gpMaterialListStreamWrite(&list, stream);
    seeds->push_back(FuzzTakeWritten(stream));
    _gpMaterialListDeinitialize(&list);
    // The materials are destroyed after the list has been deinitialised.
    GpMaterialDestroy(a);
    GpMaterialDestroy(b);
}
