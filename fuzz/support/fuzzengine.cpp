// fuzzengine.cpp - the engine under the fuzz targets: started once per
// process on the null driver (or, for targets that ask for it, on the
// Direct3D 9 driver and the software device, on a headless window) with the
// world layer, the animation toolkit, the skeleton, collision, user-data, skin
// and material-effects plugins attached and a small plugin on frames, cameras
// and materials whose data rides in extension chunks, the game's file system
// for file streams, and a debug handler that turns an assertion into an abort
// (an input must never make a reader assert).
#include "support/fuzztarget.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "gecamera.h"
#include "gecamerastream.h"
#include "geframe.h"
#include "geframelist.h"
#include "plcore/gechunk.h"
#include "driver/d3d9/d3d9device.h"
#include "platform/win32.h"
#include "plugin/collis/colldata.h"
#include "plugin/hanim/gphanim.h"
#include "plugin/skin2/gpskin.h"
#include "plugin/matfx/gpmatfx.h"
#include "plugin/userdata/gpusrdat.h"
#include "support/null_driver_raster.h"
#include "support/nulldriver.h"
#include "tool/fsyst/gtfsmgr.h"
#include "tool/fsyst/gtwinfs.h"
#include "world/bamateri.h"
#include "world/baworldplugin.h"

// Module state.
static bool fuzzStarted = false;
static ScopedNullDriver *fuzzDriver = nullptr;
static const GeDriverEntry *previousDriver = nullptr;
static HWND fuzzWindow = NULL;
static GeInt32 frameWordsOffset = -1;
static GeInt32 cameraWordsOffset = -1;
static GeInt32 materialWordsOffset = -1;
// In memory when the system has a memory file system: a file is written for
// every input.
static char scratchPath[64];
static bool scratchMade = false;

static void FuzzDebugHandler(GeDebugMessageType type, const GeChar *message);
static void FuzzRegisterPlugins(void);
static void FuzzRemoveScratch(void);
static HWND FuzzMakeWindow(void);

// Targets whose readers need the Direct3D 9 driver define this as true.
__attribute__((weak)) bool FuzzTargetNeedsD3D9(void)
{
    return false;
}

