// Cameras: a camera chunk read into a new camera, which is written back and
// read again (the two must agree); then the struct alone through the
// chunk-info reader. Memory and file streams must agree.
#include <cstdio>
#include <cstring>

#include "gecamera.h"
#include "gecamerastream.h"
#include "plcore/gechunk.h"
#include "support/fuzztarget.h"

static std::string DescribeCamera(const GeCamera *camera)
{
    // The info is rebuilt from the getters, so the description covers what the camera holds rather
    // than the stream's bytes.
    GeCameraChunkInfo info;
    info.viewWindow = *GeCameraGetViewWindow(camera);
    info.viewOffset = *GeCameraGetViewOffset(camera);
    info.nearPlane = GeCameraGetNearClipPlane(camera);
    info.farPlane = GeCameraGetFarClipPlane(camera);
    info.fogPlane = GeCameraGetFogDistance(camera);
    info.projection = GeCameraGetProjection(camera);
    GeUInt32 words[8];
    // Its first eight 32-bit words are printed as hex, so floats compare by bits: a NaN matches
    // itself, while 0 and -0 differ.
    memcpy(words, &info, sizeof(words));
    std::string text = "camera";
    char word[16];
    for (GeUInt32 w : words)
    {
        snprintf(word, sizeof(word), " %08x", w);
        text += word;
    }
    // Only the plugin's word count enters the description, not the words themselves.
    return text + " words " + std::to_string(FuzzCameraWords((void *)camera)->count);
}

static void CheckRoundTrip(const GeCamera *camera, const std::string &description)
{
    GeStream *stream = FuzzOpenWriter();
    // An accepted camera must be writable, so a failed write aborts.
    if (!GeCameraStreamWrite(camera, stream))
        abort();
    FuzzBytes bytes = FuzzTakeWritten(stream);
    stream = FuzzOpenReader(bytes.data(), bytes.size());
    GeCamera *copy = nullptr;
    // If the written bytes hold no camera chunk, the copy stays null and the check below aborts.
    if (GeStreamFindChunk(stream, geID_CAMERA, nullptr, nullptr))
        copy = GeCameraStreamRead(stream);
    FuzzCloseStream(stream);
    if (!copy || DescribeCamera(copy) != description)
    {
        fprintf(stderr, "read:    %s\nre-read: %s\n", description.c_str(),
                copy ? DescribeCamera(copy).c_str() : "refused");
        abort();
    }
    GeCameraDestroy(copy);
}

static std::string ReadCamera(GeStream *stream)
{
    // No chunk and a refused body give different results, so FuzzReadBothStreams also catches
    // streams that disagree on whether a chunk is found.
    if (!GeStreamFindChunk(stream, geID_CAMERA, nullptr, nullptr))
        return "no chunk";
    GeCamera *camera = GeCameraStreamRead(stream);
    if (!camera)
        return "refused";
    std::string description = DescribeCamera(camera);
    CheckRoundTrip(camera, description);
    GeCameraDestroy(camera);
    return description;
}

static std::string ReadChunkInfo(GeStream *stream)
{
    GeCameraChunkInfo info;
    GeInt32 bytesRead = 0;
    // The struct is read from the stream's start with no chunk search, and the byte count read is
    // the outcome both streams must match.
    if (!GeCameraChunkInfoRead(stream, &info, &bytesRead))
        return "refused";
    return "info " + std::to_string(bytesRead);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEngineStart();
    FuzzReadBothStreams(data, size, ReadCamera);
    // Each pass gets fresh streams over the same bytes.
    FuzzReadBothStreams(data, size, ReadChunkInfo);
    return 0;
}

void FuzzTargetSeeds(FuzzSeeds *seeds)
{
    // The first seed is a camera as created. The second sets every described field and gives the
    // plugin one word, so its extension chunk carries data.
    GeCamera *camera = GeCameraCreate();
    GeStream *stream = FuzzOpenWriter();
    GeCameraStreamWrite(camera, stream);
    seeds->push_back(FuzzTakeWritten(stream));

    const GeV2d window = {0.5f, 0.375f}, offset = {0.1f, -0.2f};
    GeCameraSetViewWindow(camera, &window);
    GeCameraSetViewOffset(camera, &offset);
    GeCameraSetFarClipPlane(camera, 500.0f);
    GeCameraSetNearClipPlane(camera, 0.5f);
    GeCameraSetFogDistance(camera, 200.0f);
    GeCameraSetProjection(camera, geCAMERAPROJPARALLEL);
    FuzzCameraWords(camera)->count = 1;
    FuzzCameraWords(camera)->words[0] = 0x01020304;
    stream = FuzzOpenWriter();
    GeCameraStreamWrite(camera, stream);
    seeds->push_back(FuzzTakeWritten(stream));
    GeCameraDestroy(camera);
}
