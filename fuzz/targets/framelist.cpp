// Frame lists: a frame-list chunk read into a new hierarchy, which is then
// synchronised, cloned, written back and read again (the two reads must
// agree) and destroyed; memory and file streams must agree.
#include <cstdio>
#include <cstring>

#include "geframe.h"
#include "geframelist.h"
#include "plcore/gechunk.h"
#include "support/fuzztarget.h"

// What a reader made of a list: its parent indices, matrix flags and words.
static std::string DescribeList(const GeFrameList *list)
{
    std::string text = std::to_string(list->numFrames) + " frames:";
    for (GeInt32 i = 0; i < list->numFrames; i++)
    {
        GeFrame *frame = list->frames[i];
        GeInt32 parent = -1;
        if (GeFrameGetParent(frame) &&
            !_geFrameListFindFrame(list, GeFrameGetParent(frame), &parent))
            abort(); // a read frame's parent is always in the list
        char entry[48];
        snprintf(entry, sizeof(entry), " %d/%x/%d", parent, GeFrameGetMatrix(frame)->flags,
                 FuzzFrameWords(frame)->count);
        text += entry;
    }
    return text;
}

static void DestroyList(GeFrameList *list)
{
    // The roots take their subtrees along; they are picked out first.
    std::vector<GeFrame *> roots;
    for (GeInt32 i = 0; i < list->numFrames; i++)
        if (!GeFrameGetParent(list->frames[i]))
            roots.push_back(list->frames[i]);
    for (GeFrame *root : roots)
        GeFrameDestroyHierarchy(root);
    _geFrameListDeinitialize(list);
}

// Writes the list and reads it back: the copy must describe the same.
static void CheckRoundTrip(const GeFrameList *list, const std::string &description)
{
    GeStream *stream = FuzzOpenWriter();
    if (!_geFrameListStreamWrite(list, stream))
        abort();
    FuzzBytes bytes = FuzzTakeWritten(stream);
    stream = FuzzOpenReader(bytes.data(), bytes.size());
    GeFrameList copy;
    if (!GeStreamFindChunk(stream, geID_FRAMELIST, nullptr, nullptr) ||
        !_geFrameListStreamRead(stream, &copy))
        abort();
    FuzzCloseStream(stream);
    if (DescribeList(&copy) != description)
    {
        fprintf(stderr, "read:    %s\nre-read: %s\n", description.c_str(),
                DescribeList(&copy).c_str());
        abort();
    }
    DestroyList(&copy);
}

static std::string ReadFrameList(GeStream *stream)
{
    if (!GeStreamFindChunk(stream, geID_FRAMELIST, nullptr, nullptr))
        return "no chunk";
    GeFrameList list;
    if (!_geFrameListStreamRead(stream, &list))
        return "refused";
    std::string description = DescribeList(&list);

    GeFrame *last = list.frames[list.numFrames - 1];
    GeFrameGetLTM(last);
    _geFrameSyncDirty();
    GeFrame *clone = GeFrameCloneHierarchy(GeFrameGetRoot(last));
    if (!clone || GeFrameCount(clone) != GeFrameCount(GeFrameGetRoot(last)))
        abort();
    GeFrameDestroyHierarchy(clone);
    _geFrameSyncDirty();
    CheckRoundTrip(&list, description);
    DestroyList(&list);
    return description;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    // Both ways of attaching read frames, chosen by the input.
    GeFrameListSetAutoUpdate((GeInt32)(size & 1));
    FuzzReadBothStreams(data, size, ReadFrameList);
    GeFrameListSetAutoUpdate(1);
    _geFrameSyncDirty();
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    // R(A(A1, A2), B(B1)) with a rotation, a scale and plugin data.
    GeFrame *root = GeFrameCreate();
    GeFrame *a = GeFrameCreate(), *b = GeFrameCreate();
    GeFrame *a1 = GeFrameCreate(), *a2 = GeFrameCreate(), *b1 = GeFrameCreate();
    GeFrameAddChild(root, b);
    GeFrameAddChild(root, a);
    GeFrameAddChild(a, a2);
    GeFrameAddChild(a, a1);
    GeFrameAddChild(b, b1);
    const GeV3d axis = {0.0f, 1.0f, 0.0f}, scale = {2.0f, 2.0f, 2.0f}, move = {1.0f, 2.0f, 3.0f};
    GeFrameRotate(a, &axis, 30.0f, geCOMBINEREPLACE);
    GeFrameScale(b1, &scale, geCOMBINEREPLACE);
    GeFrameTranslate(a2, &move, geCOMBINEREPLACE);
    FuzzFrameWords(a1)->count = 2;
    FuzzFrameWords(a1)->words[1] = 0x0F0F0F0F;

    for (GeFrame *top : {b1, root})
    {
        GeFrameList list;
        _geFrameListInitialize(&list, top);
        GeStream *stream = FuzzOpenWriter();
        _geFrameListStreamWrite(&list, stream);
        seeds->push_back(FuzzTakeWritten(stream));
        _geFrameListDeinitialize(&list);
    }
    GeFrameDestroyHierarchy(root);
    _geFrameSyncDirty();
}