void FuzzEngineStart(void)
{
    if (fuzzStarted)
        return;
    fuzzStarted = true;
    if (FuzzTargetNeedsD3D9())
    {
        setenv("PILOTUMBO_HEADLESS", "1", 0);
        previousDriver = _geDriverInstall(&geD3D9DriverEntry);
        fuzzWindow = FuzzMakeWindow();
    }
    else
        fuzzDriver = new ScopedNullDriver();
    if (!GeEngineInit(nullptr, 0, 2u << 20) || !GpWorldPluginAttach())
        abort();
    FuzzRegisterPlugins();
    GeEngineOpenParams params = {fuzzWindow};
    if (!GeEngineOpen(&params) || !GeEngineStart())
        abort();
    GeDebugSetHandler(FuzzDebugHandler);

    if (!GtFSManagerOpen(-1))
        abort();
    GtFileSystem *fs = GtWinFSystemInit(20, "", "unc");
    if (!fs || !GtFSManagerRegister(fs))
        abort();
    GtFSManagerSetDefaultFileSystem(fs);
    snprintf(scratchPath, sizeof(scratchPath), "%s/gelvane-fuzz-XXXXXX",
             access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    int fd = mkstemp(scratchPath);
    if (fd < 0)
        abort();
    close(fd);
    scratchMade = true;
    atexit(FuzzRemoveScratch);
    FuzzEndInput();
}

void FuzzEngineStop(void)
{
    if (!fuzzStarted)
        return;
    GtFSManagerClose();
    GeEngineStop();
    GeEngineClose();
    GeEngineTerm();
    delete fuzzDriver;
    fuzzDriver = nullptr;
    if (fuzzWindow)
    {
        _geDriverInstall(previousDriver);
        DestroyWindow(fuzzWindow);
        fuzzWindow = NULL;
    }
    fuzzStarted = false;
    FuzzRemoveScratch();
}

void FuzzEndInput(void)
{
    GeError error;
    GeErrorGet(&error);
    // The null driver logs every raster call for the tests that read the
    // log; over a fuzzing session's millions of inputs it would only grow.
    NullRasterCalls().clear();
}

GeStream *FuzzOpenReader(const uint8_t *data, size_t size)
{
    GeMemory memory = {const_cast<GeUInt8 *>(data), (GeUInt32)size};
    return GeStreamOpen(geSTREAMMEMORY, geSTREAMREAD, &memory);
}

bool FuzzWriteScratch(const uint8_t *data, size_t size)
{
    FILE *file = fopen(scratchPath, "wb");
    if (!file)
        return false;
    // An empty input may come as a null pointer, which fwrite must not see.
    bool written = size == 0 || fwrite(data, 1, size, file) == size;
    return (fclose(file) == 0) && written;
}

GeStream *FuzzOpenFileReader(const uint8_t *data, size_t size)
{
    if (!FuzzWriteScratch(data, size))
        return nullptr;
    return GeStreamOpen(geSTREAMFILENAME, geSTREAMREAD, scratchPath);
}

void FuzzCloseStream(GeStream *stream)
{
    if (stream)
        GeStreamClose(stream, nullptr);
}

const char *FuzzScratchPath(void)
{
    return scratchPath;
}

void FuzzReadBothStreams(const uint8_t *data, size_t size, std::string (*read)(GeStream *))
{
    GeStream *memoryStream = FuzzOpenReader(data, size);
    std::string fromMemory = memoryStream ? read(memoryStream) : "no stream";
    FuzzCloseStream(memoryStream);
    FuzzEndInput();

    GeStream *fileStream = FuzzOpenFileReader(data, size);
    if (!fileStream)
        return; // the scratch file could not be written: nothing to compare
    std::string fromFile = read(fileStream);
    FuzzCloseStream(fileStream);
    FuzzEndInput();

    if (fromMemory != fromFile)
    {
        fprintf(stderr, "memory and file streams disagree:\n  memory: %s\n  file:   %s\n",
                fromMemory.c_str(), fromFile.c_str());
        abort();
    }
}

GeStream *FuzzOpenWriter(void)
{
    return GeStreamOpen(geSTREAMMEMORY, geSTREAMWRITE, nullptr);
}

FuzzBytes FuzzTakeWritten(GeStream *stream)
{
    GeMemory written = {nullptr, 0};
    GeStreamClose(stream, &written);
    FuzzBytes bytes(written.start, written.start + written.length);
    GeFree(written.start);
    return bytes;
}

FuzzWords *FuzzFrameWords(void *frame)
{
    return (FuzzWords *)((GeUInt8 *)frame + frameWordsOffset);
}

FuzzWords *FuzzCameraWords(void *camera)
{
    return (FuzzWords *)((GeUInt8 *)camera + cameraWordsOffset);
}

FuzzWords *FuzzMaterialWords(void *material)
{
    return (FuzzWords *)((GeUInt8 *)material + materialWordsOffset);
}

// ---------------------------------------------------------------------------
// Internal helpers

static LRESULT CALLBACK FuzzWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

static HWND FuzzMakeWindow(void)
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = FuzzWindowProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = "GelvaneFuzz";
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, "GelvaneFuzz", "fuzz", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, NULL, NULL,
                                  GetModuleHandleA(NULL), NULL);
    if (!window)
        abort();
    return window;
}

static void FuzzDebugHandler(GeDebugMessageType type, const GeChar *message)
{
    if (type == geDEBUGMESSAGETYPEASSERT)
    {
        fprintf(stderr, "assertion reached from input: %s\n", message);
        abort();
    }
}

static FuzzWords *WordsAt(const void *object, GeInt32 offset)
{
    return (FuzzWords *)((GeUInt8 *)object + offset);
}

static void *WordsConstruct(void *object, GeInt32 offset, GeInt32)
{
    memset(WordsAt(object, offset), 0, sizeof(FuzzWords));
    return object;
}

static void *WordsDestruct(void *object, GeInt32, GeInt32)
{
    return object;
}

static void *WordsCopy(void *destination, const void *source, GeInt32 offset, GeInt32)
{
    *WordsAt(destination, offset) = *WordsAt(source, offset);
    return destination;
}

static GeInt32 WordsSize(const void *object, GeInt32 offset, GeInt32)
{
    return WordsAt(object, offset)->count * (GeInt32)sizeof(GeInt32);
}

static GeStream *WordsWrite(GeStream *stream, GeInt32 length, const void *object, GeInt32 offset,
                            GeInt32)
{
    return GeStreamWriteInt32(stream, WordsAt(object, offset)->words, (GeUInt32)length);
}

// A plugin reader as plugins should be written: the length is checked
// against what the area holds, and a short read refuses the data.
static GeStream *WordsRead(GeStream *stream, GeInt32 length, void *object, GeInt32 offset,
                           GeInt32)
{
    FuzzWords *words = WordsAt(object, offset);
    if (length < 0 || length % 4 || length > fuzzWordsMax * 4)
        return nullptr;
    if (length && GeStreamRead(stream, words->words, (GeUInt32)length) != (GeUInt32)length)
        return nullptr;
    GeMemNative32(words->words, (GeUInt32)length);
    words->count = length / 4;
    return stream;
}

static BOOL WordsAlways(void *, GeInt32, GeInt32)
{
    return TRUE;
}

static void FuzzRegisterPlugins(void)
{
    frameWordsOffset = GeFrameRegisterPlugin(sizeof(FuzzWords), fuzzWordsPluginID,
                                             WordsConstruct, WordsDestruct, WordsCopy);
    cameraWordsOffset = GeCameraRegisterPlugin(sizeof(FuzzWords), fuzzWordsPluginID,
                                               WordsConstruct, WordsDestruct, WordsCopy);
    materialWordsOffset = GpMaterialRegisterPlugin(sizeof(FuzzWords), fuzzWordsPluginID,
                                                   WordsConstruct, WordsDestruct, WordsCopy);
    if (frameWordsOffset < 0 || cameraWordsOffset < 0 || materialWordsOffset < 0 ||
        GpMaterialRegisterPluginStream(fuzzWordsPluginID, WordsRead, WordsWrite, WordsSize) < 0 ||
        GeFrameRegisterPluginStream(fuzzWordsPluginID, WordsRead, WordsWrite, WordsSize) < 0 ||
        GeFrameSetStreamAlwaysCallBack(fuzzWordsPluginID, WordsAlways) < 0 ||
        GeCameraRegisterPluginStream(fuzzWordsPluginID, WordsRead, WordsWrite, WordsSize) < 0 ||
        GeCameraSetStreamAlwaysCallBack(fuzzWordsPluginID, WordsAlways) < 0)
        abort();
    // Skeletons ride in frame extensions, and animations need the toolkit.
    if (!GtAnimInitialize() || !GpHAnimPluginAttach())
        abort();
    // Collision trees ride in geometry and sector extensions.
    if (!GpCollisionPluginAttach())
        abort();
    // User data rides in the extensions of most object types.
    if (!GpUserDataPluginAttach())
        abort();
    // Skins ride in geometry extensions, older ones in atomic extensions.
    if (!GpSkinPluginAttach())
        abort();
    // Material effects ride in material, atomic and sector extensions.
    if (!GpMatFXPluginAttach())
        abort();
}

static void FuzzRemoveScratch(void)
{
    if (scratchMade)
        unlink(scratchPath);
    scratchMade = false;
}
